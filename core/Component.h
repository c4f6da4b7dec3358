// The component model that the main window's definition is read into: components with a name and
// an owner that destroys them, that take their stored settings and events while the definition is
// read, and a trace hook that tests use to see the order of the life cycle.
#pragma once

#include "core/PropValue.h"

#include <any>
#include <functional>
#include <string>
#include <vector>

class TComponent {
public:
    explicit TComponent(TComponent* owner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    virtual const char* ClassName() const = 0;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    TComponent* Owner() const { return owner_; }
    // Owned components, in order of creation.
    const std::vector<TComponent*>& Components() const { return components_; }
    TComponent* FindComponent(const std::string& name) const;

    // Takes one stored setting while the definition is read. Throws EReadError for a property the
    // component does not have. A value naming another component is remembered and bound in
    // ResolveReferences, once every component has been read.
    virtual void SetProperty(const std::string& name, const TPropValue& value);
    virtual void ResolveReferences();
    // Binds an event (OnClick, OnFetchProgress, ...) to a handler that the root component's
    // MethodAddress returned. Throws EReadError for an unknown event or a handler of the wrong type.
    virtual void SetEventHandler(const std::string& event, const std::any& handler);
    // The handler published under this name, as a std::function of the event's type; empty when
    // there is none.
    virtual std::any MethodAddress(const std::string& name);
    // Told once the whole definition has been read.
    virtual void Loaded();
    bool Loading() const { return loading_; }
    void SetLoading(bool loading) { loading_ = loading; }

    // Destroys the owned components, last created first.
    void DestroyComponents();

    // Test hook: called with ("create" | "loaded" | "destroy", name).
    static std::function<void(const char* event, const std::string& name)> Trace;
    static void TraceEvent(const char* event, const std::string& name)
    {
        if (Trace)
            Trace(event, name);
    }

private:
    void RemoveComponent(TComponent* c);
    std::string name_;
    TComponent* owner_;
    std::vector<TComponent*> components_;
    bool loading_ = false;
};

// EReadError for a setting of c that names a component its owner does not have (found false), or
// one that is not of the kind the setting takes (kind: "a connection", "a dataset").
[[noreturn]] void InvalidComponentReference(const TComponent& c, const std::string& property, const std::string& name,
                                            bool found, const char* kind);

// For a setting of c that names another component (a query's Connection, a data source's
// DataSet): the owner's component of that name as a T; InvalidComponentReference when there is
// none or it is not a T.
template <class T>
T* FindComponentOfKind(const TComponent& c, const std::string& property, const std::string& name, const char* kind)
{
    TComponent* found = c.Owner() ? c.Owner()->FindComponent(name) : nullptr;
    if (T* component = dynamic_cast<T*>(found))
        return component;
    InvalidComponentReference(c, property, name, found != nullptr, kind);
}
