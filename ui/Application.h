// The application object: one per process. It carries the title and the main icon, owns the
// forms and knows the main window (the first form created), runs the event loop, and shows the
// error box for exceptions that reach it. It also connects the data layer to the event loop: work
// posted from any thread runs on the user-interface thread.
#pragma once

#include "core/Component.h"
#include "ui/ApplicationTitle.h"
#include "ui/Form.h"
#include "ui/StartupState.h"

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>

class EventLoopQueue;

class TApplication : public TComponent {
public:
    // Needs a QApplication. Sets the global Application to itself.
    explicit TApplication(const std::string& exeFileName = ExecutableFileName());
    ~TApplication() override; // destroys the forms first
    const char* ClassName() const override { return "TApplication"; }

    const std::string& Title() const { return title_; }
    // The main window: the first form created, while it exists.
    TForm* MainForm() const;
    bool Terminated() const { return terminated_; }

    // The initialisation step: runs InitProc, which the COM support sets.
    std::function<void()> InitProc;
    void Initialize();

    // Creates a form owned by the application. The reference is set before the form is
    // constructed (it is valid while the definition is read) and reset when construction fails;
    // the first form created becomes the main window.
    template <class T> void CreateForm(T*& reference);

    // The show request of process start (none reaches a Linux process: SW_SHOWDEFAULT).
    int ShowCommand = SW_SHOWDEFAULT;
    // Shows the main window as the show request asks and runs the event loop until Terminate.
    void Run();
    // Ends the event loop: a quit request posted to it; a wait that keeps the loop running
    // (a statement on a worker) ends at once.
    void Terminate();

    // The error box for an exception that no one else handles; EAbort is shown not at all.
    void HandleException(std::exception_ptr error);
    void ShowException(const std::string& message);

private:
    void FormCreated(TForm* form);

    std::string title_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    std::unique_ptr<EventLoopQueue> queue_;
};

extern TApplication* Application;

template <class T> void TApplication::CreateForm(T*& reference)
{
    void* memory = ::operator new(sizeof(T));
    reference = static_cast<T*>(memory);
    T* form = nullptr;
    try {
        form = new (memory) T(this);
    } catch (...) {
        reference = nullptr;
        ::operator delete(memory);
        throw;
    }
    form->SetGlobalReference([&reference, form] {
        if (reference == form)
            reference = nullptr;
    });
    FormCreated(form);
}
