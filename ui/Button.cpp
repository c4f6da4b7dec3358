// The push button.
#include "ui/Button.h"

#include "core/Errors.h"
#include "core/ExceptionHandOver.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

// A push button that, like the system's own, is also pressed by Enter while it has the focus.
class PushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
            // The animated click ends in the clicked signal, so Enter reaches OnClick by the same
            // path as the mouse.
            animateClick();
            return;
        }
        QPushButton::keyPressEvent(e);
    }
};

} // namespace

TButton::TButton(TComponent* owner) : TWinControl(owner)
{
    auto* button = new PushButton;
    button->setAutoDefault(false);
    button->setDefault(false);
    // Button() casts whatever Widget() returns, so the push button has to be installed before
    // anything uses it.
    SetWidget(button);
    SetTabStop(true);
    SetBounds(0, 0, 75, 25);
    QObject::connect(button, &QPushButton::clicked, button, [this] { Click(); });
}

QPushButton* TButton::Button() const
{
    return static_cast<QPushButton*>(Widget());
}

void TButton::SetCaption(const std::string& caption)
{
    TWinControl::SetCaption(caption);
    // The caption is shown as it is: an ampersand is no accelerator mark here.
    QString text = QString::fromStdString(caption);
    // Qt draws a doubled ampersand as one: "Save & Close" is handed over as "Save && Close" and
    // looks unchanged. The stored caption keeps the single one.
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    Button()->setText(text);
}

void TButton::Click()
{
    // Click runs inside Qt's signal delivery, which exceptions must not pass through, so the
    // handler is called in a wrapper.
    if (OnClick)
        CallHandingOverExceptions([this] { OnClick(this); });
}

void TButton::SetProperty(const std::string& name, const TPropValue& value)
{
    if (name == "Default") {
        Button()->setDefault(BooleanValue(*this, name, value));
    } else if (name == "Cancel") {
        BooleanValue(*this, name, value);
    } else {
        TWinControl::SetProperty(name, value);
    }
}

void TButton::SetEventHandler(const std::string& event, const std::any& handler)
{
    if (event != "OnClick")
        return TWinControl::SetEventHandler(event, handler);
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, and the type
    // must match exactly: a bare lambda stored in the any is not accepted as a TNotifyEvent.
    const auto* h = std::any_cast<TNotifyEvent>(&handler);
    if (!h)
        throw EReadError("Error reading " + Name() + "." + event + ": the handler is not a notify event");
    OnClick = *h;
}
