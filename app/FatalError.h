// The fatal box: what the user sees when an exception escapes the program's entry. A task-modal box
// with no owner, captioned with the run time's application-error title, that names the exception's
// class, the module and address of the code that raised it, and its message.
#pragma once

#include <exception>
#include <string>

// The fatal box's caption.
inline constexpr const char* kApplicationErrorTitle = "Application Error";

// The fatal box's text: the exception's class, the file name of the module holding the code that
// raised it, that code's address relative to the module's load address (eight hex digits), and on
// a new line the message, with a full stop added when it is not empty and does not end in one.
std::string FatalErrorText(std::exception_ptr error);
// The message part of that text.
std::string FatalMessageLine(const std::string& message);
// The task-modal box with no owner: stop icon, one OK button.
void ShowFatalBox(const std::string& text);
