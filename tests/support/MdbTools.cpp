// Running mdbtools' programs from the tests.
#include "tests/support/MdbTools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

const std::string kMdbNull = "<NULL>";

CommandOutput RunCommand(const std::string& commandLine)
{
    CommandOutput o;
    FILE* p = ::popen((commandLine + " 2>/dev/null").c_str(), "r");
    if (!p)
        return o;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        o.text.append(buffer, n);
    const int status = ::pclose(p);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

std::string ShellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

namespace {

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

MdbRows MdbExportRows(const std::filesystem::path& file, const std::string& table)
{
    // Unquoted cells between unit separators, rows ended by record separators: no text of the
    // tests holds either.
    const CommandOutput o = RunCommand("mdb-export -H -Q -d '\x1f' -R '\x1e' -0 " + ShellQuoted(kMdbNull) +
                                       " -D '%Y-%m-%d %H:%M:%S' -T '%Y-%m-%d %H:%M:%S' -b hex " +
                                       ShellQuoted(file.string()) + " " + ShellQuoted(table));
    EXPECT_EQ(o.status, 0) << "mdb-export " << file << " " << table;
    MdbRows rows;
    for (const std::string& r : Split(o.text, '\x1e'))
        if (!r.empty())
            rows.push_back(Split(r, '\x1f'));
    return rows;
}
