// Qt's application object, with exceptions handed over.
#include "ui/GuiApplication.h"

#include "core/ExceptionHandOver.h"

GuiApplication::GuiApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuiApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false; // an event whose handler failed counts as not handled
    CallHandingOverExceptions([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
