// The answer the Access reader helper writes and the program decodes: its markers, version,
// statuses, reasons, row markers and value tags. Depends on nothing, so that the helper, which
// sees nothing of the data layer, and data/access/AccessStream.h share one definition.
//
//   "GLAR" u8 version(3) u8 status
//   status 0 (the table):    string name  u32 columns  columns x (string name, u8 affinity 'I' 'R' 'T' 'B')
//                            rows: u8 1  columns x value ... ; then u8 0, or u8 2 u8 reason string
//                            detail when the reading failed after these rows (the answer is then
//                            that failure)
//   status 1 (failed):       u8 reason  string detail
//   status 2 (no such table): string name asked  u32 count  count x string (the file's tables)
//   "GLAE"
//   string: u32 length, UTF-8 bytes; value: u8 tag (0 null, 1 int64, 2 double, 3 text, 4 blob) and
//   its bytes (8, 8, string, string)
#pragma once

#include <cstdint>

namespace AccessStream {

inline constexpr char kMagic[4] = {'G', 'L', 'A', 'R'};
inline constexpr char kTrailer[4] = {'G', 'L', 'A', 'E'};
inline constexpr std::uint8_t kVersion = 3;

enum Status : std::uint8_t { kOk = 0, kFailed = 1, kNoSuchTable = 2 };
enum Reason : std::uint8_t {
    kDamaged = 1,
    kUnsupportedVersion = 2,
    kEncrypted = 3,
    kUsage = 5,
    kUnsupportedColumn = 6, // a column whose values the reader cannot give as they are
};
// The helper's exit status when it ran out of memory (in the library or in its own code): it then
// ends at once, without an answer, before an abort that its seal would turn into another signal.
inline constexpr int kOutOfMemoryExit = 5;
// After a row: another row follows, the rows are all, or the reading failed after them.
enum RowMarker : std::uint8_t { kEndOfRows = 0, kRow = 1, kRowsFailed = 2 };
enum Tag : std::uint8_t { kNull = 0, kInt64 = 1, kDouble = 2, kText = 3, kBlob = 4 };

} // namespace AccessStream
