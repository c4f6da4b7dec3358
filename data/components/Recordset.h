// What a command hands out: a row set read to its end (Recordset; _RecordsetPtr as the program
// spells its pointer), positioned on its first row, the field collection of its current row and
// each field.
#pragma once

#include "data/Variant.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class Field {
public:
    Field(std::string name, Variant value) : name_(std::move(name)), value_(std::move(value)) {}
    const std::string& Name() const { return name_; }
    const Variant& Value() const { return value_; }

private:
    std::string name_;
    Variant value_;
};
using FieldPtr = std::shared_ptr<Field>;

class Fields {
public:
    explicit Fields(std::vector<FieldPtr> items) : items_(std::move(items)) {}
    // Test seam: how many fields a row has (the program reads its one field by position).
    int Count() const { return static_cast<int>(items_.size()); }
    // By position (an integer variant) or by name (a text variant); EOleException when there is
    // no such field.
    FieldPtr Item(const Variant& index) const;

private:
    std::vector<FieldPtr> items_;
};
using FieldsPtr = std::shared_ptr<Fields>;

// A row set produced synchronously by a command: all rows read, positioned on the first.
class Recordset {
public:
    Recordset(std::vector<std::string> names, std::vector<std::vector<Variant>> rows);
    // Test seam: the cursor past the first row and the row count, which the program never uses
    // (it reads the count's one row); the tests read every row of a result with them.
    bool Eof() const { return pos_ >= rows_.size(); }
    void MoveNext() { ++pos_; }
    std::size_t RecordCount() const { return rows_.size(); }
    // The current row's fields; EOleException at end of file.
    FieldsPtr Fields() const;

private:
    std::vector<std::string> names_;
    std::vector<std::vector<Variant>> rows_;
    std::size_t pos_ = 0;
};
// The program's own spelling of a row set's pointer.
using _RecordsetPtr = std::shared_ptr<Recordset>;
