// The message boxes: the one place a box is built (every box of the program is application-modal
// and shows its text as plain text, never as markup), and the simple message box and the yes/no
// question built with it. Both take the application's title as their caption, which the
// application object hands over here (so the boxes need nothing of the application).
#pragma once

#include <QMessageBox>
#include <QString>

#include <string>

// What a box shows and where.
struct MessageBoxSettings {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // The button Enter presses, and the one Esc and the close control press; none when NoButton.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
    // The window the box lies over; none: a box of its own.
    QWidget* owner = nullptr;
    // Centred on the primary screen.
    bool centred = false;
};

// Shows the box and returns the button the user pressed, once the box is closed.
QMessageBox::StandardButton ShowMessageBox(const MessageBoxSettings& what);

// The simple message box: the text, the application's title as the caption, one OK button; returns
// when the user has closed it.
void ShowMessage(const std::string& Msg);

// A question over owner with Yes and No, the application's title as the caption: Enter answers Yes,
// Esc and the close control No. True for Yes.
bool AskYesNo(const QString& question, QWidget* owner);

// The caption of the simple box and the question: the application's title while the application
// object exists (it sets it when it is made and clears it when it goes), else empty.
void SetApplicationCaption(const std::string& title);
