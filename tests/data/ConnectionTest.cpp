// Opening db1.mdb: where it is looked for, and each way the open can fail.
#include "core/ExceptionHandOver.h"
#include "data/DataError.h"
#include "data/engine/Database.h"
#include "tests/support/DataTestSupport.h"

#include <sqlite3.h>

#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The layer's message rule: no trailing blanks, line breaks or full stops.
void ExpectLayerMessage(const std::string& m)
{
    // The fatal check returns from this helper before back() is called on an empty string, which
    // would be undefined. It does not end the calling test.
    ASSERT_FALSE(m.empty());
    EXPECT_TRUE(m.back() != ' ' && m.back() != '\n' && m.back() != '\r' && m.back() != '.') << "[" << m << "]";
}

void WriteBytes(const fs::path& p, const std::string& bytes)
{
    // The stream is a temporary, flushed and closed at the end of this statement, so the bytes are
    // in the file when the function returns. Binary mode and std::string let NUL bytes through.
    std::ofstream(p, std::ios::binary) << bytes;
}

// Collects what components hand to the application object.
class ApplicationErrors {
public:
    ApplicationErrors()
    {
        // The handler is global and holds a pointer to this object, so the object has to be
        // created before the component whose error it should collect, and only one should exist at
        // a time.
        SetApplicationHandleException([this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const Exception& x) {
                // The class name goes in front so that a test can check the exception's type along
                // with its text.
                messages.push_back(std::string(x.ClassName()) + ": " + x.Message());
            }
        });
    }
    ~ApplicationErrors() { SetApplicationHandleException(nullptr); }
    std::vector<std::string> messages;
};

// A second program's connection to the file.
class OtherProgram {
public:
    // Opens without the create flag, so the file has to exist already; a missing one is not made
    // by accident.
    explicit OtherProgram(const fs::path& p) { sqlite3_open_v2(p.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr); }
    // Closing also rolls back a transaction still open on this connection.
    ~OtherProgram() { sqlite3_close(db_); }
    // Takes several statements separated by semicolons, stops at the first that fails and returns
    // SQLite's result code for the caller to check.
    int Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3* db_ = nullptr;
};

class ShortTimeouts {
public:
    // The times are in milliseconds and hold for the whole engine, not for one connection, so the
    // destructor has to reset them before other tests run.
    ShortTimeouts(int connectMs, int commandMs) { SetEngineTimeoutsForTests(connectMs, commandMs); }
    ~ShortTimeouts() { SetEngineTimeoutsForTests(0, 0); }
};

// The count statement joins the table with itself three ways, so n rows give n cubed: 2 rows give
// 8 and 3 give 27. The tests use this to tell which file, or which state of a file, was read.
std::int32_t Count(TADOCommand& command)
{
    _RecordsetPtr rs = command.Execute();
    return VarToInt32(rs->Fields()->Item(Variant::Integer(0))->Value());
}

} // namespace

TEST(Connection, LooksForTheFileInTheCurrentDirectoryWhenItConnects)
{
    TempDir dir;
    fs::create_directory(dir / "one");
    fs::create_directory(dir / "two");
    WriteSample(dir / "one" / "db1.mdb", 2);
    WriteSample(dir / "two" / "db1.mdb", 3);

    // Set before the data module is created, because loading the module already opens the
    // connection.
    fs::current_path(dir / "one");
    DataModule dm;
    ASSERT_TRUE(dm.connection->Connected());
    EXPECT_EQ(Count(*dm.command), 8);

    // Closing first is what makes the new directory count; a connection left open would stay with
    // the first file and give 8 again.
    dm.connection->Close();
    fs::current_path(dir / "two");
    EXPECT_EQ(Count(*dm.command), 27); // the closed connection opens first, in the new directory
    EXPECT_TRUE(dm.connection->Connected());
}

// Each case puts one kind of wrong file in place, lets the start-up open fail on it, and checks
// that a single message names the full path and what was found.
TEST(Connection, RefusesWhatIsNotADatabaseItReadsAndSaysWhatItFound)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::vector<const char*> says;
    };
    // The length is given because the text starts with a NUL, which would otherwise end it at
    // once. The 20 bytes of signature and 2028 zeros make 2048.
    const std::string jet = std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20) + std::string(2028, '\0');
    const std::string ace = std::string("\x00\x01\x00\x00Standard ACE DB\x00", 20) + std::string(2028, '\0');
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, {"Could not find the database file"}},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, {"is a folder, not a database file"}},
        {"empty", [](const fs::path& p) { WriteBytes(p, ""); }, {"is empty (0 bytes)"}},
        // A header left as zeros holds, unscrambled, a database key other than 0: encrypted pages.
        {"Jet",
         [&](const fs::path& p) { WriteBytes(p, jet); },
         {"encrypted Microsoft Access database", "Jet 3", "cannot read"}},
        {"ACE with a Jet version code",
         [&](const fs::path& p) { WriteBytes(p, ace); },
         {"Microsoft Access database of an unknown version", "format code 0"}},
        {"Jet with an unknown version code",
         [&](const fs::path& p) {
             // Works on a copy, as the other cases share the original. Offset 0x14 is the first
             // byte after the 20-byte signature, and its value comes back in the message as the
             // format code.
             std::string j = jet;
             j[0x14] = 9;
             WriteBytes(p, j);
         },
         {"Microsoft Access database of an unknown version", "format code 9"}},
        {"Jet cut short",
         [&](const fs::path& p) { WriteBytes(p, jet.substr(0, 40)); },
         {"truncated Microsoft Access database"}},
        {"text",
         [](const fs::path& p) { WriteBytes(p, "EmployeeID,TerritoryID\n1,06897\n"); },
         {"not a database this program reads", "a text file"}},
        {"binary",
         [](const fs::path& p) {
             // The literal is split because a hex escape takes in every hex digit that follows,
             // and the E of ELF is one. The message quotes the first eight of these ten bytes.
             WriteBytes(p,
                        std::string("\x7f"
                                    "ELF\x02\x01\x01\x00\x00\x00",
                                    10));
         },
         {"not a database this program reads", "unknown binary format", "7F 45 4C 46 02 01 01 00"}},
        {"damaged",
         [](const fs::path& p) { WriteBytes(p, std::string("SQLite format 3\0", 16) + std::string(4000, 'x')); },
         {"is damaged"}},
        {"truncated header",
         [](const fs::path& p) { WriteBytes(p, "SQLite for"); },
         {"not a database this program reads", "truncated"}},
        // Opening a pipe would wait for a writer for ever.
        {"named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, {"not a regular file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so that no file is left over from the case before.
        TempDir dir;
        const fs::path file = dir / "db1.mdb";
        c.make(file);
        // Comes before the data module, whose constructor is what raises the error to be
        // collected.
        ApplicationErrors app;
        DataModule dm; // Connected = True: the open at the end of loading fails
        EXPECT_FALSE(dm.connection->Connected());
        // Fatal, since the next line reads the first message.
        ASSERT_EQ(app.messages.size(), 1u);
        const std::string& m = app.messages[0];
        EXPECT_EQ(m.rfind("EOleException: ", 0), 0u) << m;
        EXPECT_NE(m.find("'" + file.string() + "'"), std::string::npos) << m; // the full path
        for (const char* s : c.says)
            EXPECT_NE(m.find(s), std::string::npos) << m;
        ExpectLayerMessage(m);
        // A statement tries again, and its failure reaches the caller.
        EXPECT_THROW(dm.command->Execute(), EOleException);
    }
}

// Permission bits do not stop root, so the test takes one of two ways to the same message:
// directly as an ordinary user, or through a forked child that gives up root and sends the message
// back over a pipe.
TEST(Connection, ReportsAFileItMayNotRead)
{
    TempDir dir;
    const fs::path file = dir / "db1.mdb";
    WriteSample(file, 2);
    fs::permissions(file, fs::perms::none);
    std::string message;
    if (::geteuid() != 0) {
        message = MessageOf([&] { Database::Open(file.string()); });
    } else {
        // Root reads any file: try as an ordinary user, in a child process.
        fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipeFds[0]);
            // The group has to change first: once the user is no longer root, setgid would be
            // refused.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            // Sent if the open unexpectedly succeeds, so that the parent's text check fails and
            // shows this word.
            std::string m = "opened";
            try {
                Database::Open(file.string());
            } catch (const DataError& e) {
                m = e.what();
            }
            // The child leaves through _exit, so it runs neither the destructors of the test's
            // objects, which the parent still uses, nor the test framework's exit code.
            ssize_t w = ::write(pipeFds[1], m.data(), m.size());
            ::_exit(w == static_cast<ssize_t>(m.size()) ? 0 : 4);
        }
        ::close(pipeFds[1]);
        char buf[1024];
        ssize_t n;
        // Reads until the child's end of the pipe closes. That works only because the parent
        // closed its own copy of the writing end just above; otherwise read would wait for ever.
        while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0)
            message.append(buf, static_cast<std::size_t>(n));
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Status 3 means the change of user failed and 4 that the message was not written whole,
        // which sets trouble in the set-up apart from a wrong message.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
    EXPECT_NE(message.find("cannot be opened: permission denied"), std::string::npos) << message;
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    ExpectLayerMessage(message);
}

TEST(Connection, ReportsALockHeldLongerThanTheTimeOut)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 2);
    // Two different times show which limit applied: 300 ms turns up as 0.3 seconds when connecting
    // and 400 ms as 0.4 seconds when running a statement.
    ShortTimeouts timeouts(300, 400);
    OtherProgram other(dir / "db1.mdb");
    // An exclusive transaction keeps even readers out, unlike the immediate one used in the next
    // test.
    ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);

    // Left closed so that the test calls Open itself and gets the exception directly, not by way
    // of the application handler.
    DataModule dm(ProgramDefinitionTexts().connectionString, /*connected=*/false);
    std::string m = MessageOf([&] { dm.connection->Open(); });
    EXPECT_NE(m.find("is locked by another program; gave up after waiting 0.3 seconds"), std::string::npos) << m;
    ExpectLayerMessage(m);
    EXPECT_FALSE(dm.connection->Connected());

    // Once the lock goes the connection opens; a lock taken later holds up a statement for the
    // command's time-out.
    ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
    EXPECT_EQ(Count(*dm.command), 8);
    ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    // The connection is already open by now, so the wait falls to the statement and the second
    // time-out.
    m = MessageOf([&] { Count(*dm.command); });
    EXPECT_NE(m.find("is locked by another program; gave up after waiting 0.4 seconds"), std::string::npos) << m;
    ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
    EXPECT_EQ(Count(*dm.command), 8);
}

TEST(Connection, ReadsWhileAnotherProgramHasTheFileOpenForWriting)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 2);
    OtherProgram other(dir / "db1.mdb");
    // A writer in the middle of a transaction: its change is not seen, the read goes on.
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE; INSERT INTO employeeterritories VALUES (1, '12345')"), SQLITE_OK);
    DataModule dm;
    ASSERT_TRUE(dm.connection->Connected());
    // Still the cube of two rows: the third is inserted but not committed.
    EXPECT_EQ(Count(*dm.command), 8);
    // The commit needs every reader to have let go of the file, so its success also shows that the
    // count above left no read lock behind.
    ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
    EXPECT_EQ(Count(*dm.command), 27);
}

TEST(Connection, ServesOnlyTheJetProvider)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 2);
    struct Case {
        const char* connectionString;
        const char* componentProvider;
        const char* says; // nullptr: opens
    };
    // The provider in the connection string wins over the component's, so the second case fails
    // although the component names the right one. The component's is used only when the string has
    // none, as in the fourth, and names match in any case.
    const Case cases[] = {
        {"Provider=SQLOLEDB;Data Source=db1.mdb", "", "Provider cannot be found"},
        {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=db1.mdb", kJetProvider, "Provider cannot be found"},
        {"Data Source=db1.mdb", "", "Provider cannot be found"},
        {"Data Source=db1.mdb", kJetProvider, nullptr},
        {"provider=microsoft.jet.oledb.4.0;data source=db1.mdb", "", nullptr},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"\"", "", "names no database file"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"db1.mdb", "", "malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connectionString);
        TestRoot root;
        auto* connection = new TADOConnection(&root);
        connection->SetConnectionString(c.connectionString);
        connection->SetProperty("Provider", StringValue(c.componentProvider));
        // A null text marks the cases that must open.
        if (!c.says) {
            connection->Open();
            EXPECT_TRUE(connection->Connected());
            continue;
        }
        std::string m = MessageOf([&] { connection->Open(); });
        EXPECT_NE(m.find(c.says), std::string::npos) << m;
        EXPECT_FALSE(connection->Connected());
    }
}

TEST(Connection, AFailedStartUpOpenIsShownOnceAndTheNextStatementConnects)
{
    TempDir dir;
    std::vector<std::string> trace;
    // Follows the components' events during construction only; it refers to the local list and is
    // cleared as soon as the module exists.
    TComponent::Trace = [&](const char* event, const std::string& name) {
        trace.push_back(std::string(event) + " " + name);
    };
    ApplicationErrors app;
    {
        DataModule dm;
        TComponent::Trace = nullptr;
        EXPECT_FALSE(dm.connection->Connected());
        ASSERT_EQ(app.messages.size(), 1u);
        EXPECT_NE(app.messages[0].find("Could not find the database file"), std::string::npos);
        // The component still finishes loading although its open failed, so the rest of the module
        // is set up as usual.
        EXPECT_NE(std::find(trace.begin(), trace.end(), "loaded ADOConnection1"), trace.end());

        // Nothing retries by itself; once the file is there the count statement connects first.
        WriteSample(dir / "db1.mdb", 2);
        EXPECT_FALSE(dm.connection->Connected());
        EXPECT_EQ(Count(*dm.command), 8);
        EXPECT_TRUE(dm.connection->Connected());
        // Still one message: the later success adds none, and nothing was reported a second time.
        EXPECT_EQ(app.messages.size(), 1u);
    }
    TComponent::Trace = nullptr;
}

// A missing table is told as the file, the table and the tables the file does hold; a missing
// column in the engine's words.
TEST(Connection, StatementsOverAMissingTableNameTheFileAndItsTablesAndAMissingColumnFailWithTheEnginesWords)
{
    struct Case {
        const char* schema;
        const char* countSays; // nullptr: the count runs; "$FILE" stands for the file, quoted
        const char* querySays; // nullptr: the row query opens
    };
    const char* const noTable = "The database file $FILE has no table employeeterritories";
    // These strings are kept in variables because the cases hold only pointers into them. The view
    // v is listed with the tables, and the order is by name, not by creation: s was made after v
    // but stands before it.
    const std::string tables = std::string(noTable) + " (its tables: Other, s, v)";
    const std::string none = std::string(noTable) + " (it holds no tables)";
    const Case cases[] = {
        // The engine's own table (sqlite_sequence, which AUTOINCREMENT makes) is not listed.
        {"CREATE TABLE Other (x); CREATE VIEW v AS SELECT 1; CREATE TABLE s (id INTEGER PRIMARY KEY AUTOINCREMENT)",
         tables.c_str(), tables.c_str()},
        {"CREATE TABLE t (x); DROP TABLE t", none.c_str(), none.c_str()},
        {"CREATE TABLE employeeterritories (EmployeeID INTEGER)", nullptr, "no such column: A.TerritoryID"},
        // The row query names no EmployeeID: it runs, the count does not.
        {"CREATE TABLE employeeterritories (TerritoryID TEXT)", "no such column: A.EmployeeID", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.schema);
        TempDir dir;
        RunSql(dir / "db1.mdb", c.schema);
        QueueScope qs;
        DataModule dm;
        ASSERT_TRUE(dm.connection->Connected());
        // Puts the quoted full path in place of the five characters of $FILE. Texts in the
        // engine's own words have no such mark and pass through unchanged.
        auto expected = [&](std::string text) {
            const std::size_t at = text.find("$FILE");
            if (at != std::string::npos)
                text.replace(at, 5, "'" + (fs::current_path() / "db1.mdb").string() + "'");
            return text;
        };
        if (c.countSays)
            EXPECT_EQ(MessageOf([&] { dm.command->Execute(); }), expected(c.countSays));
        else
            EXPECT_EQ(Count(*dm.command), 0);
        // Even with rows fetched in the background, a statement that cannot be prepared fails
        // inside Open itself, so the caller gets the message and the query stays inactive.
        dm.query->SetExecuteOptions({eoAsyncFetchNonBlocking});
        if (c.querySays) {
            EXPECT_EQ(MessageOf([&] { dm.query->Open(); }), expected(c.querySays));
            EXPECT_FALSE(dm.query->Active());
        } else {
            dm.query->Open();
            // The field count depends on the table's columns: three times their number plus 25, so
            // this one-column table gives 28.
            EXPECT_EQ(dm.query->FieldCount(), 3 * 1 + 25);
        }
    }
}

TEST(Connection, AFileLeftHalfWrittenIsReportedAndNotRepaired)
{
    // A writer that stopped in the middle of a transaction leaves a hot journal; rolling it back
    // would write the file, which this program never does.
    TempDir dir;
    WriteSample(dir / "db1.mdb", 20);
    fs::create_directory(dir / "crashed");
    {
        OtherProgram writer(dir / "db1.mdb");
        // A cache of one page forces SQLite to write changed pages to the file before the commit.
        // The join adds 20 * 20 = 400 rows of 4000 bytes, about 1.6 MB, far more than the cache
        // holds, so the file is truly half changed when it is copied.
        ASSERT_EQ(writer.Exec("PRAGMA cache_size=1; BEGIN; UPDATE employeeterritories SET TerritoryID = '99999';"
                              "CREATE TABLE filler (x); INSERT INTO filler SELECT randomblob(4000) FROM "
                              "employeeterritories A, employeeterritories b"),
                  SQLITE_OK);
        // Without a journal on disk the copy would not look like a crash, and the test would prove
        // nothing.
        ASSERT_TRUE(fs::exists(dir / "db1.mdb-journal"));
        fs::copy_file(dir / "db1.mdb", dir / "crashed" / "db1.mdb");
        // The journal has to lie beside the copy under the matching name, as that is how SQLite
        // finds it and sees that a rollback is due.
        fs::copy_file(dir / "db1.mdb-journal", dir / "crashed" / "db1.mdb-journal");
        // Ends the transaction on the original only; the copies stay as a crash would have left
        // them.
        ASSERT_EQ(writer.Exec("ROLLBACK"), SQLITE_OK);
    }
    fs::current_path(dir / "crashed");
    const std::string before = FileBytes(dir / "crashed" / "db1.mdb");
    ApplicationErrors app;
    DataModule dm;
    EXPECT_FALSE(dm.connection->Connected());
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_NE(app.messages[0].find("was left half-written by another program"), std::string::npos) << app.messages[0];
    // A rollback would restore the old pages and then delete the journal, so unchanged bytes and a
    // journal still present together show that none took place.
    EXPECT_EQ(FileBytes(dir / "crashed" / "db1.mdb"), before);
    EXPECT_TRUE(fs::exists(dir / "crashed" / "db1.mdb-journal"));
}

TEST(Connection, NoStatementCanWriteTheFile)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 3);
    const std::string before = FileBytes(dir / "db1.mdb");
    QueueScope qs;
    DataModule dm;
    for (const char* sql : {"delete from employeeterritories", "create table other (x)",
                            "update employeeterritories set TerritoryID = '0'", "PRAGMA user_version = 7"}) {
        SCOPED_TRACE(sql);
        dm.command->SetCommandText(sql);
        std::string m = MessageOf([&] { dm.command->Execute(); });
        EXPECT_NE(m.find("is opened read-only and cannot be changed"), std::string::npos) << m;
        // As a row query it returns no rows to show, which is refused before it runs.
        dm.query->SetSQL({sql});
        try {
            // Only EDatabaseError is expected here: the query refuses the statement for having no
            // result set, a different path from the read-only error of the command.
            dm.query->Open();
            ADD_FAILURE() << "opened";
        } catch (const EDatabaseError& e) {
            EXPECT_NE(e.Message().find("does not return a result set"), std::string::npos) << e.Message();
        }
        EXPECT_FALSE(dm.query->Active());
    }
    // Refused as a whole. Running just the harmless first statement would hide from the caller
    // that the second was dropped.
    dm.command->SetCommandText("select 1; delete from employeeterritories");
    EXPECT_EQ(MessageOf([&] { dm.command->Execute(); }), "The command text holds more than one statement");
    // Compared once after all attempts, so a change made by any one of them would show.
    EXPECT_EQ(FileBytes(dir / "db1.mdb"), before);
}
