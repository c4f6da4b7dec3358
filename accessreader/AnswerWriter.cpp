// The reader helper's answer as it is built and written out (AnswerWriter.h).
#include "accessreader/AnswerWriter.h"

#include "core/LittleEndian.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// 1 MiB, 1,048,576 bytes. Only EndRow compares against it, so one large row can take the buffer
// well past it.
constexpr std::size_t kFlushAt = std::size_t(1) << 20;

} // namespace

void AnswerWriter::Table(const std::string& name, const std::vector<ColumnHead>& columns)
{
    Header(AccessStream::kOk);
    String(name);
    Le(columns.size(), 4);
    for (const ColumnHead& c : columns) {
        String(c.name);
        U8(static_cast<std::uint8_t>(c.affinity));
    }
    // Set once the head is whole: from here Fail keeps what is built and adds to it, where before
    // it starts the answer over.
    headWritten_ = true;
    rowsEnd_ = out_.size();
}

void AnswerWriter::BeginRow()
{
    U8(AccessStream::kRow);
}

void AnswerWriter::Null()
{
    U8(AccessStream::kNull);
}

void AnswerWriter::Int64(std::int64_t v)
{
    U8(AccessStream::kInt64);
    // The cast keeps the two's complement bits, so -1 goes out as eight FF bytes.
    Le(static_cast<std::uint64_t>(v), 8);
}

void AnswerWriter::Double(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U8(AccessStream::kDouble);
    Le(bits, 8);
}

void AnswerWriter::Text(const std::string& utf8)
{
    U8(AccessStream::kText);
    String(utf8);
}

void AnswerWriter::Blob(const void* p, std::size_t n)
{
    U8(AccessStream::kBlob);
    String(p, n);
}

void AnswerWriter::EndRow()
{
    // Marked before the flush, which empties the buffer and sets the mark back to 0.
    rowsEnd_ = out_.size();
    if (out_.size() > kFlushAt)
        Flush();
}

void AnswerWriter::EndRows()
{
    // Unlike Fail and NoSuchTable, this returns to its caller.
    U8(AccessStream::kEndOfRows);
    Trailer();
}

void AnswerWriter::Fail(AccessStream::Reason reason, const std::string& detail)
{
    if (headWritten_) {
        // Cuts off a row left half built: with whole rows up to byte 500 and 530 bytes in the
        // buffer, the last 30 go. Right after a flush the mark is 0, and the failure follows the
        // rows already written.
        out_.resize(rowsEnd_);
        U8(AccessStream::kRowsFailed);
    } else {
        out_.clear();
        Header(AccessStream::kFailed);
    }
    U8(reason);
    String(detail);
    Trailer();
    End();
}

void AnswerWriter::NoSuchTable(const std::string& asked, const std::vector<std::string>& tables)
{
    // Appends without clearing, so it must come before Table.
    Header(AccessStream::kNoSuchTable);
    String(asked);
    Le(tables.size(), 4);
    for (const std::string& t : tables)
        String(t);
    Trailer();
    End();
}

void AnswerWriter::U8(std::uint8_t v)
{
    out_.push_back(static_cast<char>(v));
}

void AnswerWriter::Le(std::uint64_t v, int bytes)
{
    LittleEndian::Append(out_, v, bytes);
}

void AnswerWriter::String(const void* p, std::size_t n)
{
    // The length counts bytes, not characters; an empty string is its length alone.
    Le(n, 4);
    out_.append(static_cast<const char*>(p), n);
}

void AnswerWriter::Header(AccessStream::Status status)
{
    out_.append(AccessStream::kMagic, 4);
    U8(AccessStream::kVersion);
    U8(status);
}

void AnswerWriter::Trailer()
{
    out_.append(AccessStream::kTrailer, 4);
    Flush();
}

// The one place the answer is written. A descriptor that takes nothing ends the process: the
// program then sees no answer.
void AnswerWriter::Flush()
{
    for (std::size_t done = 0; done < out_.size();) {
        const ssize_t n = ::write(descriptor_, out_.data() + done, out_.size() - done);
        // A write may take only part of the bytes; the next pass goes on from done.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            std::_Exit(3);
        done += static_cast<std::size_t>(n);
    }
    out_.clear();
    rowsEnd_ = 0;
}

// As every ending of the helper: without exit handlers, which have nothing to save.
void AnswerWriter::End()
{
    std::_Exit(0);
}
