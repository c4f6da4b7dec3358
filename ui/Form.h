// The form: a top-level window whose controls and components come from its definition, read when
// the form is constructed. A form publishes, by name, the references the definition fills and the
// handlers its events are bound to.
#pragma once

#include "core/Errors.h"
#include "ui/WinControl.h"

#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override; // hides the window, destroys the controls, then the other components
    const char* ClassName() const override { return "TForm"; }

    // The inner area of the window.
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientSize(int width, int height);
    // Left and top are the window's outer top-left corner on the screen.
    void SetBounds(int left, int top, int width, int height) override;
    void SetCaption(const std::string& caption) override;

    int PixelsPerInch() const { return pixelsPerInch_; }
    int TextHeight() const { return textHeight_; }
    void SetWindowState(TWindowState state);

    void Show();
    // Shows the window minimised without making it the active window.
    void ShowMinimizedNoActivate();
    void Close();
    bool Visible() const;

    // Called when the window is closed by the user; a main window ends the program.
    std::function<void()> OnClosed;

    void SetProperty(const std::string& name, const TPropValue& value) override;
    std::any MethodAddress(const std::string& name) override;
    void Loaded() override;

    // The reader tells the form about every component it creates; a published reference of that
    // name is set to it.
    void BindPublishedField(const std::string& name, TComponent* component);
    // How the form's global reference (like Form1) is reset when the form is destroyed.
    void SetGlobalReference(std::function<void()> reset) { resetGlobalReference_ = std::move(reset); }

    // The resolution of the screen the window opens on, in logical pixels per inch. Tests replace it.
    static std::function<int()> ScreenPixelsPerInch;

protected:
    // Reads the definition stored as the Qt resource `resource` into this form (EReadError when it
    // is missing or malformed).
    void ReadDefinition(const char* resource);
    void ReadDefinitionText(std::string_view text);

    template <class T> void Published(const std::string& name, T*& field);
    template <class F, class... A> void Published(const std::string& name, void (F::*method)(A...));

private:
    void ScaleForScreen();
    void SetTabChain();

    std::map<std::string, std::function<void(TComponent*)>> fields_;
    std::map<std::string, std::any> methods_;
    std::function<void()> resetGlobalReference_;
    int pixelsPerInch_ = 96;
    int textHeight_ = 0;
    TWindowState windowState_ = wsNormal;
};

template <class T> void TForm::Published(const std::string& name, T*& field)
{
    fields_[name] = [this, &field, name](TComponent* component) {
        T* typed = dynamic_cast<T*>(component);
        if (!typed)
            throw EReadError("Error reading " + Name() + ": " + name + " is a " + component->ClassName() +
                             ", not the published kind");
        field = typed;
    };
}

template <class F, class... A> void TForm::Published(const std::string& name, void (F::*method)(A...))
{
    F* self = static_cast<F*>(this);
    methods_[name] =
        std::function<void(A...)>([self, method](A... args) { (self->*method)(std::forward<A>(args)...); });
}
