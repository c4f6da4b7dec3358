// The application object, its error box, and the hand-over of work to the event loop.
#include "core/ExceptionHandOver.h"
#include "ui/Application.h"

#include "core/MainThreadQueue.h"
#include "core/Errors.h"

#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <climits>
#include <unistd.h>

TApplication* Application = nullptr;

// ---- Pure rules --------------------------------------------------------------------------------

TStartupState StartupState(int showCommand)
{
    switch (showCommand) {
    case SW_SHOWMAXIMIZED: return TStartupState::Maximized;
    case SW_SHOWMINNOACTIVE: return TStartupState::MinimizedNoActivate;
    default: return TStartupState::Normal;
    }
}

std::string ApplicationTitle(std::string_view exeFileName)
{
    QString name = QString::fromUtf8(exeFileName.data(), static_cast<qsizetype>(exeFileName.size()));
    const qsizetype separator = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(separator + 1);
    if (const qsizetype dot = name.indexOf(QLatin1Char('.')); dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return {};
    // The first character stays as it is (one that needs two UTF-16 units counts as one).
    const qsizetype first = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return (name.left(first) + name.mid(first).toLower()).toStdString();
}

std::string ExecutableFileName()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath().toStdString();
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// ---- Qt's application ----------------------------------------------------------------------------

GuiApplication::GuiApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuiApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ApplicationHandleException(std::current_exception());
        return false;
    }
}

// ---- The main-thread queue on Qt's event loop ------------------------------------------------------

struct TApplication::QueueImpl : IMainThreadQueue {
    // Posted work is delivered to this object; what is still queued when it goes is dropped.
    QObject context;

    void Post(std::function<void()> fn) override
    {
        QMetaObject::invokeMethod(
            &context,
            [fn = std::move(fn)] {
                try {
                    fn();
                } catch (...) {
                    ApplicationHandleException(std::current_exception());
                }
            },
            Qt::QueuedConnection);
    }
};

// ---- The application object --------------------------------------------------------------------

TApplication::TApplication(const std::string& exeFileName)
    : TComponent(nullptr), title_(ApplicationTitle(exeFileName)), queue_(std::make_unique<QueueImpl>())
{
    SetName("Application");
    Application = this;

    // The classic look: Qt's own Windows style, in its colours.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) {
        QApplication::setStyle(style);
        QApplication::setPalette(style->standardPalette());
    }
    icon_ = QIcon(QStringLiteral(":/MAINICON"));
    QApplication::setWindowIcon(icon_);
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
    if (Application == this)
        Application = nullptr;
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
    if (ShowMainForm) {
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
    }
    QApplication::exec();
}

void TApplication::Terminate()
{
    terminated_ = true;
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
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
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title_),
                    QString::fromStdString(AddFullStop(message)), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText); // a message is never markup
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
