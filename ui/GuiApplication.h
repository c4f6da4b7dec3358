// Qt's application object for this program: an exception that escapes an event handler is handed
// to the application object (TApplication) instead of crossing Qt's event loop.
#pragma once

#include <QApplication>

class GuiApplication : public QApplication {
public:
    GuiApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
