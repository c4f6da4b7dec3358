// Messages in the user's language, without Qt: a message is written in English as a template
// marked with TRANSLATE("Context", "text with %1, %2"), which Qt's lupdate collects into the
// translation files (it reads TRANSLATE as QT_TRANSLATE_NOOP); at run time the template goes
// through the translator hook that the user interface installs at start-up, then Fill puts in its
// arguments. File names, table names and numbers are arguments, so they read the same in every
// language; numbers are grouped by the number hook as the user's locale groups them. Without
// hooks (the data layer's tests, the benchmarks) messages stay English, numbers grouped by three
// with commas.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// The message's template in the user's language. Context and text must be string literals, so
// that lupdate finds them.
#define TRANSLATE(context, text) ::Translation::Translate(context, text)

namespace Translation {

// The translation of a template (or the template itself when there is none), and a whole number
// as the user's locale writes it.
using TextHook = std::string (*)(const char* context, const char* text);
using NumberHook = std::string (*)(std::int64_t n);

// Installs both hooks (a null hook: the English default). Set once at start-up, before any
// worker thread; messages built on workers call them too, so they must be thread-safe.
void SetHooks(TextHook text, NumberHook number);

std::string Translate(const char* context, const char* text);
// A whole number grouped by thousands: "15,860,000" in English.
std::string Number(std::int64_t n);
// The template with %1 ... %9 replaced by the arguments, in one pass (an argument that holds "%2"
// stays as it is).
std::string Fill(const std::string& text, std::initializer_list<std::string> arguments);

} // namespace Translation
