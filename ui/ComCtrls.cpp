// The progress bar.
#include "ComCtrls.h"

#include "SysUtils.h"

#include <QProgressBar>
#include <QStyle>

#include <algorithm>
#include <climits>

// Shows a position between two limits in a Qt progress bar. The setters store their number and
// then call UpdateBar, which alone passes range and value on to the Qt bar. SetMin and SetMax
// reject a value that would cross the other limit.
TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner)
{
    auto* bar = new QProgressBar;
    bar->setTextVisible(false);
    bar->setOrientation(Qt::Horizontal);
    SetWidget(bar);
    SetBounds(0, 0, 150, 16);
    UpdateBar();
}

QProgressBar* TProgressBar::Bar() const
{
    return static_cast<QProgressBar*>(Widget());
}

void TProgressBar::SetMin(int value)
{
    if (value == min_)
        return;
    // The order of the two limits matters: going from 0..100 to 200..300 needs Max first, since a
    // Min of 200 is above 100 and throws.
    if (value > max_)
        throw EInvalidOperation(std::string(ClassName()) + " property Min out of range");
    min_ = value;
    UpdateBar();
}

void TProgressBar::SetMax(int value)
{
    if (value == max_)
        return;
    if (value < min_)
        throw EInvalidOperation(std::string(ClassName()) + " property Max out of range");
    max_ = value;
    UpdateBar();
}

void TProgressBar::SetPosition(int value)
{
    // Stored unclamped: with a Max of 100, position 150 shows as 100, and raising Max to 200 then
    // shows 150.
    position_ = value;
    UpdateBar();
}

void TProgressBar::UpdateBar()
{
    QProgressBar* bar = Bar();
    // Qt shows a busy animation for an empty range; an empty range here is just an empty bar.
    if (max_ == min_) {
        // Limits of 5 and 5 become the range 5..6 with the value at 5. At INT_MAX adding one would
        // overflow, so the range is widened downwards instead.
        if (min_ < INT_MAX)
            bar->setRange(min_, min_ + 1);
        else
            bar->setRange(min_ - 1, min_);
        bar->setValue(bar->minimum());
    } else {
        // The range goes first because QProgressBar ignores a value outside its current range.
        bar->setRange(min_, max_);
        bar->setValue(std::clamp(position_, min_, max_));
    }
}

void TProgressBar::SetProperty(const std::string& name, const TPropValue& value)
{
    if (name == "Min") {
        SetMin(IntegerValue(*this, name, value));
    } else if (name == "Max") {
        SetMax(IntegerValue(*this, name, value));
    } else if (name == "Position") {
        SetPosition(IntegerValue(*this, name, value));
    } else if (name == "Step") {
        step_ = IntegerValue(*this, name, value);
    } else if (name == "Smooth") {
        smooth_ = BooleanValue(*this, name, value);
    } else if (name == "Orientation") {
        const std::string& o = IdentValue(*this, name, value);
        if (o != "pbHorizontal" && o != "pbVertical")
            InvalidPropertyValue(*this, name, "pbHorizontal or pbVertical");
        Bar()->setOrientation(o == "pbHorizontal" ? Qt::Horizontal : Qt::Vertical);
    } else {
        TWinControl::SetProperty(name, value);
    }
}
