// The stored values' encoding into the reader helper's answer (ValueEncoder.h).
#include "accessreader/ValueEncoder.h"

#include "accessreader/ColumnTypes.h"
#include "accessreader/RowLayout.h"
#include "core/LittleEndian.h"

#include <glib.h> // before mdbtools.h, which uses glib's types without including them in C++

#include <mdbtools.h>

#include <cstring>
#include <string>

namespace {

// The bytes a value of the type needs.
std::size_t Needs(int type)
{
    // These widths are the minimum EncodeStoredValue checks before it touches p. They also give it
    // the byte count for reading the integer types, so a changed width changes the number read as
    // well as the check.
    switch (type) {
    case MDB_BYTE:
        return 1;
    case MDB_INT:
        return 2;
    case MDB_LONGINT:
    case MDB_FLOAT:
        return 4;
    case MDB_REPID:
        return 16;
    case MDB_NUMERIC:
        return 17;
    default: // Large Number, Currency, Double, Date/Time
        return 8;
    }
}

ValueFault Date(AnswerWriter& out, const unsigned char* p)
{
    double v;
    // Copied rather than read through a cast pointer, since a value inside a row need not be
    // aligned for a double.
    std::memcpy(&v, p, 8);
    std::string text;
    if (RowLayout::DateText(v, text))
        out.Text(text);
    else
        out.Null();
    return ValueFault::None;
}

} // namespace

ValueFault EncodeStoredValue(AnswerWriter& out, int type, unsigned scale, const unsigned char* p, std::size_t size)
{
    // Checked before anything is written, so a fault leaves the answer as it was. Bytes beyond the
    // needed width are ignored: an MDB_LONGINT with 3 bytes is cut short, one with 6 uses the
    // first 4.
    if (size < Needs(type))
        return ValueFault::CutShort;
    switch (type) {
    case MDB_BYTE:
        out.Int64(p[0]);
        break;
    case MDB_INT:
    case MDB_LONGINT:
    case ColumnTypes::kBigInt:
        out.Int64(LittleEndian::GetSigned(p, static_cast<int>(Needs(type))));
        break;
    case MDB_MONEY:
        out.Text(RowLayout::CurrencyText(LittleEndian::GetSigned(p, 8)));
        break;
    case MDB_NUMERIC: {
        std::string text;
        // The text is built completely before the writer sees it, so a refused scale adds nothing
        // to the answer.
        if (!RowLayout::DecimalText(p, scale, text))
            return ValueFault::ScaleOutOfRange;
        out.Text(text);
        break;
    }
    case MDB_FLOAT: {
        float v;
        std::memcpy(&v, p, 4);
        // Widening is exact but shows the Single's rounding: a stored 0.1 goes out as about
        // 0.100000001.
        out.Double(v);
        break;
    }
    case MDB_DOUBLE: {
        double v;
        std::memcpy(&v, p, 8);
        out.Double(v);
        break;
    }
    case MDB_DATETIME:
        return Date(out, p);
    default: // MDB_REPID
        out.Text(RowLayout::GuidText(p));
        break;
    }
    return ValueFault::None;
}
