// Places in, and damaged copies of, the Access files our writer made (AccessSurgery.h).
#include "tests/support/AccessSurgery.h"

#include "core/LittleEndian.h"

namespace {

// Turns page and row numbers into byte positions in an Access file held as a string, and makes
// altered copies of such a string. The positions build on one another: a page's start gives the
// place of a row's entry, the entry read from the image gives the row's first byte, and the entry
// of the row before gives its end. The input string is left as it was; changes are made in a copy.
constexpr unsigned kRowOffsetMask = 0x1FFF; // a row entry's low bits; the high ones are flags

} // namespace

std::size_t AccessFileOffset(const AccessFileLayout& layout, std::uint32_t page, std::size_t at)
{
    return static_cast<std::size_t>(page) * layout.pageSize + at;
}

std::size_t AccessRowEntryOffset(const AccessFileLayout& layout, std::uint32_t page, std::size_t row)
{
    // The two bytes at dataRowCount come first, then the entries: row 3 has its entry at
    // dataRowCount + 8.
    return AccessFileOffset(layout, page, layout.dataRowCount + 2 + 2 * row);
}

std::size_t AccessRowOffset(const std::string& image, const AccessFileLayout& layout, std::uint32_t page,
                            std::size_t row)
{
    const std::size_t entry = AccessRowEntryOffset(layout, page, row);
    if (entry + 2 > image.size())
        throw AccessWriterError("no such row in the file");
    return AccessFileOffset(layout, page, LittleEndian::Get16(image, entry) & kRowOffsetMask);
}

std::size_t AccessRowEndOffset(const std::string& image, const AccessFileLayout& layout, std::uint32_t page,
                               std::size_t row)
{
    return row == 0 ? AccessFileOffset(layout, page + 1) : AccessRowOffset(image, layout, page, row - 1);
}

std::string AccessRowPointer(std::uint32_t page, std::size_t row)
{
    std::string pointer;
    // Little-endian order puts the row first: page 5, row 2 makes 0x0502, stored as 02 05 00 00.
    // The row must stay below 256, or it runs into the page's bits.
    LittleEndian::Append32(pointer, (page << 8) | static_cast<std::uint32_t>(row));
    return pointer;
}

std::string TruncatedCopy(const std::string& bytes, std::size_t size)
{
    return bytes.substr(0, size);
}

std::string FlippedCopy(const std::string& bytes, const std::vector<std::size_t>& offsets)
{
    std::string out = bytes;
    for (std::size_t at : offsets)
        if (at < out.size())
            out[at] = static_cast<char>(out[at] ^ 0xFF);
    return out;
}

std::string PatchedCopy(const std::string& bytes, std::size_t at, const std::string& with)
{
    std::string out = bytes;
    for (std::size_t i = 0; i < with.size() && at + i < out.size(); ++i)
        out[at + i] = with[i];
    return out;
}
