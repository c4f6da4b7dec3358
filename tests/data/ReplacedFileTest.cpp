// The count and the rows come from one file: a query's fetch reads the file the connection holds,
// and a file put in its place after the connection opened it is reported, never read.
#include "data/engine/Database.h"
#include "tests/support/DataTestSupport.h"

namespace {

// Checks what a connection does when its database file changes on disk after it was opened. Each
// case builds db1.mdb, connects a DataModule, swaps or edits the file, and then compares two
// paths. The command counts through the connection already open, while opening the query goes back
// to the file name and must notice a swap. The connection therefore has to exist before the
// replacement runs. The second test drives the same check directly through Database::OpenSameFile.
std::int32_t Count(TADOCommand& command)
{
    _RecordsetPtr rs = command.Execute();
    return VarToInt32(rs->Fields()->Item(Variant::Integer(0))->Value());
}

} // namespace

TEST(ReplacedFile, AFilePutInPlaceOfTheConnectedOneIsReportedNotRead)
{
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> replace; // the connected file is dir/db1.mdb
        bool replaced;
    };
    const Case cases[] = {
        {"another file renamed over it",
         [](const TempDir& d) {
             WriteSample(d / "new.mdb", 4);
             fs::rename(d / "new.mdb", d / "db1.mdb");
         },
         true},
        {"deleted and written anew",
         [](const TempDir& d) {
             fs::remove(d / "db1.mdb");
             WriteSample(d / "db1.mdb", 4);
         },
         true},
        {"its link pointed at another file",
         [](const TempDir& d) {
             // The new link is made under a temporary name because create_symlink fails when the
             // name exists. Renaming it over db1.mdb replaces the link itself and leaves first.mdb
             // untouched.
             WriteSample(d / "other.mdb", 4);
             fs::create_symlink(d / "other.mdb", d / "link.tmp");
             fs::rename(d / "link.tmp", d / "db1.mdb");
         },
         true},
        {"changed in place by a program that writes it",
         [](const TempDir& d) { RunSql(d / "db1.mdb", "INSERT INTO employeeterritories VALUES (99, '99999')"); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteSample(dir / "first.mdb", 3);
        // The setup is picked by the word "link" in the case's name, so rewording a name can
        // change what db1.mdb is.
        if (std::string(c.name).find("link") != std::string::npos)
            fs::create_symlink(dir / "first.mdb", dir / "db1.mdb");
        else
            fs::rename(dir / "first.mdb", dir / "db1.mdb");
        QueueScope qs;
        DataModule dm;
        ASSERT_TRUE(dm.connection->Connected());
        // The statement joins the table to itself three times without a condition, so 3 rows give
        // 3 * 3 * 3 = 27.
        EXPECT_EQ(Count(*dm.command), 27);

        c.replace(dir);
        if (c.replaced) {
            const std::string m = MessageOf([&] { dm.query->Open(); });
            EXPECT_NE(m.find("The database file '" + (dir / "db1.mdb").string() +
                             "' has been replaced by another file since the connection opened it"),
                      std::string::npos)
                << m;
            EXPECT_FALSE(dm.query->Active());
            EXPECT_EQ(Count(*dm.command), 27); // the connection still reads its own file
        } else {
            dm.query->Open();
            // The insert made the 3 rows 4, so both paths now see 4 * 4 * 4 = 64.
            EXPECT_EQ(dm.query->RecordCount(), 64);
            EXPECT_EQ(Count(*dm.command), 64);
        }

        // Connecting again reads whatever file has the name now.
        dm.query->Close();
        dm.connection->Close();
        dm.connection->Open();
        // Every replacement leaves 4 rows under the name, so 64 holds for all the cases.
        EXPECT_EQ(Count(*dm.command), 64);
        dm.query->Open();
        EXPECT_EQ(dm.query->RecordCount(), 64);
    }
}

TEST(ReplacedFile, ASecondConnectionOpensOnlyTheFileTheFirstHolds)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 2);
    auto first = Database::Open((dir / "db1.mdb").string());
    EXPECT_NO_THROW(Database::OpenSameFile(*first));

    WriteSample(dir / "new.mdb", 3);
    fs::rename(dir / "new.mdb", dir / "db1.mdb");
    EXPECT_NE(MessageOf([&] { Database::OpenSameFile(*first); }).find("has been replaced by another file"),
              std::string::npos);
    // With nothing left under the name, the message is the same as for a different file.
    fs::remove(dir / "db1.mdb");
    EXPECT_NE(MessageOf([&] { Database::OpenSameFile(*first); }).find("has been replaced by another file"),
              std::string::npos);
}
