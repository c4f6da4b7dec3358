// The kinds of component a window definition may name, by class name. The run time
// registers the controls and the data components (app/ComponentClasses.h); tests may add
// their own kinds.
#pragma once

#include <functional>
#include <string>

class TComponent;

using TComponentFactory = std::function<TComponent*(TComponent* owner)>;
// A later registration under the same name replaces the earlier one.
void RegisterComponentClass(const std::string& className, TComponentFactory factory);
// A new component of the class, owned by owner; null for a class nobody registered.
TComponent* CreateComponentOfClass(const std::string& className, TComponent* owner);
