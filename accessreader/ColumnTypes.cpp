// The Access column types' tables (ColumnTypes.h says what each gives).
#include "accessreader/ColumnTypes.h"

#include <glib.h> // before mdbtools.h, which uses glib's types without including them in C++

#include <mdbtools.h>

namespace ColumnTypes {

bool IsAccessType(int type)
{
    return type >= MDB_BOOL && type <= kExtendedDateTime && type != 0x0D && type != 0x0E && type != 0x11;
}

char Affinity(int type)
{
    switch (type) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case kBigInt:
        return 'I';
    case MDB_FLOAT:
    case MDB_DOUBLE:
        return 'R';
    case MDB_BINARY:
    case MDB_OLE:
        return 'B';
    default: // text, memo, currency, decimal, date, replication id
        return 'T';
    }
}

unsigned FixedSize(int type)
{
    switch (type) {
    case MDB_BOOL:
        return 0;
    case MDB_BYTE:
        return 1;
    case MDB_INT:
        return 2;
    case MDB_LONGINT:
    case MDB_FLOAT:
    case MDB_COMPLEX:
        return 4;
    case MDB_MONEY:
    case MDB_DOUBLE:
    case MDB_DATETIME:
    case kBigInt:
        return 8;
    case MDB_REPID:
        return 16;
    case MDB_NUMERIC:
        return 17;
    default:
        return 0;
    }
}

} // namespace ColumnTypes
