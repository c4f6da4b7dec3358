// The parser of window definitions.
#include "core/DefinitionParser.h"

#include "core/Errors.h"

#include <cctype>
#include <cstdint>
#include <limits>

namespace {

// Reads the text in one pass by recursive descent, without a separate token step; the methods
// share a cursor and a line count. ParseRoot reads one object, and ParseObject calls itself for
// nested objects and Value for what follows each '='; Value picks the form by its first character.
// Peek skips blanks and comments but does not consume the character it returns, so a method that
// has recognised something must move the cursor itself. Malformed input leaves through Fail as an
// exception, so no partial tree is returned.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    TDefinitionNode ParseRoot()
    {
        TDefinitionNode node = ParseObject();
        SkipBlanks();
        if (pos_ < text_.size())
            Fail("text after the last 'end'");
        return node;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw EReadError("Error reading the window definition, line " + std::to_string(line_) + ": " + what);
    }

    // Newlines are counted only here. That is enough because a quoted string may not run over a
    // line end, so no other method steps over one.
    void SkipBlanks()
    {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n')
                    ++pos_;
            } else {
                break;
            }
        }
    }

    char Peek()
    {
        SkipBlanks();
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }

    void Expect(char c)
    {
        if (Peek() != c)
            Fail(std::string("'") + c + "' expected");
        ++pos_;
    }

    // The cast is needed because isalpha is undefined for negative values, which a plain char can
    // hold for bytes of UTF-8 text.
    static bool IdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
    static bool IdentPart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    // An identifier; with dotted, also Font.Name and the like.
    std::string Ident(bool dotted)
    {
        if (!IdentStart(Peek()))
            Fail("identifier expected");
        std::string s;
        for (;;) {
            while (pos_ < text_.size() && IdentPart(text_[pos_]))
                s += text_[pos_++];
            // A dot is taken only when a new part can start after it: Font.Name is one identifier,
            // while in 'Font.' the dot stays unread for the caller to meet.
            if (dotted && pos_ + 1 < text_.size() && text_[pos_] == '.' && IdentStart(text_[pos_ + 1])) {
                s += text_[pos_++];
                continue;
            }
            return s;
        }
    }

    // Tests for a whole word and moves past blanks only, not past the word. The character after it
    // must not continue an identifier, so 'endpoint' is not taken for 'end'.
    bool AtKeyword(std::string_view word)
    {
        if (Peek() == '\0' || text_.compare(pos_, word.size(), word) != 0)
            return false;
        const std::size_t after = pos_ + word.size();
        return after >= text_.size() || !IdentPart(text_[after]);
    }

    TDefinitionNode ParseObject()
    {
        if (!AtKeyword("object"))
            Fail("'object' expected");
        TDefinitionNode node;
        // AtKeyword has already skipped the blanks before the keyword, so this is the line of
        // 'object' itself.
        node.line = line_;
        pos_ += 6;
        node.name = Ident(false);
        Expect(':');
        node.className = Ident(false);
        for (;;) {
            if (Peek() == '\0')
                Fail("'end' expected for " + node.name);
            // The keywords are tried before a setting's name, since Ident would accept 'end' and
            // 'object' as names. Children and settings may be mixed; each list keeps the order of
            // the text, and a repeated name is stored again.
            if (AtKeyword("end")) {
                pos_ += 3;
                return node;
            }
            if (AtKeyword("object")) {
                node.children.push_back(ParseObject());
                continue;
            }
            std::string name = Ident(true);
            Expect('=');
            node.properties.emplace_back(std::move(name), Value());
        }
    }

    // Encodes one code point in one to four bytes: the first byte tells the length and each
    // further byte carries six bits. Code 8364 (0x20AC) takes the third branch and gives E2 82 AC.
    static void AppendUtf8(std::string& s, std::uint32_t code)
    {
        if (code < 0x80) {
            s += static_cast<char>(code);
        } else if (code < 0x800) {
            s += static_cast<char>(0xC0 | (code >> 6));
            s += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            s += static_cast<char>(0xE0 | (code >> 12));
            s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (code >> 18));
            s += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // 'quoted' parts and #NN codes written next to each other, or joined by + (also across lines).
    // Parts separated by blanks alone are separate strings (the lines of a list).
    std::string String()
    {
        std::string s;
        for (;;) {
            // Looks at the raw character, not through Peek, so a part joins the string only when
            // it touches the one before; after blanks just a + can continue it. 'It''s'#33 gives
            // It's!, while 'a' 'b' returns a and leaves the cursor at 'b'.
            const char c = pos_ < text_.size() ? text_[pos_] : '\0';
            if (c == '\'') {
                ++pos_;
                for (;;) {
                    if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r')
                        Fail("unterminated string");
                    if (text_[pos_] == '\'') {
                        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                            s += '\'';
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    s += text_[pos_++];
                }
            } else if (c == '#') {
                ++pos_;
                std::uint32_t code = 0;
                bool any = false;
                while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
                    code = code * 10 + static_cast<std::uint32_t>(text_[pos_++] - '0');
                    // Checked after each digit, so the code stays far below the 32-bit limit
                    // however many digits follow.
                    if (code > 0x10FFFF)
                        Fail("character code out of range");
                    any = true;
                }
                if (!any)
                    Fail("character code expected after #");
                AppendUtf8(s, code);
            } else if (Peek() == '+') {
                ++pos_;
                const char next = Peek();
                if (next != '\'' && next != '#')
                    Fail("string expected after +");
            } else {
                return s;
            }
        }
    }

    TPropValue Value()
    {
        TPropValue v;
        const char c = Peek();
        if (c == '\'' || c == '#') {
            v.kind = TPropValue::String;
            v.text = String();
        } else if (c == '-' || c == '+' || c == '$' || std::isdigit(static_cast<unsigned char>(c))) {
            v.kind = TPropValue::Integer;
            v.integer = Integer();
        } else if (c == '(') {
            ++pos_;
            v.kind = TPropValue::StringList;
            // No separator is written between lines: ('a' 'b'+'c') gives the two items a and bc,
            // because String stops at a part that no + joins.
            while (Peek() != ')') {
                if (Peek() != '\'' && Peek() != '#')
                    Fail("string or ')' expected in a list");
                v.items.push_back(String());
            }
            ++pos_;
        } else if (c == '[') {
            ++pos_;
            v.kind = TPropValue::Set;
            // An empty set is accepted, but after a comma Ident insists on another name, so [a,]
            // fails.
            if (Peek() != ']') {
                for (;;) {
                    v.items.push_back(Ident(false));
                    if (Peek() == ',') {
                        ++pos_;
                        continue;
                    }
                    break;
                }
            }
            Expect(']');
        } else if (c == '<') {
            ++pos_;
            if (Peek() != '>')
                Fail("only an empty collection <> can be read");
            ++pos_;
            v.kind = TPropValue::StringList;
        } else if (IdentStart(c)) {
            std::string id = Ident(true);
            // Only these exact spellings are Boolean; true or TRUE becomes an identifier.
            if (id == "True" || id == "False") {
                v.kind = TPropValue::Boolean;
                v.boolean = id == "True";
            } else {
                v.kind = TPropValue::Ident;
                v.text = std::move(id);
            }
        } else {
            Fail("value expected");
        }
        return v;
    }

    // Starts at a character Value has already seen, so the first read needs no bounds check. A
    // sign comes before the $ of a hexadecimal number: -$1F gives -31.
    std::int64_t Integer()
    {
        bool negative = false;
        if (text_[pos_] == '-' || text_[pos_] == '+') {
            negative = text_[pos_] == '-';
            ++pos_;
        }
        int base = 10;
        if (pos_ < text_.size() && text_[pos_] == '$') {
            base = 16;
            ++pos_;
        }
        std::uint64_t magnitude = 0;
        bool any = false;
        while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
            const char d = text_[pos_];
            // The loop admits hexadecimal digits for both bases, so a decimal number has to stop
            // at a letter; 12AB stops at A and is then refused as not whole, as 1.5 is at its dot.
            if (base == 10 && !std::isdigit(static_cast<unsigned char>(d)))
                break;
            const int digit = std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : std::tolower(d) - 'a' + 10;
            magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
            if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                Fail("number out of range");
            any = true;
            ++pos_;
        }
        if (!any)
            Fail("number expected");
        if (pos_ < text_.size() && (text_[pos_] == '.' || IdentPart(text_[pos_])))
            Fail("whole number expected");
        const auto value = static_cast<std::int64_t>(magnitude);
        return negative ? -value : value;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

} // namespace

TDefinitionNode ParseDefinition(std::string_view text)
{
    // A byte-order mark may lead the text.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // The parser keeps only a view of the text, which has to stay valid just for this call; the
    // nodes hold their own strings.
    return Parser(text).ParseRoot();
}
