// Controls: geometry, alignment, tab order, stored settings shared by every control.
#include "ui/Control.h"

#include "core/Errors.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>
#include <map>

// ---- Colours and fonts -----------------------------------------------------------------------

QColor ColorValue(const TComponent& c, const std::string& property, const TPropValue& value)
{
    if (value.kind == TPropValue::Integer) {
        if (value.integer < 0 || value.integer > 0xFFFFFF)
            InvalidPropertyValue(c, property, "a colour");
        const auto bgr = static_cast<unsigned>(value.integer);
        return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    }
    const QPalette palette = QApplication::palette();
    static const std::map<std::string, QPalette::ColorRole> systemColors = {
        {"clBtnFace", QPalette::Button},       {"clBtnText", QPalette::ButtonText},
        {"clWindow", QPalette::Base},          {"clWindowText", QPalette::Text},
        {"clHighlight", QPalette::Highlight},  {"clHighlightText", QPalette::HighlightedText},
        {"clBtnHighlight", QPalette::Light},   {"clBtnShadow", QPalette::Dark},
        {"clInfoBk", QPalette::ToolTipBase},   {"clInfoText", QPalette::ToolTipText},
    };
    static const std::map<std::string, QColor> fixedColors = {
        {"clBlack", QColor(0, 0, 0)},          {"clMaroon", QColor(128, 0, 0)},
        {"clGreen", QColor(0, 128, 0)},        {"clOlive", QColor(128, 128, 0)},
        {"clNavy", QColor(0, 0, 128)},         {"clPurple", QColor(128, 0, 128)},
        {"clTeal", QColor(0, 128, 128)},       {"clGray", QColor(128, 128, 128)},
        {"clSilver", QColor(192, 192, 192)},   {"clRed", QColor(255, 0, 0)},
        {"clLime", QColor(0, 255, 0)},         {"clYellow", QColor(255, 255, 0)},
        {"clBlue", QColor(0, 0, 255)},         {"clFuchsia", QColor(255, 0, 255)},
        {"clAqua", QColor(0, 255, 255)},       {"clWhite", QColor(255, 255, 255)},
    };
    if (value.kind == TPropValue::Ident) {
        if (auto it = systemColors.find(value.text); it != systemColors.end())
            return palette.color(QPalette::Active, it->second);
        if (auto it = fixedColors.find(value.text); it != fixedColors.end())
            return it->second;
    }
    InvalidPropertyValue(c, property, "a colour");
}

bool ApplyFontSetting(const TComponent& c, const std::string& property, const std::string& sub,
                      const TPropValue& value, QFont& font, QColor& color)
{
    if (sub == "Name") {
        font.setFamily(QString::fromStdString(StringValue(c, property, value)));
        font.setStyleHint(QFont::SansSerif); // the stored face is rarely installed: a sans face stands in
    } else if (sub == "Height") {
        // Negative: the characters' height; positive: the cell height, leading included. Both are
        // pixels at the designed resolution.
        const int height = IntegerValue(c, property, value);
        if (height == 0)
            InvalidPropertyValue(c, property, "a non-zero height");
        font.setPixelSize(height < 0 ? -height : std::max(1, height * 11 / 13));
    } else if (sub == "Size") {
        const int points = IntegerValue(c, property, value);
        if (points <= 0)
            InvalidPropertyValue(c, property, "a positive size");
        font.setPointSize(points);
    } else if (sub == "Style") {
        if (value.kind != TPropValue::Set)
            InvalidPropertyValue(c, property, "a set");
        font.setBold(false);
        font.setItalic(false);
        font.setUnderline(false);
        font.setStrikeOut(false);
        for (const std::string& m : value.items) {
            if (m == "fsBold")
                font.setBold(true);
            else if (m == "fsItalic")
                font.setItalic(true);
            else if (m == "fsUnderline")
                font.setUnderline(true);
            else if (m == "fsStrikeOut")
                font.setStrikeOut(true);
            else
                InvalidPropertyValue(c, property, "fsBold, fsItalic, fsUnderline or fsStrikeOut");
        }
    } else if (sub == "Color") {
        color = ColorValue(c, property, value);
    } else if (sub == "Charset") {
        // The character set only chose a code page for the face; text is Unicode here.
        if (value.kind != TPropValue::Ident && value.kind != TPropValue::Integer)
            InvalidPropertyValue(c, property, "a character set");
    } else {
        return false;
    }
    return true;
}

// ---- TControl --------------------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl()
{
    if (parent_) {
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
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
    if (parent_) {
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    parent_ = parent;
    if (parent_) {
        if (tabOrder_ < 0)
            tabOrder_ = static_cast<int>(parent_->controls_.size());
        parent_->controls_.push_back(this);
    }
    if (widget_) {
        widget_->setParent(parent_ ? parent_->Widget() : nullptr);
        widget_->setGeometry(left_, top_, std::max(0, width_), std::max(0, height_));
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
    if (widget_)
        widget_->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

void TControl::SetAlign(TAlign align)
{
    align_ = align;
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
        static const std::map<std::string, TAlign> aligns = {{"alNone", alNone}, {"alTop", alTop},
            {"alBottom", alBottom}, {"alLeft", alLeft}, {"alRight", alRight}, {"alClient", alClient}};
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
        const QColor color = ColorValue(*this, name, value);
        if (widget_) {
            QPalette p = widget_->palette();
            p.setColor(widget_->backgroundRole(), color);
            widget_->setPalette(p);
            widget_->setAutoFillBackground(true);
        }
    } else if (name.rfind("Font.", 0) == 0 && widget_) {
        QFont font = widget_->font();
        QColor color = widget_->palette().color(widget_->foregroundRole());
        if (!ApplyFontSetting(*this, name, name.substr(5), value, font, color))
            TComponent::SetProperty(name, value);
        widget_->setFont(font);
        QPalette p = widget_->palette();
        p.setColor(widget_->foregroundRole(), color);
        p.setColor(QPalette::Text, color);
        widget_->setPalette(p);
    } else {
        TComponent::SetProperty(name, value);
    }
}

// ---- TWinControl -----------------------------------------------------------------------------

TWinControl::~TWinControl()
{
    while (!controls_.empty())
        delete controls_.back(); // its destructor takes it out of the list
}

void TWinControl::AlignControls()
{
    std::vector<TAlignItem> items;
    items.reserve(controls_.size());
    for (TControl* c : controls_)
        items.push_back({c->Align(), {c->Left(), c->Top(), c->Width(), c->Height()}});
    const std::vector<TBounds> bounds = AlignBounds(ClientWidth(), ClientHeight(), items);
    // Copy first: a control being placed may lay out its own controls, never ours.
    const std::vector<TControl*> controls = controls_;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i]->Align() == alNone)
            continue;
        const TBounds& b = bounds[i];
        const bool resized = b.width != controls[i]->Width() || b.height != controls[i]->Height();
        controls[i]->SetBounds(b.left, b.top, b.width, b.height);
        if (resized)
            if (auto* inner = dynamic_cast<TWinControl*>(controls[i]))
                inner->AlignControls();
    }
}

void TWinControl::RestackControls()
{
    for (TControl* c : controls_) {
        if (c->Widget())
            c->Widget()->raise();
        if (auto* inner = dynamic_cast<TWinControl*>(c))
            inner->RestackControls();
    }
}

std::vector<TControl*> TWinControl::TabList() const
{
    std::vector<TControl*> ordered = controls_;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
    std::vector<TControl*> list;
    for (TControl* c : ordered) {
        if (c->TabStop())
            list.push_back(c);
        if (auto* inner = dynamic_cast<TWinControl*>(c)) {
            std::vector<TControl*> sub = inner->TabList();
            list.insert(list.end(), sub.begin(), sub.end());
        }
    }
    return list;
}
