// The whole program's road from start to exit code, each run in a child process: the fatal path
// when the main window cannot be built, the error box when the database is missing, a normal run,
// closing while rows are still being fetched, and closing while the count runs forever; the
// command line (a file in place of db1.mdb, GNU's options, Qt's), and a start without a display.
#include "app/RunTime.h"
#include "app/ComInitialization.h"
#include "app/CommandLine.h"
#include "app/FatalError.h"
#include "core/Apartment.h"
#include "core/Errors.h"
#include "program/Unit1.h"
#include "tests/support/UiTestSupport.h"
#include "ui/Application.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

// The linker's marks of this executable: its first byte (where it is loaded) and the end of its
// code.
extern "C" const char __ehdr_start;
extern "C" const char etext;

namespace {

char programName[] = "ui_tests";
char* programArgs[] = {programName, nullptr};

// The entry's three steps, as the program's own entry has them.
void ProgramSteps()
{
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
}

// The fatal box as the test reads it: caption, icon, buttons, owner, modality, the main window's
// reference, the windows shown beside it, whether it names the raising code's address (raisedAt,
// relative to where this executable is loaded), and its text.
std::string DescribeFatalBox(const QMessageBox& box, const void* raisedAt)
{
    QStringList buttons;
    for (QAbstractButton* b : box.buttons())
        buttons << b->text().remove('&');
    int shownWindows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        shownWindows += w->isVisible() && w != &box;
    const auto offset = reinterpret_cast<std::uintptr_t>(raisedAt) - reinterpret_cast<std::uintptr_t>(&__ehdr_start);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08llX", static_cast<unsigned long long>(offset));
    const bool inCode = raisedAt >= &__ehdr_start && raisedAt < &etext;
    return "caption '" + box.windowTitle().toStdString() + "'" +
        (box.icon() == QMessageBox::Critical ? " stop icon" : " other icon") + " buttons '" +
        buttons.join(',').toStdString() + "'" + (box.parentWidget() ? " owned" : " no owner") +
        (box.windowModality() == Qt::ApplicationModal ? " task modal" : " not modal") +
        (Form1 ? " Form1 set" : " Form1 reset") + " windows shown " + std::to_string(shownWindows) +
        (box.text().contains(hex) && inCode ? " address of the raising code" : " wrong address") + " text '" +
        box.text().toStdString() + "'";
}

// The child's side of a whole run, for EXPECT_EXIT: run(folder) runs the program in a fresh
// temporary folder (the current one) and returns its exit code, with its report on stderr. The
// folder goes first (std::exit skips the scope's end), then the child ends with that exit code.
[[noreturn]] void ChildRun(const std::function<int(const fs::path& folder)>& run)
{
    const int code = [&] {
        TempDir dir;
        return run(dir.Path());
    }();
    std::fflush(stderr);
    std::exit(code);
}

// Starts the run time with the command line argv (the program's name alone by default), and a user
// who looks at the program every 10 ms: look(user) at each look, until it calls user.stop(). Runs
// steps and returns the exit code once the run time has gone.
int RunProgram(const std::function<void(QTimer& user)>& look, const std::function<void()>& steps = ProgramSteps,
               std::vector<char*> argv = {programName, nullptr})
{
    RunTime runTime(static_cast<int>(argv.size()) - 1, argv.data());
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] { look(user); });
    user.start();
    return runTime.Run(steps);
}

// A user who closes every box as a user would and the main window once it shows; keeps a log of
// what they saw in log.
std::function<void(QTimer&)> ClosingEverything(std::string& log)
{
    return [&log](QTimer&) {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (!box->isVisible())
                return;
            log += "[box '" + box->windowTitle().toStdString() + "' '" + box->text().toStdString() + "' window " +
                (Form1 && Form1->Visible() ? "shown" : "not shown") + "]";
            box->buttons().first()->click();
        } else if (Form1 && Form1->Visible()) {
            log += "[window]";
            Form1->Close();
        }
    };
}

// Runs the program (in a child, ChildRun) with these arguments after its name, in a fresh folder
// that holds a db1.mdb of 3 rows and, when given, the database (a path under that folder) of 4
// rows; "$FILE" stands for the database's absolute path. Presses "Open" once the window shows,
// answers every box with its first button, then closes the window. Prints the buttons' texts
// ("buttons: [OK]...") and the log ("log: [box 'TEXT' rows N window shown]...") and ends with the
// exit code.
[[noreturn]] void RunWithArguments(std::vector<std::string> arguments, const std::optional<fs::path>& database)
{
    ChildRun([&](const fs::path& folder) {
        WriteSample(folder / "db1.mdb", 3);
        std::vector<char*> argv{programName};
        for (std::string& a : arguments) {
            if (database && a == "$FILE")
                a = fs::absolute(*database).string();
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        if (database) {
            fs::create_directories(database->parent_path());
            WriteSample(*database, 4);
        }
        std::string log, buttons;
        bool pressed = false;
        const int exitCode = RunProgram(
            [&](QTimer& user) {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    if (!box->isVisible())
                        return;
                    log += "[box '" + box->text().toStdString() + "' rows " +
                        std::to_string(Form1 && Form1->ADOQuery1->Active() ? Form1->ADOQuery1->RecordCount() : -1) +
                        " window " + (Form1 && Form1->Visible() ? "shown" : "not shown") + "]";
                    buttons += "[" + box->buttons().first()->text().toStdString() + "]";
                    box->buttons().first()->click();
                    if (pressed) {
                        user.stop();
                        QTimer::singleShot(0, [] { Form1->Close(); });
                    }
                    return;
                }
                if (Form1 && Form1->Visible() && !pressed) {
                    pressed = true;
                    QTimer::singleShot(0, [] { QTest::mouseClick(Form1->Button1->Button(), Qt::LeftButton); });
                }
            },
            ProgramSteps, argv);
        std::fprintf(stderr, "buttons: %s\nlog: %s\n", buttons.c_str(), log.c_str());
        return exitCode;
    });
}

// Sets or unsets an environment variable for the scope.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvironmentVariable() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Starts the run time with the display variables as given and Qt's X11 platform.
void StartOnX11(const char* display)
{
    EnvironmentVariable platform("QT_QPA_PLATFORM", "xcb");
    EnvironmentVariable x11("DISPLAY", display);
    EnvironmentVariable wayland("WAYLAND_DISPLAY", nullptr);
    RunTime runTime(1, programArgs);
    std::fprintf(stderr, "started\n");
}

} // namespace

TEST(RunTime, AMainWindowThatCannotBeBuiltEndsTheProgramWithTheFatalBoxAndExitCode1)
{
    EXPECT_EXIT(ChildRun([](const fs::path& folder) {
                    WriteSample(folder / "db1.mdb", 3);
                    const void* raisedAt = nullptr;
                    std::string report;
                    const int exitCode = RunProgram(
                        [&](QTimer&) {
                            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                                box && box->isVisible()) {
                                report = DescribeFatalBox(*box, raisedAt);
                                box->buttons().first()->click();
                            }
                        },
                        [&] {
                            // No initialisation step: the data components find no apartment.
                            try {
                                Application->CreateForm(Form1);
                                Application->Run();
                            } catch (const Exception& e) {
                                raisedAt = e.ExceptAddr();
                                throw;
                            }
                        });
                    std::fprintf(stderr, "%s\n", report.c_str());
                    return exitCode;
                }),
                ::testing::ExitedWithCode(1),
                "caption 'Application Error' stop icon buttons 'OK' no owner task modal Form1 reset windows shown 0 "
                "address of the raising code text 'Exception EOleSysError in module ui_tests at [0-9A-F]{8}\\.\n"
                "CoInitialize has not been called\\.'");
}

TEST(RunTime, WithoutTheDatabaseTheErrorBoxComesFirstThenTheWindowAndTheExitCodeIs0)
{
    EXPECT_EXIT(ChildRun([](const fs::path&) { // no db1.mdb
                    std::string log;
                    const int exitCode = RunProgram(ClosingEverything(log));
                    std::fprintf(stderr, "log: %s apartment %s Form1 %s\n", log.c_str(),
                                 ComApartmentReady() || NeedToUninitialize() ? "kept" : "released",
                                 Form1 ? "set" : "reset");
                    return exitCode;
                }),
                ::testing::ExitedWithCode(0),
                "log: \\[box 'ui_tests' '[^\n]*db1\\.mdb[^\n]*' window not shown\\]\\[window\\] apartment released "
                "Form1 reset\n");
}

TEST(RunTime, ANormalRunShowsNoBoxAndEndsWithExitCode0WhenTheWindowCloses)
{
    EXPECT_EXIT(ChildRun([](const fs::path& folder) {
                    WriteSample(folder / "db1.mdb", 3);
                    std::string log;
                    const int exitCode = RunProgram(ClosingEverything(log));
                    std::fprintf(stderr, "log: %s end\n", log.c_str());
                    return exitCode;
                }),
                ::testing::ExitedWithCode(0), "log: \\[window\\] end");
}

TEST(RunTime, ClosingWhileRowsAreStillBeingFetchedEndsWithExitCode0)
{
    EXPECT_EXIT(ChildRun([](const fs::path& folder) {
                    WriteSample(folder / "db1.mdb", 120); // 1,728,000 rows
                    bool fetchingAtClose = false;
                    const int exitCode = RunProgram([&](QTimer& user) {
                        if (!Form1 || !Form1->Visible())
                            return;
                        if (!Form1->ADOQuery1->Active()) {
                            Form1->ADOQuery1->SetExecuteOptions({eoAsyncFetchNonBlocking});
                            Form1->ADOQuery1->Open();
                            return;
                        }
                        if (Form1->DBGrid1->Model()->rowCount() == 0)
                            return;
                        fetchingAtClose = Form1->ADOQuery1->Fetching();
                        user.stop();
                        Form1->Close();
                    });
                    std::fprintf(stderr, "fetching at close: %s\n", fetchingAtClose ? "yes" : "no");
                    return exitCode;
                }),
                ::testing::ExitedWithCode(0), "fetching at close: yes");
}

// A table that never ends: the count over three copies of it runs forever. While it runs the
// loop goes on (a timer ticks), the user's second press is ignored and one that gets past the
// window (an assistive technology's press) starts no second count; closing the window stops the
// count at once, silently, and the program ends with exit code 0.
TEST(RunTime, ClosingWhileTheCountRunsForeverEndsWithExitCode0)
{
    EXPECT_EXIT(
        ChildRun([](const fs::path& folder) {
            alarm(20); // a hang fails the test instead of blocking it
            RunSql(folder / "db1.mdb",
                   "CREATE VIEW employeeterritories AS WITH RECURSIVE r(EmployeeID, TerritoryID) AS "
                   "(SELECT 1,'x' UNION ALL SELECT EmployeeID+1, TerritoryID FROM r) SELECT * FROM r");
            int handlerRuns = 0;
            int handlerEnds = 0;
            int ticks = 0;
            bool pressed = false;
            bool secondPressReturned = false;
            std::string boxes;
            std::chrono::steady_clock::time_point closedAt;
            const int exitCode = RunProgram([&](QTimer& user) {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    boxes += "[" + box->text().toStdString() + "]";
                    box->buttons().first()->click();
                    return;
                }
                if (!Form1 || !Form1->Visible())
                    return;
                if (!pressed) {
                    pressed = true;
                    Form1->Button1->OnClick = [&](TObject* sender) {
                        ++handlerRuns;
                        Form1->Button1Click(sender);
                        ++handlerEnds;
                    };
                    QTimer::singleShot(0, [] { QTest::mouseClick(Form1->Button1->Button(), Qt::LeftButton); });
                    return;
                }
                if (handlerRuns == 0)
                    return;
                // Ticks of the loop while the count runs.
                if (++ticks == 20) {
                    QTest::mouseClick(Form1->Button1->Button(), Qt::LeftButton);
                    Form1->Button1->Button()->click();
                    secondPressReturned = true;
                } else if (ticks == 29) {
                    user.stop();
                    closedAt = std::chrono::steady_clock::now();
                    Form1->Close();
                }
            });
            const auto closeToExitMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closedAt)
                    .count();
            std::fprintf(stderr, "ticks %d, handler runs %d, ends %d, second press returned %s, boxes %s, ended %s\n",
                         ticks, handlerRuns, handlerEnds, secondPressReturned ? "yes" : "no",
                         boxes.empty() ? "none" : boxes.c_str(), closeToExitMs < 5000 ? "promptly" : "late");
            return exitCode;
        }),
        ::testing::ExitedWithCode(0),
        "ticks 29, handler runs 2, ends 0, second press returned yes, boxes none, ended promptly");
}

TEST(RunTime, FatalTextNamesClassModuleAddressAndMessage)
{
    EnsureQtApplication();
    auto text = [](auto raise) {
        try {
            raise();
        } catch (...) {
            return FatalErrorText(std::current_exception());
        }
        return std::string();
    };
    EXPECT_EQ(text([] { throw std::runtime_error("boom"); }),
              "Exception std::runtime_error in module ui_tests at 00000000.\nboom.");
    EXPECT_EQ(text([] { throw 42; }), "Exception unknown exception in module ui_tests at 00000000.\n");

    const void* raisedAt = nullptr;
    const std::string eabort = text([&] {
        EAbort e("Operation aborted");
        raisedAt = e.ExceptAddr();
        throw e;
    });
    char expected[96];
    std::snprintf(expected, sizeof expected, "Exception EAbort in module ui_tests at %08llX.\nOperation aborted.",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(raisedAt) -
                                                  reinterpret_cast<std::uintptr_t>(&__ehdr_start)));
    EXPECT_EQ(eabort, expected);
}

// The file on the command line is read in place of the db1.mdb of the current folder, whatever its
// name and folder (blanks, non-ASCII, quotes and connection-string syntax included): the count and
// the rows are its own (4 rows: a cube of 64), and the completion box follows as without it.
TEST(RunTime, AFileOnTheCommandLineIsReadInPlaceOfDb1)
{
    const fs::path file =
        fs::path("Some Where 資料") / "Territories 2024; Provider=SQLOLEDB; Data Source=\"db1.mdb\" it's.mdb";
    EXPECT_EXIT(RunWithArguments({"$FILE"}, file), ::testing::ExitedWithCode(0),
                "(^|\n)log: \\[box '資料已捉完!!' rows 64 window shown\\]\n$");
    // Relative to the folder the program starts in, after Qt's own options.
    EXPECT_EXIT(RunWithArguments({"-platform", "offscreen", "sub dir/x.mdb"}, fs::path("sub dir/x.mdb")),
                ::testing::ExitedWithCode(0), "(^|\n)log: \\[box '資料已捉完!!' rows 64 window shown\\]\n$");
}

// The user's language, as the session's environment sets it and read at start-up: the error box
// (the data layer's message, with the file as it is), the buttons (Qt's own translation), --help
// and a wrong command line's line. English for the C locale and for languages we do not have;
// the completion message is the same in every language.
TEST(RunTime, MessagesSpeakTheUsersLanguage)
{
    const struct {
        const char* lang;
        const char* missing; // the error box's text for the file below
        const char* ok;
        const char* usage; // the first line of --help
        const char* extra; // a second file on the command line
    } cases[] = {
        {"C", "Could not find the database file '/no such/資料 1.mdb'", "OK",
         "Usage: gridloader [OPTION]... [--] [FILE]",
         "gridloader: extra operand 'b' (usage: gridloader [OPTION]... [--] [FILE]; gridloader --help tells more)"},
        {"en_US.UTF-8", "Could not find the database file '/no such/資料 1.mdb'", "OK",
         "Usage: gridloader [OPTION]... [--] [FILE]",
         "gridloader: extra operand 'b' (usage: gridloader [OPTION]... [--] [FILE]; gridloader --help tells more)"},
        {"de_DE.UTF-8", "Could not find the database file '/no such/資料 1.mdb'", "OK",
         "Usage: gridloader [OPTION]... [--] [FILE]",
         "gridloader: extra operand 'b' (usage: gridloader [OPTION]... [--] [FILE]; gridloader --help tells more)"},
        {"zh_TW.UTF-8", "找不到資料庫檔案 '/no such/資料 1.mdb'", "確定", "用法：gridloader [選項]... [--] [檔案]",
         "gridloader：多餘的運算元 'b' (用法：gridloader [選項]... [--] [檔案]；gridloader --help 有更多說明)"},
        {"zh_CN.UTF-8", "找不到数据库文件 '/no such/資料 1.mdb'", "确定", "用法：gridloader [选项]... [--] [文件]",
         "gridloader：多余的操作数 'b' (用法：gridloader [选项]... [--] [文件]；gridloader --help 有更多说明)"},
    };
    // What the child prints, as a pattern: every character of the text stands for itself.
    auto literally = [](const std::string& text) {
        std::string pattern;
        for (char ch : text) {
            if (std::strchr("\\^$.|?*+()[]{}", ch))
                pattern += '\\';
            pattern += ch;
        }
        return pattern;
    };
    auto inLocale = [](const char* lang) {
        setenv("LANG", lang, 1);
        for (const char* other : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            unsetenv(other);
    };
    auto askHelp = [&](const char* lang) {
        inLocale(lang);
        char help[] = "--help";
        char* arguments[] = {programName, help, nullptr};
        dup2(STDERR_FILENO, STDOUT_FILENO); // the help, where the test reads it
        RunTime(2, arguments);
    };
    auto giveTwoFiles = [&](const char* lang) {
        inLocale(lang);
        char a[] = "a", b[] = "b";
        char* arguments[] = {programName, a, b, nullptr};
        RunTime(3, arguments);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        // The missing file's box twice (at start-up and at "Open"), then the window closes.
        EXPECT_EXIT(
            {
                inLocale(c.lang);
                RunWithArguments({"/no such/資料 1.mdb"}, std::nullopt);
            },
            ::testing::ExitedWithCode(0),
            "(^|\n)buttons: \\[" + literally(c.ok) + "\\]\\[" + literally(c.ok) + "\\]\nlog: \\[box '" +
                literally(c.missing) + "' rows -1 window not shown\\]");
        // The completion box: its text as it is, its button translated.
        EXPECT_EXIT(
            {
                inLocale(c.lang);
                RunWithArguments({}, std::nullopt);
            },
            ::testing::ExitedWithCode(0),
            "(^|\n)buttons: \\[" + literally(c.ok) + "\\]\nlog: \\[box '資料已捉完!!' rows 27 window shown\\]\n$");
        EXPECT_EXIT(askHelp(c.lang), ::testing::ExitedWithCode(0), "^" + literally(c.usage) + "\n");
        EXPECT_EXIT(giveTwoFiles(c.lang), ::testing::ExitedWithCode(2), "^" + literally(c.extra) + "\n$");
    }
}

// A file that is not there: the error box names it (not db1.mdb), then the window opens without
// data, as it does without db1.mdb.
TEST(RunTime, AMissingFileOnTheCommandLineIsNamedInTheErrorBox)
{
    EXPECT_EXIT(
        RunWithArguments({"/no such folder/Territories 2024.mdb"}, std::nullopt), ::testing::ExitedWithCode(0),
        "(^|\n)log: \\[box '[^\n']*'/no such folder/Territories 2024\\.mdb'[^\n]*' rows -1 window not shown\\]");
}

TEST(RunTime, TheCommandLineTakesOneFileGnusOptionsAndQtsOwn)
{
    auto describe = [](std::vector<std::string> args) {
        std::vector<char*> argv{programName};
        for (std::string& a : args)
            argv.push_back(a.data());
        const CommandLine line = ReadCommandLine(static_cast<int>(argv.size()), argv.data());
        switch (line.action) {
        case CommandLine::Action::Help:
            return std::string("help");
        case CommandLine::Action::Version:
            return std::string("version");
        case CommandLine::Action::Usage:
            return "usage: " + line.error;
        case CommandLine::Action::Run:
            break;
        }
        std::string text = "run";
        if (line.file)
            text += " file '" + *line.file + "'";
        text += " qt [";
        for (const char* a : line.qtArguments)
            text += std::string(a) + (a == line.qtArguments.back() ? "" : " ");
        text += "]";
        if (line.platform)
            text += " platform " + *line.platform;
        return text + (line.displayGiven ? " display" : "");
    };
    const struct {
        std::vector<std::string> args;
        const char* expected;
    } cases[] = {
        {{}, "run qt [ui_tests]"},
        {{"Territories 2024.mdb"}, "run file 'Territories 2024.mdb' qt [ui_tests]"},
        {{"/home/u/資料/db.accdb"}, "run file '/home/u/資料/db.accdb' qt [ui_tests]"},
        {{"-"}, "run file '-' qt [ui_tests]"},
        {{"-platform", "offscreen", "x.mdb", "-reverse"},
         "run file 'x.mdb' qt [ui_tests -platform offscreen -reverse] platform offscreen"},
        {{"--platform", "xcb", "-style=Fusion", "-display", ":1"},
         "run qt [ui_tests --platform xcb -style=Fusion -display :1] platform xcb display"},
        {{"--", "--help"}, "run file '--help' qt [ui_tests]"},
        {{"--", "-a.mdb"}, "run file '-a.mdb' qt [ui_tests]"},
        {{"--help"}, "help"},
        {{"--he"}, "help"},
        {{"a", "b", "--help"}, "help"},
        {{"x.mdb", "--version"}, "version"},
        {{"--v"}, "version"},
        {{"a", "b"}, "usage: extra operand 'b'"},
        {{"--", "a", "b"}, "usage: extra operand 'b'"},
        {{"--bogus"}, "usage: unrecognized option '--bogus'"},
        {{"-h"}, "usage: unrecognized option '-h'"},
        {{"--help=x"}, "usage: unrecognized option '--help=x'"},
        {{"x.mdb", "-platform"}, "usage: option '-platform' needs a value"},
        {{""}, "usage: the file name is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(describe(c.args), c.expected);
    }
}

// A wrong command line ends the start with one line and exit code 2, before Qt and any window;
// --help and --version answer on standard output with 0, with no display at all.
TEST(RunTime, AWrongCommandLineEndsWithOneLineAndExitCode2AndHelpNeedsNoDisplay)
{
    char extra[] = "b";
    char* twoFiles[] = {programName, programName, extra, nullptr};
    EXPECT_EXIT(RunTime(3, twoFiles), ::testing::ExitedWithCode(2),
                "^gridloader: extra operand 'b' \\(usage: gridloader \\[OPTION\\]\\.\\.\\. \\[--\\] \\[FILE\\]; "
                "gridloader --help tells more\\)\n$");
    char help[] = "--help";
    char* askHelp[] = {programName, help, nullptr};
    EXPECT_EXIT(
        {
            EnvironmentVariable x11("DISPLAY", nullptr);
            EnvironmentVariable platform("QT_QPA_PLATFORM", "xcb");
            std::freopen("/dev/null", "w", stdout); // the help, which the smoke test reads
            RunTime(2, askHelp);
        },
        ::testing::ExitedWithCode(0), "^$");
}

// Without a display: one line that says so, exit code 3, no abort. With a display that cannot be
// reached: one line with Qt's reason, the same exit code, none of Qt's advice to reinstall.
TEST(RunTime, WithoutADisplayTheStartEndsWithOneLineAndExitCode3)
{
    EXPECT_EXIT(StartOnX11(nullptr), ::testing::ExitedWithCode(3),
                "^gridloader needs a graphical display; DISPLAY and WAYLAND_DISPLAY are not set\n$");
    EXPECT_EXIT(StartOnX11(""), ::testing::ExitedWithCode(3), "^gridloader needs a graphical display");
    EXPECT_EXIT(StartOnX11(":65001"), ::testing::ExitedWithCode(3),
                "^gridloader cannot open a window: [^\n]*display[^\n]*\n$");

    const struct {
        const char* platform;
        const char* x11;
        const char* wayland;
        bool missing;
    } cases[] = {
        {nullptr, nullptr, nullptr, true},
        {"xcb", nullptr, nullptr, true},
        {"wayland;xcb", "", nullptr, true},
        {"offscreen", nullptr, nullptr, false},
        {"xcb", ":0", nullptr, false},
        {nullptr, nullptr, "wayland-0", false},
        {"vnc:size=800x600", nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform ? c.platform : "(default)") + " DISPLAY " + (c.x11 ? c.x11 : "unset"));
        EnvironmentVariable platform("QT_QPA_PLATFORM", c.platform);
        EnvironmentVariable x11("DISPLAY", c.x11);
        EnvironmentVariable wayland("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(MissingDisplayLine(ReadCommandLine(1, programArgs)).has_value(), c.missing);
    }
    // Qt's -platform and -display count as Qt counts them.
    EnvironmentVariable x11("DISPLAY", nullptr);
    EnvironmentVariable wayland("WAYLAND_DISPLAY", nullptr);
    char platform[] = "-platform", offscreen[] = "offscreen", display[] = "-display", name[] = ":3";
    char* withPlatform[] = {programName, platform, offscreen, nullptr};
    char* withDisplay[] = {programName, display, name, nullptr};
    EXPECT_FALSE(MissingDisplayLine(ReadCommandLine(3, withPlatform)));
    EXPECT_FALSE(MissingDisplayLine(ReadCommandLine(3, withDisplay)));
}

// The completion box's text is drawn in glyphs, not boxes: a font that the program can use covers
// every character of it. (The package depends on such a font; scripts/deps installs the same one.)
TEST(RunTime, AFontThatTheProgramCanUseCoversTheCompletionMessage)
{
    EnsureQtApplication();
    const QString message = QString::fromUtf8("資料已捉完!!");
    QStringList covering;
    for (const QString& family : QFontDatabase::families()) {
        const QFontMetrics metrics{QFont(family)};
        bool all = true;
        for (QChar c : message)
            all = all && metrics.inFont(c);
        if (all)
            covering << family;
    }
    EXPECT_FALSE(covering.isEmpty())
        << "no font covers the completion message; Traditional Chinese fonts: "
        << QFontDatabase::families(QFontDatabase::TraditionalChinese).join(", ").toStdString();
}
