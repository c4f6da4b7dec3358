// The window definition as text: nested `object Name: TClass ... end` blocks with their stored
// settings, parsed into a tree of nodes.
#pragma once

#include "core/PropValue.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TDefinitionNode {
    std::string name;
    std::string className;
    int line = 0;
    std::vector<std::pair<std::string, TPropValue>> properties;
    std::vector<TDefinitionNode> children;
};

// Parses one `object ... end` block (the whole text). EReadError, with the line, when the text is
// malformed. Value forms: integer; True/False; identifier; string made of 'quoted' parts ('' is a
// quote) and #NN character codes, optionally joined by +; ( 'line' ... ) as a string list;
// [a, b] as a set; <> as an empty collection (an empty string list).
TDefinitionNode ParseDefinition(std::string_view text);
