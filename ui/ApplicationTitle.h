// The application's title, taken from the executable's file name by the title rule.
#pragma once

#include <string>
#include <string_view>

// The title rule: the executable's file name after its last path separator (/ or \), cut at its
// first dot, every character after the first in lower case.
std::string ApplicationTitle(std::string_view exeFileName);
// The running executable's full file name.
std::string ExecutableFileName();
