// The simple message box.
#include "ui/MessageBoxes.h"

#include "ui/Application.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

void ShowMessage(const std::string& Msg)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(Application ? Application->Title() : std::string()),
                    QString::fromStdString(Msg), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    // The one button is both the default and the cancel button: Enter, Esc and the close control
    // all close the box.
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box.move(frame.topLeft());
    }
    box.exec();
}
