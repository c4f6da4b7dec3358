// Names compared as the program's names are (field names, connection-string keys, provider
// names): ASCII letters without regard to case, every other byte as it is.
#pragma once

#include <string_view>

bool EqualNoCase(std::string_view a, std::string_view b);
