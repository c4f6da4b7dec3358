// The message boxes.
#include "ui/MessageBoxes.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
// Holds one caption for the whole process and builds each box as a local object from a settings
// structure. ShowMessage and AskYesNo read the stored caption at the moment they are called, so a
// later title change affects only later boxes. ShowMessageBox itself uses just the settings it is
// given.
QString& ApplicationCaption()
{
    // Made on first use, so it is ready however early the first caller runs.
    static QString caption;
    return caption;
}
} // namespace

void SetApplicationCaption(const std::string& title)
{
    ApplicationCaption() = QString::fromStdString(title);
}

QMessageBox::StandardButton ShowMessageBox(const MessageBoxSettings& what)
{
    QMessageBox box(what.icon, what.caption, what.text, what.buttons, what.owner);
    // Qt's default guesses the format and would render text that looks like HTML.
    box.setTextFormat(Qt::PlainText);
    if (what.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(what.defaultButton);
    if (what.escapeButton != QMessageBox::NoButton)
        box.setEscapeButton(what.escapeButton);
    box.setWindowModality(Qt::ApplicationModal);
    if (what.centred) {
        // The box has to take its final size before it is shown, because the centring below works
        // from that size.
        box.adjustSize();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = box.frameGeometry();
            // The available area leaves out task bars and docks, so the box is centred in the
            // space windows can use.
            frame.moveCenter(screen->availableGeometry().center());
            box.move(frame.topLeft());
        }
    }
    // exec() runs its own event loop: timers and other events are still handled before this
    // returns.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void ShowMessage(const std::string& Msg)
{
    // The one button is both the default and the cancel button: Enter, Esc and the close control
    // all close the box.
    ShowMessageBox({.caption = ApplicationCaption(),
                    .text = QString::fromStdString(Msg),
                    .defaultButton = QMessageBox::Ok,
                    .escapeButton = QMessageBox::Ok,
                    .centred = true});
}

bool AskYesNo(const QString& question, QWidget* owner)
{
    return ShowMessageBox({.caption = ApplicationCaption(),
                           .text = question,
                           .icon = QMessageBox::Question,
                           .buttons = QMessageBox::Yes | QMessageBox::No,
                           .defaultButton = QMessageBox::Yes,
                           .escapeButton = QMessageBox::No,
                           .owner = owner}) == QMessageBox::Yes;
}
