// The run time: start-up of the application object, the fatal path, finalisation.
#include "app/RunTime.h"

#include "app/ComInitialization.h"
#include "app/FatalError.h"
#include "data/MemoryCap.h"
#include "ui/Application.h"
#include "ui/GuiApplication.h"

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
