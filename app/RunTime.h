// The run time around the program's entry: it reads the command line (a usage error, --help and
// --version end the process there, as does the lack of a display, each with one line and its exit
// code, before any window), sets the program's memory cap and creates Qt's
// application and the application object before the entry's steps run, catches an exception that
// escapes them (the fatal path: the run time's own error box, exit code 1), then tears everything
// down and finalises, and gives the process its exit code (at once, when a closed fetch's worker
// is still inside a step the engine cannot interrupt).
#pragma once

#include <functional>
#include <memory>
#include <vector>

class GuiApplication;

class RunTime {
public:
    // Reads the command line (app/CommandLine.h): its file, when given, stands in for the Data
    // Source of the window definitions' connections; Qt is shown the program's name and Qt's own
    // options. The arguments must outlive the run time.
    RunTime(int argc, char** argv);
    ~RunTime();
    RunTime(const RunTime&) = delete;
    RunTime& operator=(const RunTime&) = delete;

    // Runs the entry's steps; returns 0, or 1 when an exception escaped them.
    int Run(const std::function<void()>& program);

private:
    void Finalize();
    int qtArgc_ = 1;
    std::vector<char*> qtArgv_;
    std::unique_ptr<GuiApplication> qt_;
};
