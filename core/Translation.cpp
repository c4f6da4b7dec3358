// Messages in the user's language: the hooks, the number's default grouping, the filling in.
#include "core/Translation.h"

#include <atomic>

namespace Translation {
namespace {
// Turns messages and numbers into the user's form through two replaceable function pointers, with
// the text itself and comma grouping as the fallback while a hook is null; Fill puts arguments in
// the places %1 to %9.
std::atomic<TextHook> textHook{nullptr};
std::atomic<NumberHook> numberHook{nullptr};

std::string GroupedByThree(std::int64_t n)
{
    const bool negative = n < 0;
    // The magnitude as unsigned, so that the smallest value has one too.
    std::string digits = std::to_string(negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n));
    // Works from the right, so the positions still to be used do not shift: 1234567 becomes
    // 1234,567 and then 1,234,567.
    for (std::size_t i = digits.size(); i > 3; i -= 3)
        digits.insert(i - 3, ",");
    return negative ? "-" + digits : digits;
}
} // namespace

void SetHooks(TextHook text, NumberHook number)
{
    textHook.store(text);
    numberHook.store(number);
}

std::string Translate(const char* context, const char* text)
{
    if (TextHook hook = textHook.load())
        return hook(context, text);
    return text;
}

std::string Number(std::int64_t n)
{
    if (NumberHook hook = numberHook.load())
        return hook(n);
    return GroupedByThree(n);
}

std::string Fill(const std::string& text, std::initializer_list<std::string> arguments)
{
    std::string out;
    out.reserve(text.size() + 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        const std::size_t index = static_cast<std::size_t>(next - '1');
        // A place without an argument stays as written: with two arguments, %3 is kept. Inserted
        // text is not scanned again, so a % in it is plain.
        if (text[i] == '%' && next >= '1' && next <= '9' && index < arguments.size()) {
            out += arguments.begin()[index];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace Translation
