// The control: a component with a Qt widget, a place inside its parent, an alignment and a place
// in the tab order, and the settings every control shares (place, size, caption, visibility,
// colour, font).
#pragma once

#include "core/Component.h"
#include "ui/AlignLayout.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

// Every sender in this program is a component.
using TObject = TComponent;
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TWinControl;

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
