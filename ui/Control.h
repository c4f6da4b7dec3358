// The visible components: a control is a component with a Qt widget, a place inside its parent,
// an alignment and a place in the tab order; a windowed control can hold other controls and lays
// out the aligned ones whenever its inner area changes size.
#pragma once

#include "ui/AlignLayout.h"
#include "core/Component.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

// Every sender in this program is a component.
using TObject = TComponent;
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TWinControl;

// A colour as the definition stores it: clBtnFace, clWindow, clWindowText, ... (taken from the
// application's palette), or an integer 0x00BBGGRR.
QColor ColorValue(const TComponent& c, const std::string& property, const TPropValue& value);
// Applies Font.Name / Font.Height / Font.Style / Font.Color / Font.Charset (sub is the part after
// the dot) to a font and a palette; false when sub is no font setting.
bool ApplyFontSetting(const TComponent& c, const std::string& property, const std::string& sub,
                      const TPropValue& value, QFont& font, QColor& color);

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override; // leaves its parent, then destroys its widget

    QWidget* Widget() const { return widget_; }
    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    virtual void SetBounds(int left, int top, int width, int height);

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    int TabOrder() const { return tabOrder_; }
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool value);

    const std::string& Caption() const { return caption_; }
    virtual void SetCaption(const std::string& caption);

    void SetProperty(const std::string& name, const TPropValue& value) override;
    void Loaded() override;

protected:
    // Called once by each control's constructor with the widget it shows.
    void SetWidget(QWidget* widget);
    // The control's name or caption as the accessible name of its widget.
    void UpdateAccessibleName();

private:
    QPointer<QWidget> widget_;
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = alNone;
    int tabOrder_ = -1;
    bool tabStop_ = false;
    std::string caption_;
};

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
    friend class TControl;
    std::vector<TControl*> controls_;
};
