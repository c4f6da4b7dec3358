// mid(text, start[, length]), the substring function that the row query calls, for SQLite.
// Positions count characters (code points), not bytes; a number is cut as its text; a Null
// argument gives Null; a start below 1 or a negative length is an error that names the value.
#pragma once

struct sqlite3;

// Registers mid on the connection; SQLite's result code.
int RegisterMidFunction(sqlite3* db);
