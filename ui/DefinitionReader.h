// The reader of a window definition: it builds the components of the parsed tree into a form. It
// creates them in the order of the text, hands each its settings as they are read, binds events to
// the form's published handlers, then binds references between components and tells every
// component that loading has ended.
#pragma once

#include "core/DefinitionParser.h"

#include <functional>
#include <string>

class TComponent;
class TWinControl;

// The form's published field named name now refers to the component read under that name.
using BindField = std::function<void(const std::string& name, TComponent* component)>;

// Builds the tree into root, the form; the root's class must be the form's. Components created
// before a failure stay owned by the form, which destroys them. The component kinds it names must
// be registered (ComponentRegistry.h).
void ReadComponents(TWinControl& root, const TDefinitionNode& tree, const BindField& bindField);
