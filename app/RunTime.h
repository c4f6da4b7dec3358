// The run time around the program's entry: it sets the program's memory cap and creates Qt's
// application and the application object before the entry's steps run, catches an exception that
// escapes them (the fatal path: the run time's own error box, exit code 1), then tears everything
// down and finalises, and gives the process its exit code (at once, when a closed fetch's worker
// is still inside a step the engine cannot interrupt).
#pragma once

#include <functional>
#include <memory>

class GuiApplication;

class RunTime {
public:
    // The program takes no arguments: Qt is shown the program's name alone.
    RunTime(int argc, char** argv);
    ~RunTime();
    RunTime(const RunTime&) = delete;
    RunTime& operator=(const RunTime&) = delete;

    // Runs the entry's steps; returns 0, or 1 when an exception escaped them.
    int Run(const std::function<void()>& program);

private:
    void Finalize();
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<GuiApplication> qt_;
};
