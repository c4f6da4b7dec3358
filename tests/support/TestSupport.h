// What every test suite shares, with no Qt and no data components: a temporary folder that a test
// works in, sample databases and SQL run on them, a file's bytes, the message of a thrown
// exception, and the program's own texts.
#pragma once

#include "tools/ProgramTexts.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, made the current directory for the test's
// duration and removed afterwards (with whatever permissions the test took from it).
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& Path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
    fs::path previous_;
};

// A sample database at path (usually FOLDER/db1.mdb) with a table of `rows` generated rows,
// nullEmployees of them with a NULL EmployeeID; replaces a file already there.
void WriteSample(const fs::path& path, std::int64_t rows, std::int64_t nullEmployees = 0);
// Runs SQL on a read-write connection to path (creating the file); std::runtime_error on failure.
void RunSql(const fs::path& path, const std::string& sql);
// The file's bytes, for before-and-after comparisons.
std::string FileBytes(const fs::path& path);
std::uint64_t Checksum(const std::string& bytes);

// The message of the Exception (EOleException, EReadError, ...) or the data layer's DataError that
// fn throws; fails the test and returns "" when it throws nothing.
std::string MessageOf(const std::function<void()>& fn);

// The row query's command text as the program must run it, written out: the lines of the main
// window's query, each followed by CR LF.
inline constexpr const char* kRowQueryCommandText =
    "select *, mid(A.TerritoryID,1,1), mid(A.TerritoryID,1,2), mid(A.TerritoryID,1,3),\r\n"
    "          mid(A.TerritoryID,1,4), mid(A.TerritoryID,1,5), mid(A.TerritoryID,2,1),\r\n"
    "          mid(A.TerritoryID,2,2), mid(A.TerritoryID,2,3), mid(A.TerritoryID,2,4),\r\n"
    "          mid(A.TerritoryID,2,5), mid(A.TerritoryID,3,1), mid(A.TerritoryID,3,2),\r\n"
    "          mid(A.TerritoryID,3,3), mid(A.TerritoryID,3,4), mid(A.TerritoryID,3,5),\r\n"
    "          mid(A.TerritoryID,4,1), mid(A.TerritoryID,4,2), mid(A.TerritoryID,4,3),\r\n"
    "          mid(A.TerritoryID,4,4), mid(A.TerritoryID,4,5), mid(A.TerritoryID,5,1),\r\n"
    "          mid(A.TerritoryID,5,2), mid(A.TerritoryID,5,3), mid(A.TerritoryID,5,4),\r\n"
    "          mid(A.TerritoryID,5,5)\r\n"
    "from employeeterritories A, employeeterritories b, employeeterritories C\r\n";
