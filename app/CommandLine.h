// The program's command line: at most one database file, GNU's --help and --version, and Qt's own
// options (-platform, -display, -style, ...), which are passed on to Qt as Qt documents them.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The exit codes of the start: a wrong command line, and no display to open a window on.
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoDisplay = 3;

struct CommandLine {
    enum class Action { Run, Help, Version, Usage };
    Action action = Action::Run;
    // The database file to read in place of the window definition's db1.mdb, as given.
    std::optional<std::string> file;
    // For Qt: the program's name, then Qt's options with their values, in their order.
    std::vector<char*> qtArguments;
    // Qt's -platform value, when given.
    std::optional<std::string> platform;
    // Whether Qt's -display was given.
    bool displayGiven = false;
    // For Usage: what is wrong, as one line ("extra operand 'b'").
    std::string error;
};

// Reads the arguments after the program's name. Options come in any order before "--"; after it
// every argument is a file. An unknown option, a Qt option without its value, a second file or an
// empty file name make a Usage answer; --help or --version (or an unambiguous start of one: --he)
// answer at once, as GNU programs do.
CommandLine ReadCommandLine(int argc, char** argv);

// The one line for standard error after a wrong command line.
std::string UsageErrorLine(const std::string& error);
// The texts of --help and --version, for standard output.
std::string HelpText();
std::string VersionText();

// The line for standard error when Qt would need a display and none is set (the platform Qt would
// use is X11 or Wayland, and DISPLAY, WAYLAND_DISPLAY and -display are all absent); nothing when
// there is one or the platform needs none (offscreen, vnc, ...).
std::optional<std::string> MissingDisplayLine(const CommandLine& line);
