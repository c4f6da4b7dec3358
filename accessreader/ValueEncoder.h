// The values an Access row stores in its own bytes, put into the reader helper's answer as the
// program shows them: integers stay integers, Single and Double are doubles, currency and decimals
// are exact decimal text, dates ISO 8601 text, replication ids their braced text.
#pragma once

#include "accessreader/AnswerWriter.h"

#include <cstddef>

// What kept a stored value from the answer.
enum class ValueFault {
    None,
    CutShort,        // fewer bytes than the type takes
    ScaleOutOfRange, // a decimal's scale over 28
};

// Writes the value of a column of type `type` (the library's MDB_* code: Byte, Integer, Long,
// Large Number, Currency, Decimal, Single, Double, Date/Time or Replication ID) from the `size`
// bytes at p. `scale` is a decimal's digits after the point. A date outside the years 100 to 9999
// is NULL. Writes nothing when it returns a fault.
ValueFault EncodeStoredValue(AnswerWriter& out, int type, unsigned scale, const unsigned char* p, std::size_t size);
