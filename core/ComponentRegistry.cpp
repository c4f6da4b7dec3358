// The registry of component classes.
#include "core/ComponentRegistry.h"

#include <map>

namespace {
// Keeps the factories by class name in a map built at its first use, so a registration made during
// static initialization finds it ready; creation looks the name up and calls the stored factory.
std::map<std::string, TComponentFactory>& Registry()
{
    static std::map<std::string, TComponentFactory> registry;
    return registry;
}
} // namespace

void RegisterComponentClass(const std::string& className, TComponentFactory factory)
{
    Registry()[className] = std::move(factory);
}

TComponent* CreateComponentOfClass(const std::string& className, TComponent* owner)
{
    auto it = Registry().find(className);
    return it == Registry().end() ? nullptr : it->second(owner);
}
