// The page walk over one table of an Access file: data pages, moved and deleted rows, long-value
// chains, every offset checked against the file (TableReader.h).
#include "accessreader/TableReader.h"

#include "accessreader/ColumnTypes.h"
#include "accessreader/ValueEncoder.h"
#include "core/LittleEndian.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned kDeletedRow = 0x8000;
constexpr unsigned kMovedRow = 0x4000;
constexpr unsigned kOffsetMask = 0x1FFF;

// Types whose values have a size of their own, always stored in the fixed part (unless calculated).
bool AlwaysFixed(int type)
{
    return type != MDB_BOOL && type != MDB_NUMERIC && type != MDB_COMPLEX && ColumnTypes::FixedSize(type) != 0;
}

// Types whose fixed values take the length the definition declares: fixed-length text (SQL's
// CHAR(n)), fixed binary and the extended date's ASCII digits.
bool DeclaredSize(int type)
{
    return type == MDB_TEXT || type == MDB_BINARY || type == ColumnTypes::kExtendedDateTime;
}

// What some versions of Access write for fields they keep but cannot use.
bool UnusableFieldType(int type)
{
    return type == 0x46 || type == 0x47;
}

std::string TypeNumber(int type)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(type) & 0xFFu);
    return text;
}

RowLayout::Column LayoutOf(const MdbColumn& col)
{
    RowLayout::Column c;
    c.type = col.col_type;
    c.fixed = col.is_fixed != 0;
    c.number = static_cast<unsigned>(col.col_num);
    c.varIndex = col.var_col_num;
    c.fixedOffset = static_cast<unsigned>(col.fixed_offset);
    c.size = c.fixed && DeclaredSize(col.col_type) ? static_cast<unsigned>(std::max(col.col_size, 0))
                                                   : ColumnTypes::FixedSize(col.col_type);
    return c;
}

} // namespace

TableReader::TableReader(MdbHandle* mdb, MdbTableDef* table, std::string name, std::uint64_t fileSize,
                         AnswerWriter& out)
    : mdb_(mdb),
      table_(table),
      name_(std::move(name)),
      out_(out),
      pageSize_(static_cast<std::size_t>(mdb->fmt->pg_size)),
      rowCountAt_(mdb->fmt->row_count_offset),
      jet3_(IS_JET3(mdb)),
      page_(pageSize_),
      moved_(pageSize_),
      other_(pageSize_)
{
    fileSize_ = fileSize;
    filePages_ = (fileSize_ + pageSize_ - 1) / pageSize_;
    for (unsigned i = 0; i < table->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        columns_.push_back(col);
        layout_.push_back(LayoutOf(*col));
    }
    calculated_.assign(columns_.size(), false);
}

// The definition's bytes as the library read them: its first page, then the pages it goes on to,
// each after its 8-byte header.
bool TableReader::ReadDefinition(std::string& definition)
{
    std::uint32_t page = table_->entry->table_pg;
    for (int n = 0; page != 0; ++n) {
        if (n == 64 || !ReadPage(page, other_) || other_[0] != MDB_PAGE_TABLE)
            return false;
        const std::size_t from = n == 0 ? 0 : 8;
        definition.append(reinterpret_cast<const char*>(other_.data()) + from, pageSize_ - from);
        page = LittleEndian::Get32(other_.data() + 4);
    }
    return true;
}

// Checks the definition against itself before any row is read, and notes which columns are
// calculated (Access 2010 and later: extended flags 0xC0), which the library does not say.
void TableReader::CheckDefinition()
{
    const MdbFormatConstants& fmt = *mdb_->fmt;
    std::string definition;
    if (!ReadDefinition(definition))
        Damaged("the definition of table " + name_ + " cannot be read");
    // The columns the rows count, dropped ones included: before the live columns' count.
    const std::size_t allAt = fmt.tab_num_cols_offset - 4;
    const std::size_t blocks = fmt.tab_cols_start_offset + std::size_t(table_->num_real_idxs) * fmt.tab_ridx_entry_size;
    if (allAt + 2 > definition.size() ||
        blocks + std::size_t(columns_.size()) * fmt.tab_col_entry_size > definition.size())
        Damaged("the definition of table " + name_ + " cannot be read");
    const unsigned all = LittleEndian::Get16(definition, allAt);
    std::vector<bool> numberSeen(256, false), varSeen(256, false);
    for (std::size_t b = 0; b < columns_.size(); ++b) {
        const std::size_t at = blocks + b * fmt.tab_col_entry_size;
        const unsigned number = static_cast<unsigned char>(definition[at + fmt.col_num_offset]);
        const bool calculated =
            !jet3_ && (static_cast<unsigned char>(definition[at + fmt.col_flags_offset + 1]) & 0xC0) == 0xC0;
        // The library sorts its columns by number: the block's column is the one with its number.
        std::string name;
        for (std::size_t i = 0; i < columns_.size(); ++i)
            if (layout_[i].number == number) {
                calculated_[i] = calculated;
                name = columns_[i]->name;
            }
        if (number >= all || numberSeen[number])
            Damaged("its column " + name + " has a number out of range or another column's");
        numberSeen[number] = true;
    }
    std::vector<std::size_t> fixed;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const RowLayout::Column& c = layout_[i];
        const std::string column = "its column " + std::string(columns_[i]->name);
        if (!c.fixed && AlwaysFixed(c.type) && !calculated_[i])
            Damaged(column + " is of a kind always stored in the fixed part, yet not there");
        if (c.fixed && c.type != MDB_BOOL) {
            if (c.size == 0 || calculated_[i])
                Damaged(column + " is of a kind never stored in the fixed part");
            fixed.push_back(i);
        } else if (!c.fixed && (c.type != MDB_BOOL || calculated_[i])) {
            if (c.varIndex >= varSeen.size() || varSeen[c.varIndex])
                Damaged(column + " shares its place in the rows' variable part with another");
            varSeen[c.varIndex] = true;
        }
    }
    std::sort(fixed.begin(), fixed.end(),
              [&](std::size_t a, std::size_t b) { return layout_[a].fixedOffset < layout_[b].fixedOffset; });
    for (std::size_t k = 1; k < fixed.size(); ++k) {
        const RowLayout::Column& before = layout_[fixed[k - 1]];
        if (before.fixedOffset + before.size > layout_[fixed[k]].fixedOffset)
            Damaged("its column " + std::string(columns_[fixed[k]]->name) + " lies on the bytes of column " +
                    columns_[fixed[k - 1]]->name);
    }
}

// The memo column a hidden version-history column belongs to: the one whose properties say it is
// append-only, else the table's only memo column; else the candidates' names, or "".
std::string TableReader::AppendOnlyMemo() const
{
    std::vector<std::string> memos, appendOnly;
    for (const MdbColumn* col : columns_)
        if (col->col_type == MDB_MEMO) {
            memos.push_back(col->name);
            const char* value = mdb_col_get_prop(col, "AppendOnly");
            if (value && std::strcmp(value, "yes") == 0)
                appendOnly.push_back(col->name);
        }
    if (appendOnly.size() == 1)
        return appendOnly[0];
    if (memos.size() == 1)
        return memos[0];
    std::string names;
    for (const std::string& m : appendOnly.empty() ? memos : appendOnly)
        names += (names.empty() ? "" : " or ") + m;
    return names;
}

void TableReader::CheckColumns()
{
    for (const MdbColumn* col : columns_) {
        const int type = col->col_type;
        if (col->name[0] && UnusableFieldType(type))
            out_.Fail(AccessStream::kUnsupportedColumn,
                      "column " + std::string(col->name) + " of table " + name_ +
                          " is of a kind this program does not read (type " + TypeNumber(type) + ")");
        if (!col->name[0] || !ColumnTypes::IsAccessType(type))
            Damaged("a column of table " + name_ + " is of no type Access has (" + std::to_string(type) + ")");
        if (type == MDB_COMPLEX && std::strncmp(col->name, "VersionHistory_", 15) == 0) {
            const std::string memo = AppendOnlyMemo();
            out_.Fail(AccessStream::kUnsupportedColumn,
                      (memo.empty() ? "a memo column" : "column " + memo) + " of table " + name_ +
                          " keeps the history of its changes (an append-only memo), which this program does not read");
        }
        if (type == MDB_COMPLEX)
            out_.Fail(AccessStream::kUnsupportedColumn,
                      std::string("column ") + col->name + " of table " + name_ +
                          " holds attachments or a list of several values, which this program does not read");
    }
    CheckDefinition();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const int type = columns_[i]->col_type;
        if (calculated_[i] && type != MDB_TEXT && type != MDB_MEMO && type != MDB_BOOL && !AlwaysFixed(type))
            out_.Fail(AccessStream::kUnsupportedColumn,
                      std::string("column ") + columns_[i]->name + " of table " + name_ +
                          " holds calculated results of a kind this program does not read");
    }
}

void TableReader::Rows()
{
    delivered_ = 0;
    mdb_rewind_table(table_);
    table_->cur_pg_num = 1;
    while (mdb_read_next_dpg(table_))
        PageRows();
    // A page or row the library could not read and skipped shows here. An improperly closed
    // file may count no rows at all, and Access can leave a count behind the rows its pages hold:
    // then the rows found stand. Fewer rows than counted were lost.
    if (delivered_ < table_->num_rows)
        Damaged("table " + name_ + " has " + std::to_string(table_->num_rows) + " rows, of which " +
                std::to_string(delivered_) + " can be read");
}

// The rows of the data page the library has just read.
void TableReader::PageRows()
{
    std::memcpy(page_.data(), mdb_->pg_buf, pageSize_);
    const unsigned rows = LittleEndian::Get16(page_.data() + rowCountAt_);
    if (rowCountAt_ + 2 + 2 * std::size_t(rows) > pageSize_)
        Damaged("a data page of table " + name_ + " lists more rows than it can hold");
    for (unsigned r = 0; r < rows; ++r) {
        std::size_t start = 0, end = 0;
        unsigned flags = 0;
        const bool inside = RowBounds(page_.data(), r, start, end, flags);
        // A deleted row is skipped whatever its place says: Access takes the space of a deleted row
        // back and leaves its entry, with both flags, where the row before it starts. A row moved
        // elsewhere is read where its pointer leads.
        if (flags & kDeletedRow)
            continue;
        if (!inside)
            Damaged("a row of table " + name_ + " lies outside its page");
        const unsigned char* row = page_.data() + start;
        std::size_t length = end - start;
        for (int hops = 0; flags & kMovedRow; ++hops) {
            if (length < 4 || hops == 4)
                Damaged("a moved row of table " + name_ + " cannot be followed");
            const std::uint32_t target = LittleEndian::Get32(row) >> 8;
            const unsigned targetRow = row[0];
            if (!ReadPage(target, moved_) || moved_[0] != MDB_PAGE_DATA ||
                LittleEndian::Get32(moved_.data() + 4) != table_->entry->table_pg ||
                !RowBounds(moved_.data(), targetRow, start, end, flags))
                Damaged("a moved row of table " + name_ + " is not where its pointer leads");
            row = moved_.data() + start;
            length = end - start;
        }
        Row(row, length);
        out_.EndRow();
        ++delivered_;
    }
}

void TableReader::Damaged(const std::string& what) const
{
    out_.Fail(AccessStream::kDamaged, what);
}

// A page beside the one being scanned.
bool TableReader::ReadPage(std::uint32_t number, std::vector<unsigned char>& into)
{
    if (number == 0 || number >= filePages_ || mdb_read_alt_pg(mdb_, number) != static_cast<ssize_t>(pageSize_))
        return false;
    std::memcpy(into.data(), mdb_->alt_pg_buf, pageSize_);
    return true;
}

// Where a page's row lies: from its offset to the previous row's offset (the page's end for
// the first row), after the row offsets.
bool TableReader::RowBounds(const unsigned char* page, unsigned row, std::size_t& start, std::size_t& end,
                            unsigned& flags) const
{
    const unsigned rows = LittleEndian::Get16(page + rowCountAt_);
    const std::size_t directoryEnd = rowCountAt_ + 2 + 2 * std::size_t(rows);
    if (row >= rows || directoryEnd > pageSize_)
        return false;
    const unsigned entry = LittleEndian::Get16(page + rowCountAt_ + 2 + 2 * row);
    flags = entry & ~kOffsetMask;
    start = entry & kOffsetMask;
    end = row == 0 ? pageSize_ : LittleEndian::Get16(page + rowCountAt_ + 2 * row) & kOffsetMask;
    return start >= directoryEnd && start < end && end <= pageSize_;
}

// One row's values, in the definition's column order.
void TableReader::Row(const unsigned char* row, std::size_t length)
{
    std::string why;
    if (!RowLayout::CrackRow(jet3_, row, length, table_->num_var_cols > 0, layout_, fields_, why))
        Damaged("a row of table " + name_ + " cannot be read: " + why);
    out_.BeginRow();
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (calculated_[i])
            CalculatedValue(*columns_[i], fields_[i], row);
        else
            Value(*columns_[i], fields_[i], row);
}

// A calculated column's stored result, unwrapped and read by the result's type.
void TableReader::CalculatedValue(const MdbColumn& col, const RowLayout::Field& f, const unsigned char* row)
{
    if (!f.present || !f.notNull) {
        out_.Null();
        return;
    }
    std::string stored = col.col_type == MDB_MEMO ? LongValue(col, row + f.start, f.size)
                                                  : std::string(reinterpret_cast<const char*>(row + f.start), f.size);
    std::size_t start = 0, length = 0;
    std::string why;
    const auto* p = reinterpret_cast<const unsigned char*>(stored.data());
    if (!RowLayout::CalculatedResult(p, stored.size(), start, length, why))
        Damaged(std::string("a value of column ") + col.name + " of table " + name_ + " cannot be read: " + why);
    p += start;
    switch (col.col_type) {
    case MDB_BOOL:
        if (length < 1)
            Damaged(std::string("a value of column ") + col.name + " of table " + name_ + " is cut short");
        out_.Int64(p[0] ? -1 : 0);
        return;
    case MDB_TEXT:
    case MDB_MEMO:
        out_.Text(Utf8(col, p, length));
        return;
    default:
        StoredValue(col, p, length);
        return;
    }
}

void TableReader::Value(const MdbColumn& col, const RowLayout::Field& f, const unsigned char* row)
{
    const int type = col.col_type;
    if (type == MDB_BOOL) { // held in the null mask alone: set is Yes; a row older than the column: No
        out_.Int64(f.notNull ? -1 : 0);
        return;
    }
    if (!f.present || !f.notNull) {
        out_.Null();
        return;
    }
    const unsigned char* p = row + f.start;
    switch (type) {
    case MDB_BINARY:
        out_.Blob(p, f.size);
        return;
    case MDB_OLE:
        out_.Blob(LongValue(col, p, f.size));
        return;
    case MDB_MEMO: {
        const std::string value = LongValue(col, p, f.size);
        out_.Text(Utf8(col, reinterpret_cast<const unsigned char*>(value.data()), value.size()));
        return;
    }
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case ColumnTypes::kBigInt:
    case MDB_MONEY:
    case MDB_NUMERIC:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_DATETIME:
    case MDB_REPID:
        StoredValue(col, p, f.size);
        return;
    case ColumnTypes::kExtendedDateTime: {
        std::string text;
        if (!RowLayout::ExtendedDateText(p, f.size, text))
            Damaged(std::string("a value of column ") + col.name + " of table " + name_ + " is not a date and time");
        out_.Text(text);
        return;
    }
    case MDB_TEXT:
    default:
        out_.Text(Utf8(col, p, f.size));
        return;
    }
}

// A value held in the row's own bytes.
void TableReader::StoredValue(const MdbColumn& col, const unsigned char* p, std::size_t size)
{
    // The library's col_prec holds the definition's scale byte (and col_scale the precision).
    switch (EncodeStoredValue(out_, col.col_type, static_cast<unsigned>(col.col_prec), p, size)) {
    case ValueFault::None:
        return;
    case ValueFault::CutShort:
        Damaged(std::string("a value of column ") + col.name + " of table " + name_ + " is cut short");
    case ValueFault::ScaleOutOfRange:
        Damaged(std::string("column ") + col.name + " of table " + name_ + " has a scale out of range");
    }
}

// Text as the file stores it (UTF-16, compressed or not, or the file's code page) in UTF-8, by our
// own conversion: the library's treats UTF-16 as UCS-2 and turns what it cannot convert into '?'.
std::string TableReader::Utf8(const MdbColumn& col, const unsigned char* p, std::size_t size) const
{
    if (size == 0)
        return {};
    if (!jet3_)
        return RowLayout::Utf16Text(p, size);
    std::string text;
    if (!RowLayout::CodePageText(mdb_->iconv_in, p, size, text))
        Damaged(std::string("a text of column ") + col.name + " of table " + name_ + " cannot be converted");
    return text;
}

// A memo's or OLE object's whole bytes: in the row, in a row of a long-value page of its own,
// or chained over such rows.
std::string TableReader::LongValue(const MdbColumn& col, const unsigned char* field, std::size_t size)
{
    const std::string where = std::string("a long value of column ") + col.name + " of table " + name_;
    RowLayout::LongValue v;
    std::string why;
    if (!RowLayout::ParseLongValue(field, size, v, why))
        Damaged(where + " cannot be read: " + why);
    if (v.kind == RowLayout::LongValue::Inline)
        return std::string(reinterpret_cast<const char*>(field + 12), v.length);
    if (v.length > fileSize_)
        Damaged(where + " declares more bytes than the file holds");
    if (v.kind == RowLayout::LongValue::Chained)
        return ChainedValue(where, v.pageRow, v.length);
    std::size_t start = 0, end = 0;
    if (!LongValueRow(v.pageRow, start, end) || end - start < v.length)
        Damaged(where + " is not where its header says");
    return std::string(reinterpret_cast<const char*>(other_.data() + start), v.length);
}

// A long value chained over long-value rows, each starting with the pointer to the next. The chain
// is bounded by the length its header declares and by the file's pages, so a chain that loops ends
// at once.
std::string TableReader::ChainedValue(const std::string& where, std::uint32_t first, std::uint32_t length)
{
    std::string value;
    value.reserve(length);
    std::size_t start = 0, end = 0;
    std::uint32_t next = first;
    for (std::uint64_t visited = 0; next != 0; ++visited) {
        if (visited >= filePages_)
            Damaged(where + " loops");
        if (!LongValueRow(next, start, end) || end - start < 4)
            Damaged(where + " is not where its chain says");
        next = LittleEndian::Get32(other_.data() + start);
        const std::size_t chunk = end - start - 4;
        if (chunk > length - value.size())
            Damaged(where + " is longer than its header says");
        value.append(reinterpret_cast<const char*>(other_.data() + start + 4), chunk);
    }
    if (value.size() != length)
        Damaged(where + " is shorter than its header says");
    return value;
}

bool TableReader::LongValueRow(std::uint32_t pageRow, std::size_t& start, std::size_t& end)
{
    unsigned flags = 0;
    return ReadPage(pageRow >> 8, other_) && other_[0] == MDB_PAGE_DATA &&
        std::memcmp(other_.data() + 4, "LVAL", 4) == 0 && RowBounds(other_.data(), pageRow & 0xFF, start, end, flags);
}
