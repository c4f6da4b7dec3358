// The run time around the program's entry: it creates Qt's application and the application object
// before the entry's steps run, catches an exception that escapes them (the fatal path: the
// run time's own error box, exit code 1), then tears everything down and finalises, and gives the
// process its exit code.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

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

// The fatal box's caption.
inline constexpr const char* kApplicationErrorTitle = "Application Error";

// The fatal box's text: the exception's class, the file name of the module holding the code that
// raised it, that code's address relative to the module's load address (eight hex digits), and on
// a new line the message, with a full stop added when it is not empty and does not end in one.
std::string FatalErrorText(std::exception_ptr error);
// The message part of that text.
std::string FatalMessageLine(const std::string& message);
// The task-modal box with no owner: stop icon, one OK button.
void ShowFatalBox(const std::string& text);
