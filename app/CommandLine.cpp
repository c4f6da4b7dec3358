// The program's command line.
#include "app/CommandLine.h"

#include "core/Translation.h"

#include <cstdlib>
#include <string_view>

#ifndef GL_VERSION
// Must be a string literal, because VersionText joins it to its neighbours at compile time; a
// build that defines GL_VERSION has to supply the quotes too.
#define GL_VERSION "unknown"
#endif

namespace {

// Qt's documented options: those followed by a value, and those standing alone. Qt reads each also
// with two dashes, and -style and -stylesheet also as -style=VALUE.
constexpr std::string_view kQtWithValue[] = {"platform",        "platformpluginpath",
                                             "platformtheme",   "plugin",
                                             "qwindowgeometry", "qwindowicon",
                                             "qwindowtitle",    "session",
                                             "display",         "geometry",
                                             "title",           "name",
                                             "visual",          "style",
                                             "stylesheet"};
constexpr std::string_view kQtAlone[] = {"reverse", "widgetcount", "sync", "nograb", "dograb", "testability"};
constexpr std::string_view kQtWithEquals[] = {"style=", "stylesheet=", "qmljsdebugger="};

// The array's length is deduced, so a name added to a table is searched without further change.
// Only a whole name matches, in exact case.
template <std::size_t N> bool Contains(const std::string_view (&names)[N], std::string_view name)
{
    for (std::string_view n : names)
        if (n == name)
            return true;
    return false;
}

// The name must go on after the prefix: "style=fusion" matches, while a bare "style=" does not and
// ends up as an unrecognized option.
template <std::size_t N> bool StartsWithOne(const std::string_view (&prefixes)[N], std::string_view name)
{
    for (std::string_view p : prefixes)
        if (name.substr(0, p.size()) == p && name.size() > p.size())
            return true;
    return false;
}

std::string Quoted(std::string_view s)
{
    return "'" + std::string(s) + "'";
}

// Answers true only when every named platform is xcb or begins with "wayland". One other name is
// enough for false, since Qt could then start without a display: "xcb;offscreen" gives false.
bool NeedsDisplay(std::string_view platforms)
{
    // QT_QPA_PLATFORM may list platforms to try ("wayland;xcb"), each with options after ':'.
    if (platforms.empty())
        return true; // Qt's default here is X11
    // For "wayland;xcb" the entries start at 0 and 8; the last end is 11, so start becomes 12,
    // passes the size of 11 and ends the loop.
    for (std::size_t start = 0; start <= platforms.size();) {
        std::size_t end = platforms.find(';', start);
        if (end == std::string_view::npos)
            end = platforms.size();
        std::string_view name = platforms.substr(start, end - start);
        // Without a colon, find returns npos and substr keeps the whole name.
        name = name.substr(0, name.find(':'));
        // Empty entries, as in "xcb;", decide nothing. Comparing seven characters also takes in
        // names such as "wayland-egl".
        if (!name.empty() && name != "xcb" && name.substr(0, 7) != "wayland")
            return false;
        start = end + 1;
    }
    return true;
}

// A variable that is set but empty counts as absent.
bool Set(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

} // namespace

CommandLine ReadCommandLine(int argc, char** argv)
{
    // Static and writable because qtArguments keeps a plain char* to it, which has to stay valid
    // after this function returns.
    static char fallbackName[] = "gridloader";
    CommandLine line;
    line.qtArguments.push_back(argc > 0 && argv && argv[0] ? argv[0] : fallbackName);
    std::vector<std::string> files;
    // Returns a copy of line as filled so far, so Qt options read before the error are still in
    // it.
    auto usage = [&](std::string error) {
        line.action = CommandLine::Action::Usage;
        line.error = std::move(error);
        return line;
    };
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" and an empty argument count as files, not options. The size test comes first,
        // so arg[0] is never read from an empty argument; the empty name is refused after the
        // loop.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            files.emplace_back(arg);
            continue;
        }
        // Without this case "--" would reach the Qt lookup as an empty name and be refused as
        // unrecognized.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // GNU's own options, whole or as an unambiguous start.
        if (arg.size() > 2 && arg[1] == '-') {
            const std::string_view name = arg.substr(2);
            // Cuts "help" to the length of the given name: "--he" compares "he" with "he", while
            // "--helpx" compares "help" with "helpx" and fails. The two words differ in their
            // first letter, so even "--h" is unambiguous.
            if (std::string_view("help").substr(0, name.size()) == name) {
                line.action = CommandLine::Action::Help;
                // Returning here skips the later checks: two files before --help still give the
                // help, whereas an unknown option before it has already ended in Usage.
                return line;
            }
            if (std::string_view("version").substr(0, name.size()) == name) {
                line.action = CommandLine::Action::Version;
                return line;
            }
        }
        // Qt's options, with one dash or two.
        const std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
        // The name has lost its dashes, but qtArguments and the error texts use the argument as
        // typed.
        if (Contains(kQtWithValue, name)) {
            // The next argument is taken as the value whatever it looks like, even "--" or
            // "--help"; only the end of the list counts as a missing value.
            if (i + 1 == argc)
                return usage(Translation::Fill(TRANSLATE("CommandLine", "option %1 needs a value"), {Quoted(arg)}));
            // These are argv's own pointers, not copies, so argv must outlive the returned
            // CommandLine.
            line.qtArguments.push_back(argv[i]);
            line.qtArguments.push_back(argv[++i]);
            // A repeated -platform overwrites the earlier one, so the last value decides in
            // MissingDisplayLine.
            if (name == "platform")
                line.platform = argv[i];
            line.displayGiven = line.displayGiven || name == "display";
        } else if (Contains(kQtAlone, name) || StartsWithOne(kQtWithEquals, name)) {
            // The -style=VALUE form carries its value in the same argument, so a single entry is
            // passed on and the next argument is left alone.
            line.qtArguments.push_back(argv[i]);
        } else {
            return usage(Translation::Fill(TRANSLATE("CommandLine", "unrecognized option %1"), {Quoted(arg)}));
        }
    }
    // Counted only after the loop, so an option error anywhere is reported ahead of an extra file.
    // The message names the second file, the first one too many.
    if (files.size() > 1)
        return usage(Translation::Fill(TRANSLATE("CommandLine", "extra operand %1"), {Quoted(files[1])}));
    if (files.size() == 1) {
        if (files[0].empty())
            return usage(TRANSLATE("CommandLine", "the file name is empty"));
        line.file = files[0];
    }
    return line;
}

std::string UsageErrorLine(const std::string& error)
{
    return Translation::Fill(
        TRANSLATE("CommandLine",
                  "gridloader: %1 (usage: gridloader [OPTION]... [--] [FILE]; gridloader --help tells more)"),
        {error});
}

std::string HelpText()
{
    return TRANSLATE("CommandLine",
                     "Usage: gridloader [OPTION]... [--] [FILE]\n"
                     "Show the rows of one large query over a database file in a grid while they are\n"
                     "still being fetched.\n"
                     "\n"
                     "FILE is the database to read: an SQLite 3 file, or a Microsoft Access file\n"
                     "(Access 97, 2000-2003 or 2007 and later; .mdb or .accdb), holding the table\n"
                     "employeeterritories with the columns EmployeeID and TerritoryID. Without FILE,\n"
                     "gridloader reads db1.mdb in the current folder. The file is only read, never\n"
                     "written.\n"
                     "\n"
                     "      --help     display this help and exit\n"
                     "      --version  output version information and exit\n"
                     "      --         end of the options: the next argument is FILE, even when it\n"
                     "                 begins with a dash\n"
                     "\n"
                     "Qt's options work as Qt documents them, for example -platform NAME,\n"
                     "-display DISPLAY, -style STYLE, -reverse.\n"
                     "\n"
                     "Exit status:\n"
                     " 0  the window was closed\n"
                     " 1  a fatal error, which a message box reported\n"
                     " 2  the command line is wrong\n"
                     " 3  no graphical display could be opened\n"
                     "\n"
                     "Access files are read by the helper\n"
                     "/usr/libexec/gridloader/gridloader-access-reader.\n"
                     "Manual page: man gridloader\n");
}

std::string VersionText()
{
    return "gridloader " GL_VERSION "\n"
           "Copyright (C) the gridloader developers.\n"
           "License: MIT (Expat). This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::optional<std::string> MissingDisplayLine(const CommandLine& line)
{
    const char* env = std::getenv("QT_QPA_PLATFORM");
    // The -platform value outranks QT_QPA_PLATFORM. With neither, the string is empty, which
    // NeedsDisplay treats as needing a display.
    const std::string platforms = line.platform ? *line.platform : env ? env : "";
    // Only looks at whether a display is named, and one of the three is enough; nothing tries to
    // connect to it here.
    if (!NeedsDisplay(platforms) || line.displayGiven || Set("DISPLAY") || Set("WAYLAND_DISPLAY"))
        return std::nullopt;
    return TRANSLATE("CommandLine", "gridloader needs a graphical display; DISPLAY and WAYLAND_DISPLAY are not set");
}
