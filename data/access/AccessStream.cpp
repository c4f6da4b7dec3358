// The strict decoding of the Access reader helper's stream: every length checked against what is
// left, every tag and affinity known, text valid UTF-8, names distinct and non-empty, the trailer
// last.
#include "data/access/AccessStream.h"
#include "core/LittleEndian.h"

#include <cctype>
#include <cstring>
#include <set>

namespace {

// Folds byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which bytes from 0x80 up give where char is signed.
std::string Folded(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Takes the lead byte for the sequence length and its payload bits, then shifts in six bits per
// continuation byte: E2 82 AC starts at 2, becomes 0x82, then 0x20AC. An empty string is valid.
bool ValidUtf8(const std::string& s)
{
    std::size_t i = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int follow;
        std::uint32_t cp;
        // C0 and C1 could only begin overlong forms of ASCII, so two-byte leads start at C2; a
        // stray continuation byte (80 to BF) falls through to the refusal too.
        if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= follow; ++k) {
            // The bound is tested before the byte is read, so a sequence cut off by the end of the
            // string is refused.
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Refuses what the lead byte alone cannot rule out: overlong forms (E0 80 80 gives 0),
        // surrogates (ED A0 80 gives 0xD800) and values past the last code point (F4 90 80 80
        // gives 0x110000).
        if ((follow == 2 && cp < 0x800) || (follow == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += follow + 1;
    }
    return true;
}

// A cursor over the bytes. pos_ never passes the end, because each read calls Need before
// advancing; the subtraction in Need relies on that. It holds a reference, so the string must
// outlive it.
class Reader {
public:
    explicit Reader(const std::string& bytes) : s_(bytes) {}

    [[noreturn]] void Garbage(const std::string& what) const
    {
        // The position is where the cursor stands: at the start of a marker that did not match,
        // but just past a byte already taken by U8.
        throw AccessStreamError(what + " at byte " + std::to_string(pos_));
    }
    void Need(std::size_t n) const
    {
        if (s_.size() - pos_ < n)
            Garbage("the stream ends early");
    }
    std::uint8_t U8()
    {
        Need(1);
        return static_cast<std::uint8_t>(s_[pos_++]);
    }
    std::uint64_t Le(int bytes)
    {
        Need(bytes);
        const std::uint64_t v = LittleEndian::Get(s_, pos_, bytes);
        pos_ += bytes;
        return v;
    }
    std::string Bytes()
    {
        std::uint64_t n = Le(4);
        // Checked before the copy: substr would silently shorten a length that runs past the end.
        Need(n);
        std::string out = s_.substr(pos_, n);
        pos_ += n;
        return out;
    }
    std::string Text()
    {
        std::string t = Bytes();
        if (!ValidUtf8(t))
            Garbage("a text that is not UTF-8");
        return t;
    }
    std::string Name()
    {
        std::string t = Text();
        // NUL is valid UTF-8, so Text lets it through and names need this test of their own.
        if (t.empty() || t.find('\0') != std::string::npos)
            Garbage("an empty name or one holding a NUL");
        return t;
    }
    // The array reference carries the exact size of the markers, which have no terminating NUL;
    // hence memcmp over four bytes.
    void Expect(const char (&what)[4], const char* name)
    {
        Need(4);
        if (std::memcmp(s_.data() + pos_, what, 4) != 0)
            Garbage(std::string("no ") + name);
        pos_ += 4;
    }
    void End()
    {
        Expect(AccessStream::kTrailer, "end marker");
        if (pos_ != s_.size())
            Garbage("bytes after the end marker");
    }
    // The header and the status after it.
    std::uint8_t Header()
    {
        if (s_.empty())
            throw AccessStreamError("no output at all");
        Expect(AccessStream::kMagic, "stream header");
        std::uint8_t version = U8();
        if (version != AccessStream::kVersion)
            Garbage("stream version " + std::to_string(version));
        std::uint8_t status = U8();
        if (status != AccessStream::kOk && status != AccessStream::kFailed && status != AccessStream::kNoSuchTable)
            Garbage("an unknown status " + std::to_string(status));
        return status;
    }
    AccessReaderFailure Failure()
    {
        std::uint8_t reason = U8();
        if (reason != AccessStream::kDamaged && reason != AccessStream::kUnsupportedVersion &&
            reason != AccessStream::kEncrypted && reason != AccessStream::kUsage &&
            reason != AccessStream::kUnsupportedColumn)
            Garbage("an unknown failure " + std::to_string(reason));
        // Braced initialisation evaluates left to right, and the check on reason has passed before
        // the cast.
        AccessReaderFailure f{static_cast<AccessStream::Reason>(reason), Text()};
        End();
        return f;
    }
    AccessMissingTable Missing()
    {
        AccessMissingTable m;
        m.name = Name();
        std::uint64_t count = Le(4);
        // Dividing the remainder avoids multiplying count. With 10 bytes left, a count of 3
        // exceeds 2, so Need asks for the whole stream's size, which must fail since the header is
        // already consumed.
        Need(count > (s_.size() - pos_) / 4 ? s_.size() : 0); // each name takes 4 bytes at least
        for (std::uint64_t i = 0; i < count; ++i)
            m.tables.push_back(Name());
        End();
        return m;
    }

private:
    const std::string& s_;
    std::size_t pos_ = 0;
};

} // namespace

std::variant<AccessTableRows, AccessMissingTable, AccessReaderFailure> DecodeAccessTable(const std::string& bytes)
{
    Reader r(bytes);
    const std::uint8_t status = r.Header();
    if (status == AccessStream::kFailed)
        return r.Failure();
    // Header admits only three statuses, so past this test the answer is a table.
    if (status == AccessStream::kNoSuchTable)
        return r.Missing();
    AccessTableRows t;
    t.name = r.Name();
    std::uint64_t columns = r.Le(4);
    // Zero columns would leave rows without cells.
    if (columns == 0 || columns > 255)
        r.Garbage("a table of " + std::to_string(columns) + " columns");
    std::set<std::string> seen; // Access names are case-insensitive
    for (std::uint64_t i = 0; i < columns; ++i) {
        AccessColumnHead c{r.Name(), static_cast<char>(r.U8())};
        if (c.affinity != 'I' && c.affinity != 'R' && c.affinity != 'T' && c.affinity != 'B')
            r.Garbage("an unknown column type");
        // "ID" and "Id" both fold to "id", so the second is refused; the stored name keeps its
        // spelling.
        if (!seen.insert(Folded(c.name)).second)
            r.Garbage("a column named twice");
        t.columns.push_back(std::move(c));
    }
    for (;;) {
        std::uint8_t more = r.U8();
        if (more == AccessStream::kEndOfRows)
            break;
        // The rows decoded so far are dropped with t; the caller gets only the failure.
        if (more == AccessStream::kRowsFailed)
            return r.Failure();
        if (more != AccessStream::kRow)
            r.Garbage("an unknown row marker");
        // Cells go into one flat list, so with 3 columns the second row starts at index 3. Each
        // value brings its own tag, read independently of the column's affinity.
        for (std::uint64_t i = 0; i < columns; ++i) {
            switch (r.U8()) {
            case AccessStream::kNull:
                t.cells.push_back(Variant::Null());
                break;
            case AccessStream::kInt64:
                t.cells.push_back(Variant::Int64(static_cast<std::int64_t>(r.Le(8))));
                break;
            case AccessStream::kDouble: {
                std::uint64_t bits = r.Le(8);
                double d;
                // Copies the bit pattern; a cast would convert the integer's value instead.
                std::memcpy(&d, &bits, sizeof d);
                t.cells.push_back(Variant::Double(d));
                break;
            }
            case AccessStream::kText:
                t.cells.push_back(Variant::Text(r.Text()));
                break;
            case AccessStream::kBlob:
                t.cells.push_back(Variant::Blob(r.Bytes()));
                break;
            default:
                r.Garbage("an unknown value tag");
            }
        }
    }
    r.End();
    return t;
}
