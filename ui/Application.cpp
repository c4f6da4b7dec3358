// The application object and its error box.
#include "ui/Application.h"

#include "core/Errors.h"
#include "core/ExceptionHandOver.h"
#include "core/MainThreadQueue.h"
#include "ui/EventLoopQueue.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QIcon>
#include <QMetaObject>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>

TApplication* Application = nullptr;

TApplication::TApplication(const std::string& exeFileName)
    : TComponent(nullptr), title_(ApplicationTitle(exeFileName)), queue_(std::make_unique<EventLoopQueue>())
{
    SetName("Application");
    Application = this;
    SetApplicationCaption(title_);

    // The classic look: Qt's own Windows style, in its colours.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) {
        QApplication::setStyle(style);
        QApplication::setPalette(style->standardPalette());
    }
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
    // The program's name towards the desktop (the window class, the task bar's grouping). The
    // display name stays unset: Qt would append it to every window title.
    QCoreApplication::setApplicationName(QString::fromStdString(title_));
    QGuiApplication::setDesktopFileName(QString::fromStdString(title_));
    // Only closing the main window ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    SetMainThreadQueue(queue_.get());
    SetApplicationHandleException([this](std::exception_ptr e) { HandleException(e); });
}

TApplication::~TApplication()
{
    DestroyComponents();
    SetApplicationHandleException(nullptr);
    if (MainThreadQueue() == queue_.get())
        SetMainThreadQueue(nullptr);
    queue_.reset();
    if (Application == this) {
        Application = nullptr;
        SetApplicationCaption("");
    }
}

void TApplication::Initialize()
{
    if (InitProc)
        InitProc();
}

TForm* TApplication::MainForm() const
{
    const auto& owned = Components();
    return std::find(owned.begin(), owned.end(), mainForm_) != owned.end() ? mainForm_ : nullptr;
}

void TApplication::FormCreated(TForm* form)
{
    if (!MainForm()) {
        mainForm_ = form;
        form->OnClosed = [this] { Terminate(); };
    }
    // What a minimised window is called on the desktop: the application's title.
    form->Widget()->setWindowIconText(QString::fromStdString(title_));
}

void TApplication::Run()
{
    if (!MainForm() || terminated_)
        return;
    switch (StartupState(ShowCommand)) {
    case TStartupState::Maximized:
        mainForm_->SetWindowState(wsMaximized);
        mainForm_->Show();
        break;
    case TStartupState::MinimizedNoActivate:
        mainForm_->ShowMinimizedNoActivate();
        break;
    case TStartupState::Normal:
        mainForm_->Show();
        break;
    }
    QApplication::exec();
}

void TApplication::Terminate()
{
    terminated_ = true;
    queue_->EndWaits(); // a statement running on behalf of a handler is stopped
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void TApplication::HandleException(std::exception_ptr error)
{
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        // The silent exception.
    } catch (const std::exception& e) {
        ShowException(e.what());
    } catch (...) {
        ShowException("Unknown exception");
    }
}

void TApplication::ShowException(const std::string& message)
{
    // Over the main window while it is shown; before that, on its own.
    TForm* main = MainForm();
    QWidget* owner = main && main->Widget()->isVisible() ? main->Widget() : nullptr;
    ShowMessageBox({.caption = QString::fromStdString(title_),
                    .text = QString::fromStdString(AddFullStop(message)),
                    .icon = QMessageBox::Critical,
                    .owner = owner});
}
