// The whole program's road from start to exit code, each run in a child process: the fatal path
// when the main window cannot be built, the error box when the database is missing, a normal run,
// closing while rows are still being fetched, and closing while the count runs forever.
#include "ui/Application.h"
#include "app/ComInitialization.h"
#include "core/Apartment.h"
#include "app/FatalError.h"
#include "app/RunTime.h"
#include "core/Errors.h"
#include "program/Unit1.h"
#include "tests/support/UiTestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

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

// Closes every box as a user would and the main window once it shows; keeps a log of what it saw.
struct Operator {
    std::string log;
    QTimer timer;
    Operator()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (!box->isVisible())
                    return;
                log += "[box '" + box->windowTitle().toStdString() + "' '" + box->text().toStdString() +
                       "' window " + (Form1 && Form1->Visible() ? "shown" : "not shown") + "]";
                box->buttons().first()->click();
            } else if (Form1 && Form1->Visible()) {
                log += "[window]";
                Form1->Close();
            }
        });
        timer.start();
    }
};

} // namespace

TEST(RunTime, AMainWindowThatCannotBeBuiltEndsTheProgramWithTheFatalBoxAndExitCode1)
{
    EXPECT_EXIT(
        {
            TempDir dir;
            WriteSample(dir / "db1.mdb", 3);
            int exitCode = 0;
            std::string report;
            {
                RunTime runTime(1, programArgs);
                const void* raisedAt = nullptr;
                QTimer closer;
                closer.setInterval(10);
                QObject::connect(&closer, &QTimer::timeout, [&] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (!box || !box->isVisible())
                        return;
                    QStringList buttons;
                    for (QAbstractButton* b : box->buttons())
                        buttons << b->text().remove('&');
                    int shownWindows = 0;
                    for (QWidget* w : QApplication::topLevelWidgets())
                        shownWindows += w->isVisible() && w != box;
                    const auto offset = reinterpret_cast<std::uintptr_t>(raisedAt) -
                                        reinterpret_cast<std::uintptr_t>(&__ehdr_start);
                    char hex[16];
                    std::snprintf(hex, sizeof hex, "%08llX", static_cast<unsigned long long>(offset));
                    const bool inCode = raisedAt >= &__ehdr_start && raisedAt < &etext;
                    report = "caption '" + box->windowTitle().toStdString() + "'" +
                             (box->icon() == QMessageBox::Critical ? " stop icon" : " other icon") +
                             " buttons '" + buttons.join(',').toStdString() + "'" +
                             (box->parentWidget() ? " owned" : " no owner") +
                             (box->windowModality() == Qt::ApplicationModal ? " task modal" : " not modal") +
                             (Form1 ? " Form1 set" : " Form1 reset") +
                             " windows shown " + std::to_string(shownWindows) +
                             (box->text().contains(hex) && inCode ? " address of the raising code" : " wrong address") +
                             " text '" + box->text().toStdString() + "'";
                    box->buttons().first()->click();
                });
                closer.start();
                exitCode = runTime.Run([&] {
                    // No initialisation step: the data components find no apartment.
                    try {
                        Application->CreateForm(Form1);
                        Application->Run();
                    } catch (const Exception& e) {
                        raisedAt = e.ExceptAddr();
                        throw;
                    }
                });
            }
            std::fprintf(stderr, "%s\n", report.c_str());
            std::fflush(stderr);
            std::exit(exitCode);
        },
        ::testing::ExitedWithCode(1),
        "caption 'Application Error' stop icon buttons 'OK' no owner task modal Form1 reset windows shown 0 "
        "address of the raising code text 'Exception EOleSysError in module ui_tests at [0-9A-F]{8}\\.\n"
        "CoInitialize has not been called\\.'");
}

TEST(RunTime, WithoutTheDatabaseTheErrorBoxComesFirstThenTheWindowAndTheExitCodeIs0)
{
    EXPECT_EXIT(
        {
            TempDir dir; // no db1.mdb
            int exitCode = 1;
            std::string log;
            {
                RunTime runTime(1, programArgs);
                Operator user;
                exitCode = runTime.Run(ProgramSteps);
                log = user.log;
            }
            std::fprintf(stderr, "log: %s apartment %s Form1 %s\n", log.c_str(),
                         ComApartmentReady() || NeedToUninitialize() ? "kept" : "released", Form1 ? "set" : "reset");
            std::fflush(stderr);
            std::exit(exitCode);
        },
        ::testing::ExitedWithCode(0),
        "log: \\[box 'ui_tests' '[^\n]*db1\\.mdb[^\n]*' window not shown\\]\\[window\\] apartment released Form1 reset\n");
}

TEST(RunTime, ANormalRunShowsNoBoxAndEndsWithExitCode0WhenTheWindowCloses)
{
    EXPECT_EXIT(
        {
            TempDir dir;
            WriteSample(dir / "db1.mdb", 3);
            int exitCode = 1;
            std::string log;
            {
                RunTime runTime(1, programArgs);
                Operator user;
                exitCode = runTime.Run(ProgramSteps);
                log = user.log;
            }
            std::fprintf(stderr, "log: %s end\n", log.c_str());
            std::fflush(stderr);
            std::exit(exitCode);
        },
        ::testing::ExitedWithCode(0), "log: \\[window\\] end");
}

TEST(RunTime, ClosingWhileRowsAreStillBeingFetchedEndsWithExitCode0)
{
    EXPECT_EXIT(
        {
            TempDir dir;
            WriteSample(dir / "db1.mdb", 120); // 1,728,000 rows
            int exitCode = 1;
            bool fetchingAtClose = false;
            {
                RunTime runTime(1, programArgs);
                QTimer user;
                user.setInterval(10);
                QObject::connect(&user, &QTimer::timeout, [&] {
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
                user.start();
                exitCode = runTime.Run(ProgramSteps);
            }
            std::fprintf(stderr, "fetching at close: %s\n", fetchingAtClose ? "yes" : "no");
            std::fflush(stderr);
            std::exit(exitCode);
        },
        ::testing::ExitedWithCode(0), "fetching at close: yes");
}

// A table that never ends: the count over three copies of it runs forever. While it runs the
// loop goes on (a timer ticks), the user's second press is ignored and one that gets past the
// window (an assistive technology's press) starts no second count; closing the window stops the
// count at once, silently, and the program ends with exit code 0.
TEST(RunTime, ClosingWhileTheCountRunsForeverEndsWithExitCode0)
{
    EXPECT_EXIT(
        {
            alarm(20); // a hang fails the test instead of blocking it
            TempDir dir;
            RunSql(dir / "db1.mdb",
                   "CREATE VIEW employeeterritories AS WITH RECURSIVE r(EmployeeID, TerritoryID) AS "
                   "(SELECT 1,'x' UNION ALL SELECT EmployeeID+1, TerritoryID FROM r) SELECT * FROM r");
            int exitCode = 1;
            int handlerRuns = 0;
            int handlerEnds = 0;
            int ticks = 0;
            bool pressed = false;
            bool secondPressReturned = false;
            std::string boxes;
            std::chrono::steady_clock::time_point closedAt;
            long long closeToExitMs = -1;
            {
                RunTime runTime(1, programArgs);
                QTimer user;
                user.setInterval(10);
                QObject::connect(&user, &QTimer::timeout, [&] {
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
                user.start();
                exitCode = runTime.Run(ProgramSteps);
                closeToExitMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - closedAt)
                                    .count();
            }
            std::fprintf(stderr, "ticks %d, handler runs %d, ends %d, second press returned %s, boxes %s, ended %s\n",
                         ticks, handlerRuns, handlerEnds, secondPressReturned ? "yes" : "no",
                         boxes.empty() ? "none" : boxes.c_str(), closeToExitMs < 5000 ? "promptly" : "late");
            std::fflush(stderr);
            std::exit(exitCode);
        },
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
