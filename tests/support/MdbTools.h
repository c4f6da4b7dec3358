// mdbtools' own programs as an independent reader of Access files in the tests: a table's rows as
// mdb-export shows them, and the output of any of its commands.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// How mdb-export shows NULL in MdbExportRows.
extern const std::string kMdbNull;

struct CommandOutput {
    int status = -1;    // the exit status; -1 when the command did not exit normally
    std::string text;   // its standard output
    std::string errors; // its standard error
};

// Runs a shell command line and collects its output.
CommandOutput RunCommand(const std::string& commandLine);
// The text quoted for the shell.
std::string ShellQuoted(const std::string& text);

using MdbRows = std::vector<std::vector<std::string>>;

// The table's rows as mdb-export reads them, cell by cell: numbers as it prints them, NULL as
// kMdbNull, dates as "YYYY-MM-DD HH:MM:SS", OLE values in upper-case hex. Fails the test when
// mdb-export fails or warns (it warns on stderr of what it finds wrong in a file, and goes on).
// mdbtools 1.0 shows an empty text as NULL. With warnings, what mdb-export says on standard error
// is returned there instead (for the values it warns about and shows empty, such as a Large Number).
MdbRows MdbExportRows(const std::filesystem::path& file, const std::string& table, std::string* warnings = nullptr);
