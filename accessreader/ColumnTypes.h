// The reader helper's tables of Access column types, by the library's MDB_* codes: which types
// Access has, what each becomes in the answer, and the bytes a fixed one takes in a row.
#pragma once

namespace ColumnTypes {

// Types newer than the library's names for them: Large Number (64-bit) and the extended date and
// time of Access 2019 and later.
inline constexpr int kBigInt = 0x13;
inline constexpr int kExtendedDateTime = 0x14;

// A type some version of Access stores; any other code in a definition is damage.
bool IsAccessType(int type);
// The answer's column affinity: 'I' integer, 'R' real, 'B' blob, 'T' text.
char Affinity(int type);
// The bytes a fixed column of the type takes in a row; 0 for Yes/No (held in the null mask) and
// for types never stored in the fixed part.
unsigned FixedSize(int type);

} // namespace ColumnTypes
