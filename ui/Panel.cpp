// The panel.
#include "ui/Panel.h"

#include <QFrame>
#include <QPainter>

#include <map>

namespace {

// Draws the panel as a Qt frame with the caption painted over it. TPanel keeps the two bevels and
// turns them into one frame style in UpdateFrame, which has to run after each bevel change. The
// caption is copied into the frame, which repaints on request.
class PanelFrame : public QFrame {
public:
    QString caption;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        // The frame goes first so that the caption lies on top of it.
        QFrame::paintEvent(e);
        if (caption.isEmpty())
            return;
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(contentsRect(), Qt::AlignCenter, caption);
    }
};

} // namespace

TPanel::TPanel(TComponent* owner) : TWinControl(owner)
{
    auto* frame = new PanelFrame;
    // The panel covers what lies beneath it, a control defined earlier included.
    frame->setAutoFillBackground(true);
    frame->setBackgroundRole(QPalette::Button);
    // The widget must be in place before UpdateFrame, which reaches the frame through Widget().
    SetWidget(frame);
    SetBounds(0, 0, 185, 41);
    UpdateFrame();
}

void TPanel::SetCaption(const std::string& caption)
{
    TWinControl::SetCaption(caption);
    // The cast holds because the constructor installs a PanelFrame. The caption is a plain field,
    // so the repaint has to be asked for.
    static_cast<PanelFrame*>(Widget())->caption = QString::fromStdString(caption);
    Widget()->update();
}

void TPanel::UpdateFrame()
{
    auto* frame = static_cast<QFrame*>(Widget());
    auto shadow = [](TBevelCut cut) { return cut == bvLowered ? QFrame::Sunken : QFrame::Raised; };
    // bvSpace counts as no bevel here, just like bvNone.
    const bool outer = bevelOuter_ == bvLowered || bevelOuter_ == bvRaised;
    const bool inner = bevelInner_ == bvLowered || bevelInner_ == bvRaised;
    if (!outer && !inner) {
        frame->setFrameStyle(QFrame::NoFrame);
        return;
    }
    frame->setFrameStyle(QFrame::Panel | shadow(outer ? bevelOuter_ : bevelInner_));
    frame->setLineWidth(outer && inner ? 2 : 1);
}

void TPanel::SetProperty(const std::string& name, const TPropValue& value)
{
    static const std::map<std::string, TBevelCut> cuts = {
        {"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}, {"bvSpace", bvSpace}};
    if (name == "BevelOuter" || name == "BevelInner") {
        auto it = cuts.find(IdentValue(*this, name, value));
        if (it == cuts.end())
            InvalidPropertyValue(*this, name, "bvNone, bvLowered, bvRaised or bvSpace");
        (name == "BevelOuter" ? bevelOuter_ : bevelInner_) = it->second;
        UpdateFrame();
    } else {
        TWinControl::SetProperty(name, value);
    }
}
