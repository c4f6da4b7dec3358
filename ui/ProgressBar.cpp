// The progress bar.
#include "ui/ProgressBar.h"

#include "core/Errors.h"

#include <QPainter>
#include <QProgressBar>
#include <qdrawutil.h>

#include <algorithm>
#include <climits>

namespace {

// The bar as the system draws it without themes: a sunken trough in which the done part is a row
// of blocks.
class SegmentedBar : public QProgressBar {
public:
    // True draws the done part as one unbroken block.
    bool smooth = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QBrush face = palette().brush(QPalette::Button);
        qDrawShadePanel(&p, rect(), palette(), true, 1, &face);
        const QRect inner = rect().adjusted(2, 2, -2, -2);
        // Widened before subtracting, since a range from a large negative to a large positive
        // number does not fit in an int.
        const long long span = static_cast<long long>(maximum()) - minimum();
        if (span <= 0 || inner.isEmpty())
            return;
        const bool horizontal = orientation() == Qt::Horizontal;
        const int length = horizontal ? inner.width() : inner.height();
        const int thickness = horizontal ? inner.height() : inner.width();
        const long long done = std::clamp<long long>(static_cast<long long>(value()) - minimum(), 0, span);
        // Rounds down to whole pixels. At the initial 150 × 16 size the inner length is 146, so
        // position 50 of 0 to 100 fills 50 × 146 / 100 = 73 pixels.
        const int filled = static_cast<int>(done * length / span);
        // Blocks are two thirds as long as the bar is thick, and at least 2 pixels so the loop
        // moves on. A thickness of 12 gives blocks of 8 with gaps of 2. A smooth bar takes the
        // full length, so the loop runs at most once.
        const int block = smooth ? length : std::max(2, thickness * 2 / 3);
        const int gap = smooth ? 0 : 2;
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Highlight));
        for (int at = 0; at < filled; at += block + gap) {
            // The last block is cut off at the filled length: with 73 pixels filled and a step of
            // 10, the eighth block starts at 70 and is 3 long.
            const int size = std::min(block, filled - at);
            if (horizontal)
                p.drawRect(inner.x() + at, inner.y(), size, inner.height());
            else
                p.drawRect(inner.x(), inner.bottom() + 1 - at - size, inner.width(), size);
        }
    }
};

} // namespace

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner)
{
    auto* bar = new SegmentedBar;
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
    // Moving the range upwards therefore needs Max set first: from 0 to 100, Min 200 is refused
    // until Max is at least 200.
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
    // Stored unclamped so that a later range can still show it: 150 fills a bar that ends at 100,
    // and after Max becomes 200 it shows as three quarters.
    position_ = value;
    UpdateBar();
}

void TProgressBar::UpdateBar()
{
    QProgressBar* bar = Bar();
    // Qt shows a busy animation for an empty range; an empty range here is just an empty bar.
    if (max_ == min_) {
        // Qt gets a range of one step instead. At INT_MAX the step goes downwards, because adding
        // 1 would overflow.
        if (min_ < INT_MAX)
            bar->setRange(min_, min_ + 1);
        else
            bar->setRange(min_ - 1, min_);
        // The bar's own minimum, not min_, which is the upper end in the INT_MAX case and would
        // draw a full bar.
        bar->setValue(bar->minimum());
    } else {
        bar->setRange(min_, max_);
        // QProgressBar ignores a value outside its range, which would leave the old drawing in
        // place; clamping shows an empty or full bar.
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
        IntegerValue(*this, name, value); // the bar is only ever set to a position
    } else if (name == "Smooth") {
        // Bar() returns the base type, but the constructor always installs a SegmentedBar. Setting
        // the field repaints nothing by itself.
        static_cast<SegmentedBar*>(Bar())->smooth = BooleanValue(*this, name, value);
        Bar()->update();
    } else if (name == "Orientation") {
        const std::string& o = IdentValue(*this, name, value);
        if (o != "pbHorizontal" && o != "pbVertical")
            InvalidPropertyValue(*this, name, "pbHorizontal or pbVertical");
        Bar()->setOrientation(o == "pbHorizontal" ? Qt::Horizontal : Qt::Vertical);
    } else {
        TWinControl::SetProperty(name, value);
    }
}
