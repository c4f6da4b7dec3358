// The reader helper's answer (data/access/AnswerFormat.h), written as it is built: the table's
// head, its rows value by value, and the end; or, instead of them, a failure or the file's tables.
// The writer owns the buffer and the descriptor the answer goes to. Whole rows are written out
// once the buffer passes a megabyte; a failure after the head ends the rows already whole, never
// inside a row. Every ending of the answer ends the helper's process.
#pragma once

#include "data/access/AnswerFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class AnswerWriter {
public:
    struct ColumnHead {
        std::string name;
        char affinity; // 'I' integer, 'R' real, 'T' text, 'B' blob
    };

    explicit AnswerWriter(int descriptor) : descriptor_(descriptor) {}
    AnswerWriter(const AnswerWriter&) = delete;
    AnswerWriter& operator=(const AnswerWriter&) = delete;

    // Where the answer goes from now on (the private descriptor the seal leaves open).
    void UseDescriptor(int descriptor) { descriptor_ = descriptor; }

    // The table's name and columns; its rows follow.
    void Table(const std::string& name, const std::vector<ColumnHead>& columns);
    void BeginRow();
    void Null();
    void Int64(std::int64_t v);
    void Double(double v);
    void Text(const std::string& utf8);
    void Blob(const void* p, std::size_t n);
    void Blob(const std::string& bytes) { Blob(bytes.data(), bytes.size()); }
    // The row's values are all written.
    void EndRow();
    // The rows are all: writes the end of the answer.
    void EndRows();

    // The answer that the reading failed (after the rows already whole, if the head is written),
    // then the process's end.
    [[noreturn]] void Fail(AccessStream::Reason reason, const std::string& detail);
    // The answer that the file has no table of the name asked, with the tables it has, then the
    // process's end.
    [[noreturn]] void NoSuchTable(const std::string& asked, const std::vector<std::string>& tables);

private:
    void U8(std::uint8_t v);
    void Le(std::uint64_t v, int bytes);
    void String(const void* p, std::size_t n);
    void String(const std::string& s) { String(s.data(), s.size()); }
    void Header(AccessStream::Status status);
    void Trailer();
    void Flush();
    [[noreturn]] static void End();

    std::string out_;
    int descriptor_;
    bool headWritten_ = false;
    std::size_t rowsEnd_ = 0; // after the head: the end of the last whole row in out_
};
