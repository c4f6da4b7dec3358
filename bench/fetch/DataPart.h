// The fetch benchmark's data part, run in a child process over FOLDER/db1.mdb: the connect (the
// connection opened and the count prepared, as the program's connection does), the engine floor (the
// row query stepped to its end on a connection opened as the fetch opens its own, every column
// read, nothing stored) and the asynchronous fetch into the client-side store, from the open to the
// completion notification; with the store's bytes and the process's peak resident memory. Prints
// its figures as key=value lines.
#pragma once

#include <string>

// which: "data" for both, "floor" or "fetch" for one of them alone (to profile it).
int DataPart(const std::string& which, const std::string& folder);
