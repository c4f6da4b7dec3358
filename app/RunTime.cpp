// The run time: start-up of the application object, the fatal path, finalisation, and an end
// that waits no longer than a moment for the workers of closed fetches.
#include "app/RunTime.h"

#include "app/ComInitialization.h"
#include "app/CommandLine.h"
#include "app/ComponentClasses.h"
#include "app/FatalError.h"
#include "core/Translation.h"
#include "data/components/ADOConnection.h"
#include "data/engine/MemoryCap.h"
#include "data/fetch/Fetch.h"
#include "ui/Application.h"
#include "ui/GuiApplication.h"
#include "ui/TranslationFiles.h"

#include <QLoggingCategory>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {
// How long the end waits for the workers of closed fetches: a worker still inside a step the
// engine cannot interrupt (a row of huge values) is not waited for beyond it.
constexpr std::chrono::milliseconds kWorkerWait{200};

[[noreturn]] void EndWith(int code, std::FILE* stream, const std::string& text)
{
    std::fputs(text.c_str(), stream);
    if (std::fflush(stream) != 0 && code == 0) {
        std::fputs(TRANSLATE("RunTime", "gridloader: write error\n").c_str(), stderr);
        code = 1;
    }
    std::exit(code);
}

// Qt's messages while its application object is made: held back, and passed on once it is made.
// When Qt cannot go on (no display to connect to) it ends the process with one line that gives
// Qt's first reason, and the no-display exit code, in place of Qt's abort.
struct HeldMessage {
    QtMsgType type;
    std::string file, function, category;
    int line;
    QString text;
};
std::vector<HeldMessage>* heldMessages = nullptr;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        // The platform's own warning ("qt.qpa.xcb: could not connect to display :1") says why;
        // then the plugin loader's; then any warning; then the fatal message's first line.
        QString reason = text.section('\n', 0, 0);
        auto rank = [](const HeldMessage& m) {
            if (m.type == QtDebugMsg || m.type == QtInfoMsg)
                return 0;
            if (m.category.rfind("qt.qpa.", 0) == 0)
                return m.category == "qt.qpa.plugin" ? 2 : 3;
            return 1;
        };
        int best = 0;
        for (const HeldMessage& m : *heldMessages)
            if (rank(m) > best) {
                best = rank(m);
                reason = m.text;
            }
        const std::string line = Translation::Fill(TRANSLATE("RunTime", "gridloader cannot open a window: %1"),
                                                   {reason.simplified().toStdString()}) +
            "\n";
        ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
        (void)ignored;
        std::_Exit(kExitNoDisplay);
    }
    heldMessages->push_back({type, context.file ? context.file : "", context.function ? context.function : "",
                             context.category ? context.category : "", context.line, text});
}

std::unique_ptr<GuiApplication> MakeGuiApplication(int& argc, char** argv)
{
    std::vector<HeldMessage> held;
    heldMessages = &held;
    const QtMessageHandler previous = qInstallMessageHandler(HoldMessage);
    auto app = std::make_unique<GuiApplication>(argc, argv);
    qInstallMessageHandler(previous);
    heldMessages = nullptr;
    for (const HeldMessage& m : held) {
        const QMessageLogContext context(m.file.c_str(), m.line, m.function.c_str(), m.category.c_str());
        qt_message_output(m.type, context, m.text);
    }
    return app;
}
} // namespace

RunTime::RunTime(int argc, char** argv)
{
    // The user's language before anything is said: --help and the command line's errors too.
    LoadTranslations();
    CommandLine line = ReadCommandLine(argc, argv);
    switch (line.action) {
    case CommandLine::Action::Help:
        EndWith(0, stdout, HelpText());
    case CommandLine::Action::Version:
        EndWith(0, stdout, VersionText());
    case CommandLine::Action::Usage:
        EndWith(kExitUsage, stderr, UsageErrorLine(line.error) + "\n");
    case CommandLine::Action::Run:
        break;
    }
    if (auto missing = MissingDisplayLine(line))
        EndWith(kExitNoDisplay, stderr, *missing + "\n");
    TADOConnection::SetFileForDefinitions(line.file);
    qtArgv_ = std::move(line.qtArguments);
    qtArgc_ = static_cast<int>(qtArgv_.size());
    qtArgv_.push_back(nullptr);
    // Before any window or connection: a result too large for this machine ends its fetch with
    // the out-of-memory error rather than the process.
    ApplyMemoryCap(SystemMemoryCap());
    qt_ = MakeGuiApplication(qtArgc_, qtArgv_.data());
    InstallTranslations();
    new TApplication(ExecutableFileName()); // becomes Application
    RegisterComInitialization();
    RegisterStandardComponents();
}

RunTime::~RunTime()
{
    Finalize();
    qt_.reset();
    TADOConnection::SetFileForDefinitions(std::nullopt);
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
    if (!Fetch::WaitForWorkers(kWorkerWait)) {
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
