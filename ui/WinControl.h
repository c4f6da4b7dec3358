// The windowed control: a control that holds other controls and lays out the aligned ones whenever
// its inner area changes size.
#pragma once

#include "ui/Control.h"

#include <vector>

class TWinControl : public TControl {
public:
    using TControl::TControl;
    ~TWinControl() override; // destroys the controls it holds, last inserted first

    // The controls inside, in the order they were put there (= the order of the definition).
    const std::vector<TControl*>& Controls() const { return controls_; }
    // The size of the inner area the aligned controls share.
    virtual int ClientWidth() const { return Width(); }
    virtual int ClientHeight() const { return Height(); }
    // Places the aligned controls by their alignment; unaligned ones keep their place.
    void AlignControls();
    // Stacks the controls as defined: a later one lies above an earlier one.
    void RestackControls();
    // The controls that take the focus, in tab order, the containers' contents included.
    std::vector<TControl*> TabList() const;

private:
    // A control joins or leaves this one's controls as its parent changes (TControl::SetParent).
    friend class TControl;
    void InsertControl(TControl* control) { controls_.push_back(control); }
    void RemoveControl(TControl* control);

    std::vector<TControl*> controls_;
};
