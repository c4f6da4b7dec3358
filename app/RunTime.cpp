// The run time: start-up of the application object, the fatal path, finalisation, and an end
// that waits no longer than a moment for the workers of closed fetches.
#include "app/RunTime.h"

#include "app/ComInitialization.h"
#include "app/FatalError.h"
#include "data/fetch/AsyncFetch.h"
#include "data/engine/MemoryCap.h"
#include "ui/Application.h"
#include "ui/GuiApplication.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
// How long the end waits for the workers of closed fetches: a worker still inside a step the
// engine cannot interrupt (a row of huge values) is not waited for beyond it.
constexpr std::chrono::milliseconds kWorkerWait{200};
} // namespace

RunTime::RunTime(int argc, char** argv)
{
    static char fallbackName[] = "gridloader";
    argv_[0] = argc > 0 && argv && argv[0] ? argv[0] : fallbackName;
    // Before any window or connection: a result too large for this machine ends its fetch with
    // the out-of-memory error rather than the process.
    ApplyMemoryCap(SystemMemoryCap());
    qt_ = std::make_unique<GuiApplication>(argc_, argv_);
    new TApplication(ExecutableFileName()); // becomes Application
    RegisterComInitialization();
}

RunTime::~RunTime()
{
    Finalize();
    qt_.reset();
}

int RunTime::Run(const std::function<void()>& program)
{
    int exitCode = 0;
    try {
        program();
    } catch (...) {
        ShowFatalBox(FatalErrorText(std::current_exception()));
        exitCode = 1;
    }
    Finalize();
    if (!FetchState::WaitForWorkers(kWorkerWait)) {
        // A worker still uses the engine and its rows: the process ends here, with its exit code,
        // without the destructors that would pull them from under it.
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}

void RunTime::Finalize()
{
    // The application's tear-down first: its forms and their components.
    if (Application)
        Application->DestroyComponents();
    FinalizeComObj();
    delete Application;
}
