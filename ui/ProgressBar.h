// The progress bar: a 32-bit range from Min to Max and a position. The position keeps whatever
// value it is given, even outside the range; only the drawing stays within it.
#pragma once

#include "ui/WinControl.h"

class QProgressBar;

class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* owner);
    const char* ClassName() const override { return "TProgressBar"; }

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    // EInvalidOperation, and nothing changes, when the new range would end before it begins.
    void SetMin(int value);
    void SetMax(int value);
    void SetPosition(int value);

    QProgressBar* Bar() const;
    void SetProperty(const std::string& name, const TPropValue& value) override;

private:
    void UpdateBar();
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
};
