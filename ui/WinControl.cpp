// The windowed control: the controls it holds, their layout, stacking and tab order.
#include "ui/WinControl.h"

#include <algorithm>

// Owns the controls placed in it and works on them recursively: layout, stacking and tab order
// each go down into any child that is itself a TWinControl. All of them follow the order of one
// list, which changes as controls join, leave or are destroyed.
TWinControl::~TWinControl()
{
    // The list shrinks with each deletion, so it is read afresh every time instead of being
    // iterated.
    while (!controls_.empty())
        delete controls_.back(); // its destructor takes it out of the list
}

void TWinControl::RemoveControl(TControl* control)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void TWinControl::AlignControls()
{
    std::vector<AlignItem> items;
    items.reserve(controls_.size());
    // Unaligned controls are passed along too, so that the results match the controls by index.
    for (TControl* c : controls_)
        items.push_back({c->Align(), {c->Left(), c->Top(), c->Width(), c->Height()}});
    const std::vector<Bounds> bounds = AlignBounds(ClientWidth(), ClientHeight(), items);
    // Copy first: a control being placed may lay out its own controls, never ours.
    const std::vector<TControl*> controls = controls_;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i]->Align() == alNone)
            continue;
        const Bounds& b = bounds[i];
        // Compared before SetBounds, after which the old size is gone.
        const bool resized = b.width != controls[i]->Width() || b.height != controls[i]->Height();
        controls[i]->SetBounds(b.left, b.top, b.width, b.height);
        // A control that only moved keeps its inner layout.
        if (resized)
            if (auto* inner = dynamic_cast<TWinControl*>(controls[i]))
                inner->AlignControls();
    }
}

void TWinControl::RestackControls()
{
    for (TControl* c : controls_) {
        // Each raise puts the widget above its siblings, so going through the list in order leaves
        // the last one on top.
        if (c->Widget())
            c->Widget()->raise();
        if (auto* inner = dynamic_cast<TWinControl*>(c))
            inner->RestackControls();
    }
}

std::vector<TControl*> TWinControl::TabList() const
{
    std::vector<TControl*> ordered = controls_;
    // Stable, so controls with equal TabOrder stay in definition order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
    std::vector<TControl*> list;
    for (TControl* c : ordered) {
        if (c->TabStop())
            list.push_back(c);
        // A container's contents follow directly after it, even when it takes no focus itself.
        // Their TabOrder counts only within that container: a panel at 0 holding a button at 5
        // puts that button before a sibling of the panel at 1.
        if (auto* inner = dynamic_cast<TWinControl*>(c)) {
            std::vector<TControl*> sub = inner->TabList();
            list.insert(list.end(), sub.begin(), sub.end());
        }
    }
    return list;
}
