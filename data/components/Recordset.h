// What a command hands out: a row set read to its end (_Recordset), positioned on its first row,
// the field collection of its current row and each field; and the error object that a fetch that
// ended in error hands its completion handler.
#pragma once

#include "core/Apartment.h"
#include "data/Variant.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The error object of a fetch that ended in error.
struct Error {
    std::string Description;
    HRESULT Number = E_UNEXPECTED;
};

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
    int Count() const { return static_cast<int>(items_.size()); }
    // By position (an integer variant) or by name (a text variant); EOleException when there is
    // no such field.
    FieldPtr Item(const Variant& index) const;

private:
    std::vector<FieldPtr> items_;
};
using FieldsPtr = std::shared_ptr<Fields>;

// A row set produced synchronously by a command: all rows read, positioned on the first.
class _Recordset {
public:
    _Recordset(std::vector<std::string> names, std::vector<std::vector<Variant>> rows);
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
using _RecordsetPtr = std::shared_ptr<_Recordset>;
