// The check of a database file before the engine opens it: that it exists, is a regular file, is
// not empty, can be read and begins as an SQLite 3 database or a Microsoft Access database (Jet 3,
// Jet 4 or ACE, not encrypted, without a database password) does; otherwise a message that says
// what the file is instead (an Access file of another version, an encrypted one or one protected
// by a password, one larger than Access files can be, a text file, a truncated database, an
// unknown binary format).
#pragma once

#include <string>

enum class DatabaseFileKind { SQLite, Access };

// What kind of database path holds; DataError naming what was found when it is neither a
// readable, non-empty SQLite database file nor an Access file this program reads.
DatabaseFileKind CheckDatabaseFile(const std::string& path);
