// The window definition: a text of nested `object Name: TClass ... end` blocks with their stored
// settings. The parser turns the text into a tree; the reader builds the components of the tree
// into a form: it creates them in the order of the text, hands each its settings as they are read,
// binds events to the form's published handlers, then binds references between components and
// tells every component that loading has ended.
#pragma once

#include "core/Component.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TForm;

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

// Builds the tree into the form; the root's class must be the form's. Components created before a
// failure stay owned by the form, which destroys them.
void ReadComponents(TForm& root, const TDefinitionNode& tree);

// Registers the controls and the data components that a definition may name (ComponentClasses.cpp).
// ReadComponents does it before it reads the first definition.
void RegisterStandardComponents();
