// Component ownership and the defaults of settings, events and loading.
#include "core/Component.h"

#include "core/Errors.h"

#include <algorithm>

std::function<void(const char*, const std::string&)> TComponent::Trace;

TComponent::TComponent(TComponent* owner) : owner_(owner)
{
    if (owner_)
        owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    // Traced before the owned components go, so an owner's destroy event comes before theirs.
    TraceEvent("destroy", name_);
    // Must run in the destructor body, while components_ still exists, because each owned
    // component's destructor calls RemoveComponent on this object.
    DestroyComponents();
    if (owner_)
        owner_->RemoveComponent(this);
}

void TComponent::DestroyComponents()
{
    while (!components_.empty())
        delete components_.back(); // its destructor removes it from the list
}

void TComponent::RemoveComponent(TComponent* c)
{
    auto it = std::find(components_.begin(), components_.end(), c);
    if (it != components_.end())
        components_.erase(it);
}

TComponent* TComponent::FindComponent(const std::string& name) const
{
    // Searches direct children only, with case-sensitive names. Nothing keeps names unique, so of
    // two equal names the one created first is found.
    for (TComponent* c : components_)
        if (c->Name() == name)
            return c;
    return nullptr;
}

void InvalidComponentReference(const TComponent& c, const std::string& property, const std::string& name, bool found,
                               const char* kind)
{
    throw EReadError("Error reading " + c.Name() + "." + property + ": " +
                     (found ? name + " is not " + kind : "no component named " + name));
}

void TComponent::SetProperty(const std::string& name, const TPropValue&)
{
    // The base class takes no property at all, so an override can pass the names it does not know
    // up to here to have them rejected.
    throw EReadError("Error reading " + name_ + "." + name + ": Property " + name + " does not exist");
}

void TComponent::ResolveReferences() {}

void TComponent::SetEventHandler(const std::string& event, const std::any&)
{
    throw EReadError("Error reading " + name_ + "." + event + ": Property " + event + " does not exist");
}

std::any TComponent::MethodAddress(const std::string&)
{
    return {};
}

void TComponent::Loaded()
{
    // Cleared before the trace, so a hook sees Loading() false; an override that does not call
    // this leaves the flag set.
    loading_ = false;
    TraceEvent("loaded", name_);
}
