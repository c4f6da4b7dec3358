// The panel: a rectangle in the window's colour that holds other controls, with an optional
// outer and inner bevel and a caption drawn in its middle.
#pragma once

#include "ui/WinControl.h"

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* owner);
    const char* ClassName() const override { return "TPanel"; }

    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetCaption(const std::string& caption) override;

    void SetProperty(const std::string& name, const TPropValue& value) override;

private:
    void UpdateFrame();
    TBevelCut bevelOuter_ = bvRaised;
    TBevelCut bevelInner_ = bvNone;
};
