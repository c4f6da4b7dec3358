// The push button: a caption and a click event. A click comes from the mouse, from Space, or from
// Enter while the button has the focus.
#pragma once

#include "ui/WinControl.h"

class QPushButton;

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);
    const char* ClassName() const override { return "TButton"; }

    QPushButton* Button() const;
    void SetCaption(const std::string& caption) override;
    // Runs OnClick; an exception that escapes it goes to the application's error box.
    void Click();

    TNotifyEvent OnClick;

    void SetProperty(const std::string& name, const TPropValue& value) override;
    void SetEventHandler(const std::string& event, const std::any& handler) override;
};
