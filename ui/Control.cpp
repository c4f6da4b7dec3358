// The control: geometry, alignment, tab order, the settings shared by every control.
#include "ui/Control.h"

#include "ui/ColorsAndFonts.h"
#include "ui/WinControl.h"

#include <QPalette>

#include <algorithm>
#include <map>

// Keeps a control's geometry, alignment, tab settings and caption in its own fields and mirrors
// them to a Qt widget once there is one. Values set earlier are kept, and SetWidget applies the
// stored geometry and tab stop. SetParent links the control to its parent on both levels, the
// control list and the Qt widget tree. SetProperty turns named settings into calls of the setters
// and passes unknown names to TComponent.
TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl()
{
    // The parent must drop its pointer to this control before the control is gone.
    if (parent_) {
        parent_->RemoveControl(this);
        parent_ = nullptr;
    }
    delete widget_.data();
}

void TControl::SetWidget(QWidget* widget)
{
    widget_ = widget;
    widget_->setGeometry(left_, top_, width_, height_);
    widget_->setFocusPolicy(tabStop_ ? Qt::StrongFocus : Qt::NoFocus);
}

void TControl::UpdateAccessibleName()
{
    if (widget_)
        widget_->setAccessibleName(QString::fromStdString(caption_.empty() ? Name() : caption_));
}

void TControl::Loaded()
{
    UpdateAccessibleName(); // the name is known by now
    TComponent::Loaded();
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == parent_)
        return;
    if (parent_)
        parent_->RemoveControl(this);
    parent_ = parent;
    if (parent_) {
        // A negative tab order means none was given. The count is taken before this control is
        // inserted, so the first child gets 0 and the third 2; an order already set is kept.
        if (tabOrder_ < 0)
            tabOrder_ = static_cast<int>(parent_->Controls().size());
        parent_->InsertControl(this);
    }
    if (widget_) {
        widget_->setParent(parent_ ? parent_->Widget() : nullptr);
        widget_->setGeometry(left_, top_, std::max(0, width_), std::max(0, height_));
        // Qt hides a widget when its parent changes, so it has to be shown again. Without a parent
        // it stays hidden, as it would otherwise appear as a window of its own.
        widget_->setVisible(parent_ != nullptr);
        widget_->raise();
    }
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    // Only the widget's size is limited to zero; the fields keep a negative width or height as
    // given.
    if (widget_)
        widget_->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

void TControl::SetAlign(TAlign align)
{
    align_ = align;
    // While the parent is loading, setting an alignment does not start a new layout for each
    // control.
    if (parent_ && !parent_->Loading())
        parent_->AlignControls();
}

void TControl::SetTabStop(bool value)
{
    tabStop_ = value;
    if (widget_)
        widget_->setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus);
}

void TControl::SetCaption(const std::string& caption)
{
    caption_ = caption;
    UpdateAccessibleName();
}

void TControl::SetProperty(const std::string& name, const TPropValue& value)
{
    if (name == "Left") {
        SetBounds(IntegerValue(*this, name, value), top_, width_, height_);
    } else if (name == "Top") {
        SetBounds(left_, IntegerValue(*this, name, value), width_, height_);
    } else if (name == "Width") {
        SetBounds(left_, top_, IntegerValue(*this, name, value), height_);
    } else if (name == "Height") {
        SetBounds(left_, top_, width_, IntegerValue(*this, name, value));
    } else if (name == "Align") {
        static const std::map<std::string, TAlign> aligns = {{"alNone", alNone},     {"alTop", alTop},
                                                             {"alBottom", alBottom}, {"alLeft", alLeft},
                                                             {"alRight", alRight},   {"alClient", alClient}};
        auto it = aligns.find(IdentValue(*this, name, value));
        if (it == aligns.end())
            InvalidPropertyValue(*this, name, "an alignment");
        SetAlign(it->second);
    } else if (name == "TabOrder") {
        tabOrder_ = IntegerValue(*this, name, value);
    } else if (name == "TabStop") {
        SetTabStop(BooleanValue(*this, name, value));
    } else if (name == "Caption") {
        SetCaption(StringValue(*this, name, value));
    } else if (name == "Visible") {
        if (widget_)
            widget_->setVisible(BooleanValue(*this, name, value) && parent_);
    } else if (name == "Enabled") {
        if (widget_)
            widget_->setEnabled(BooleanValue(*this, name, value));
    } else if (name == "Color") {
        // Read before the widget check, so a bad colour is rejected even when there is no widget.
        const QColor color = ColorValue(*this, name, value);
        if (widget_) {
            QPalette p = widget_->palette();
            p.setColor(widget_->backgroundRole(), color);
            widget_->setPalette(p);
            // A child widget does not normally paint its own background, so the new colour would
            // not show without this.
            widget_->setAutoFillBackground(true);
        }
    } else if (name.rfind("Font.", 0) == 0 && widget_) {
        // The prefix "Font." is five characters long, so "Font.Name" is passed on as "Name". The
        // Text role is set too because item views and input fields draw their content with it.
        const QPalette::ColorRole text = widget_->foregroundRole();
        if (!ApplyFontSetting(*this, name, name.substr(5), value, *widget_, {text, QPalette::Text}))
            TComponent::SetProperty(name, value);
    } else {
        TComponent::SetProperty(name, value);
    }
}
