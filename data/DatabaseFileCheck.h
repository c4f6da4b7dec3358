// The check of a database file before the engine opens it: that it exists, is a regular file, is
// not empty, can be read and begins as an SQLite 3 database does; otherwise a message that says
// what the file is instead (a Microsoft Access database, a text file, a truncated database, an
// unknown binary format).
#pragma once

#include <string>

// EOleException naming what was found when path is not a readable, non-empty SQLite database file.
void CheckDatabaseFile(const std::string& path);
