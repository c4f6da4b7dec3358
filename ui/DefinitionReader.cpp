// Building a parsed window definition's components into a form.
#include "ui/DefinitionReader.h"

#include "core/ComponentRegistry.h"
#include "core/Errors.h"
#include "ui/WinControl.h"

#include <map>

namespace {

// Walks the tree depth first and keeps two lists: readOrder_ has parents first, loadedOrder_
// children first. A panel A holding B and C gives root, A, B, C in the one and B, C, A in the
// other. Nothing empties the lists, so a Reader serves one Read.
class Reader {
public:
    Reader(TWinControl& root, const BindField& bindField) : root_(root), bindField_(bindField) {}

    void Read(const TDefinitionNode& tree)
    {
        if (tree.className != root_.ClassName())
            throw EReadError("Error reading the window definition: it describes a " + tree.className + ", not a " +
                             root_.ClassName());
        root_.SetLoading(true);
        root_.SetName(tree.name);
        TComponent::TraceEvent("create", tree.name);
        readOrder_.push_back(&root_);
        ApplyProperties(root_, tree);
        for (const TDefinitionNode& child : tree.children)
            ReadChild(child, &root_);

        // References wait until the whole tree exists, so a property may name a component that
        // comes later in the text.
        for (TComponent* c : readOrder_)
            c->ResolveReferences();

        // The root is not in loadedOrder_ and goes first: a form scales and aligns its controls
        // here, before they are told.
        root_.Loaded();
        for (TComponent* c : loadedOrder_)
            c->Loaded();
    }

private:
    void ReadChild(const TDefinitionNode& node, TWinControl* parent)
    {
        // Names must be unique across the whole form, not just within one parent, because root_
        // owns every component whatever its nesting.
        if (node.name.empty() || root_.FindComponent(node.name) || node.name == root_.Name())
            throw EReadError("Error reading the window definition, line " + std::to_string(node.line) +
                             ": a component named " + node.name + " already exists");
        TComponent* c = CreateComponentOfClass(node.className, &root_);
        if (!c)
            throw EReadError("Error reading the window definition, line " + std::to_string(node.line) + ": class " +
                             node.className + " not found");
        c->SetName(node.name);
        c->SetLoading(true);
        if (auto* control = dynamic_cast<TControl*>(c)) {
            // parent is null when the enclosing component is not a TWinControl; a component that
            // is no control may still lie there.
            if (!parent)
                throw EReadError("Error reading " + node.name + ": a control must lie inside a windowed control");
            control->SetParent(parent);
        }
        TComponent::TraceEvent("create", node.name);
        bindField_(node.name, c);
        readOrder_.push_back(c);

        ApplyProperties(*c, node);
        auto* container = dynamic_cast<TWinControl*>(c);
        for (const TDefinitionNode& child : node.children)
            ReadChild(child, container);
        loadedOrder_.push_back(c);
    }

    void ApplyProperties(TComponent& c, const TDefinitionNode& node)
    {
        for (const auto& [name, value] : node.properties) {
            // Enumerated values are identifiers too, so the name must also start with On. OnClick
            // = SaveClick looks up SaveClick on the root, whichever component c is.
            if (name.size() > 2 && name.rfind("On", 0) == 0 && value.kind == TPropValue::Ident) {
                std::any handler = root_.MethodAddress(value.text);
                if (!handler.has_value())
                    throw EReadError("Error reading " + node.name + "." + name + ": method " + value.text +
                                     " not found");
                c.SetEventHandler(name, handler);
            } else {
                c.SetProperty(name, value);
            }
        }
    }

    TWinControl& root_;
    // Held by reference: the caller's function must outlive the Reader.
    const BindField& bindField_;
    std::vector<TComponent*> readOrder_;
    std::vector<TComponent*> loadedOrder_; // the root's components, each after those inside it
};

} // namespace

void ReadComponents(TWinControl& root, const TDefinitionNode& tree, const BindField& bindField)
{
    Reader(root, bindField).Read(tree);
}
