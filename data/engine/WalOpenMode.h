// How a database file is opened so that nothing is created beside it. A file in write-ahead-log
// mode is read by the engine with two files beside it, "<file>-wal" (changes not yet written into
// the file) and "<file>-shm" (their index); a connection that only reads may use them but cannot
// remove them, so it must never be the one that creates them:
// - no "-wal" beside the file: every committed change is in the file itself, and it is opened as
//   immutable, which reads the file alone and creates nothing;
// - "-wal" and "-shm" both there: another program has the file open (or ended without closing
//   it); the engine reads the committed changes through them and creates nothing;
// - "-wal" holding changes with no "-shm": reading them would create "-shm", so the file is
//   refused with a message that says why and what to do. An "-wal" too short to hold a change
//   counts as none.
// "Beside the file" is beside the file a symbolic link leads to, where the engine puts them.
#pragma once

#include <string>

enum class WalOpenMode {
    Plain,     // opened as any file: not in write-ahead-log mode, or its side files are in use
    Immutable, // every committed change is in the file: read it alone
};

// Whether the file's header says write-ahead-log mode (both format version bytes are 2).
// DataError when the file cannot be read.
bool HeaderSaysWal(const std::string& path);

// How to open the file at path; walHeader is what HeaderSaysWal said. DataError when the
// file cannot be read without creating a file beside it.
WalOpenMode ChooseWalOpenMode(const std::string& path, bool walHeader);

// The name to hand the engine for path in that mode (a URI for Immutable).
std::string EngineFileName(const std::string& path, WalOpenMode mode);
