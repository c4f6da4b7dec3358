// Running mdbtools' programs from the tests.
#include "tests/support/MdbTools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

// Runs shell commands for the tests and turns mdb-export's output into rows of cells. RunCommand
// collects standard output through a pipe and standard error through a temporary file that it
// deletes afterwards. MdbExportRows quotes its arguments with ShellQuoted, runs the command,
// checks the status and warnings, and splits the text first into rows and then into cells.
const std::string kMdbNull = "<NULL>";

CommandOutput RunCommand(const std::string& commandLine)
{
    CommandOutput o;
    std::string errors = (std::filesystem::temp_directory_path() / "gl-stderr-XXXXXX").string();
    const int fd = ::mkstemp(errors.data());
    if (fd < 0)
        return o;
    ::close(fd);
    // The pipe carries standard output only. With errors in a file, the command cannot stall on a
    // second pipe that nobody is reading.
    FILE* p = ::popen((commandLine + " 2>" + ShellQuoted(errors)).c_str(), "r");
    if (!p) {
        ::unlink(errors.c_str());
        return o;
    }
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        o.text.append(buffer, n);
    // Waits for the command to end, so the error file is complete when it is read below.
    const int status = ::pclose(p);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errors, std::ios::binary);
    o.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ::unlink(errors.c_str());
    return o;
}

std::string ShellQuoted(const std::string& text)
{
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

namespace {

// Keeps empty pieces, so that cells stay in their columns: a,,b split at the comma gives three
// pieces, and an empty text gives one empty piece.
std::vector<std::string> Split(const std::string& s, char separator)
{
    std::vector<std::string> out;
    std::string::size_type start = 0, at;
    while ((at = s.find(separator, start)) != std::string::npos) {
        out.push_back(s.substr(start, at - start));
        start = at + 1;
    }
    out.push_back(s.substr(start));
    return out;
}

} // namespace

MdbRows MdbExportRows(const std::filesystem::path& file, const std::string& table, std::string* warnings)
{
    // Unquoted cells between unit separators, rows ended by record separators: no text of the
    // tests holds either.
    const CommandOutput o = RunCommand("mdb-export -H -Q -d '\x1f' -R '\x1e' -0 " + ShellQuoted(kMdbNull) +
                                       " -D '%Y-%m-%d %H:%M:%S' -T '%Y-%m-%d %H:%M:%S' -b hex " +
                                       ShellQuoted(file.string()) + " " + ShellQuoted(table));
    EXPECT_EQ(o.status, 0) << "mdb-export " << file << " " << table;
    if (warnings)
        *warnings = o.errors;
    else
        EXPECT_EQ(o.errors, "") << "mdb-export " << file << " " << table;
    MdbRows rows;
    // Each row ends with the separator, so the split leaves an empty piece after the last row,
    // which is dropped.
    for (const std::string& r : Split(o.text, '\x1e'))
        if (!r.empty())
            rows.push_back(Split(r, '\x1f'));
    return rows;
}
