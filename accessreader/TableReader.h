// One table of an Access file read from its data pages into the reader helper's answer: every row
// the pages list, in their order, rows Access moved to another page read there, deleted rows
// skipped, memos and OLE values read whole from their long-value pages; all of it checked against
// the file. What does not fit is the answer that the file is damaged.
#pragma once

#include "accessreader/AnswerWriter.h"
#include "accessreader/RowLayout.h"

#include <glib.h> // before mdbtools.h, which uses glib's types without including them in C++

#include <mdbtools.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TableReader {
public:
    // table: read by the library with its columns; name: as the file spells it.
    // fileSize: the file's length in bytes, which bounds page numbers and long values.
    TableReader(MdbHandle* mdb, MdbTableDef* table, std::string name, std::uint64_t fileSize, AnswerWriter& out);

    // Refuses, naming it, a column whose values this reader cannot give as they are; a column of
    // a type Access does not have, or without a name, is damage, as is a definition that does not
    // agree with itself (column numbers out of range or repeated, fixed columns on each other's
    // bytes, a type always fixed not fixed, variable places shared).
    void CheckColumns();
    // Writes every row; the rows must be as many as the definition counts.
    void Rows();

private:
    [[noreturn]] void Damaged(const std::string& what) const;
    std::string AppendOnlyMemo() const;
    bool ReadDefinition(std::string& definition);
    void CheckDefinition();
    void CalculatedValue(const MdbColumn& col, const RowLayout::Field& f, const unsigned char* row);
    bool ReadPage(std::uint32_t number, std::vector<unsigned char>& into);
    bool RowBounds(const unsigned char* page, unsigned row, std::size_t& start, std::size_t& end,
                   unsigned& flags) const;
    void PageRows();
    void Row(const unsigned char* row, std::size_t length);
    void Value(const MdbColumn& col, const RowLayout::Field& f, const unsigned char* row);
    void StoredValue(const MdbColumn& col, const unsigned char* p, std::size_t size);
    std::string Utf8(const MdbColumn& col, const unsigned char* p, std::size_t size) const;
    std::string LongValue(const MdbColumn& col, const unsigned char* field, std::size_t size);
    std::string ChainedValue(const std::string& where, std::uint32_t first, std::uint32_t length);
    bool LongValueRow(std::uint32_t pageRow, std::size_t& start, std::size_t& end);

    MdbHandle* mdb_;
    MdbTableDef* table_;
    std::string name_;
    AnswerWriter& out_;
    std::size_t pageSize_;
    std::size_t rowCountAt_;
    bool jet3_;
    std::uint64_t fileSize_ = 0;
    std::uint64_t filePages_ = 0;
    std::uint64_t delivered_ = 0;
    std::vector<unsigned char> page_;  // the data page being scanned
    std::vector<unsigned char> moved_; // the page a moved row lies on
    std::vector<unsigned char> other_; // a long value's page
    std::vector<MdbColumn*> columns_;
    std::vector<RowLayout::Column> layout_;
    std::vector<RowLayout::Field> fields_;
    std::vector<bool> calculated_; // by column: a calculated column (its values wrapped)
};
