// The reader of a window definition: it builds the components of the parsed tree into a form. It
// creates them in the order of the text, hands each its settings as they are read, binds events to
// the form's published handlers, then binds references between components and tells every
// component that loading has ended.
#pragma once

#include "core/DefinitionParser.h"

class TForm;

// Builds the tree into the form; the root's class must be the form's. Components created before a
// failure stay owned by the form, which destroys them.
void ReadComponents(TForm& root, const TDefinitionNode& tree);
