// The form: its top-level window, the settings of its definition, scaling, layout and tab order.
#include "ui/Form.h"

#include "ui/DefinitionReader.h"
#include "ui/FormScaling.h"

#include <QCloseEvent>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

// The form's top-level window: lays the controls out whenever its inner area changes size and
// tells the form when the user closes it.
class FormWindow : public QWidget {
public:
    explicit FormWindow(TForm& form) : form_(form) {}

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        form_.AlignControls();
    }

    void closeEvent(QCloseEvent* e) override
    {
        QWidget::closeEvent(e);
        if (e->isAccepted() && form_.OnClosed)
            form_.OnClosed();
    }

private:
    TForm& form_;
};

} // namespace

std::function<int()> TForm::ScreenPixelsPerInch = [] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96;
};

TForm::TForm(TComponent* owner) : TWinControl(owner)
{
    auto* window = new FormWindow(*this);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    SetWidget(window);
    SetBounds(0, 0, 320, 240);
}

TForm::~TForm()
{
    if (resetGlobalReference_)
        resetGlobalReference_();
    if (Widget())
        Widget()->hide();
    // The controls go with the window (TWinControl), the other components after it (TComponent).
}

int TForm::ClientWidth() const
{
    return Widget()->width();
}

int TForm::ClientHeight() const
{
    return Widget()->height();
}

void TForm::SetClientSize(int width, int height)
{
    Widget()->resize(std::max(0, width), std::max(0, height));
    AlignControls();
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    // The place is the outer corner of the window; the size, until the frame is known, its inner
    // area.
    TWinControl::SetBounds(left, top, width, height);
    Widget()->move(left, top);
    Widget()->resize(std::max(0, width), std::max(0, height));
}

void TForm::SetCaption(const std::string& caption)
{
    TWinControl::SetCaption(caption);
    Widget()->setWindowTitle(QString::fromStdString(caption));
}

void TForm::SetWindowState(TWindowState state)
{
    windowState_ = state;
    if (!Widget()->isVisible())
        return;
    switch (state) {
    case wsNormal:
        Widget()->showNormal();
        break;
    case wsMinimized:
        Widget()->showMinimized();
        break;
    case wsMaximized:
        Widget()->showMaximized();
        break;
    }
}

void TForm::Show()
{
    // No control was chosen for the focus: the first one in tab order takes it once the window
    // becomes active.
    if (!Widget()->focusWidget()) {
        const std::vector<TControl*> tabs = TabList();
        if (!tabs.empty())
            tabs.front()->Widget()->setFocus(Qt::ActiveWindowFocusReason);
    }
    switch (windowState_) {
    case wsNormal:
        Widget()->show();
        break;
    case wsMinimized:
        Widget()->showMinimized();
        break;
    case wsMaximized:
        Widget()->showMaximized();
        break;
    }
}

void TForm::ShowMinimizedNoActivate()
{
    windowState_ = wsMinimized;
    Widget()->setAttribute(Qt::WA_ShowWithoutActivating, true);
    Widget()->showMinimized();
}

void TForm::Close()
{
    Widget()->close();
}

bool TForm::Visible() const
{
    return Widget()->isVisible();
}

void TForm::SetProperty(const std::string& name, const TPropValue& value)
{
    if (name == "Left") {
        SetBounds(IntegerValue(*this, name, value), Top(), ClientWidth(), ClientHeight());
    } else if (name == "Top") {
        SetBounds(Left(), IntegerValue(*this, name, value), ClientWidth(), ClientHeight());
    } else if (name == "ClientWidth") {
        SetClientSize(IntegerValue(*this, name, value), ClientHeight());
    } else if (name == "ClientHeight") {
        SetClientSize(ClientWidth(), IntegerValue(*this, name, value));
    } else if (name == "PixelsPerInch") {
        pixelsPerInch_ = IntegerValue(*this, name, value);
    } else if (name == "TextHeight") {
        textHeight_ = IntegerValue(*this, name, value);
    } else if (name == "OldCreateOrder" || name == "AutoScroll") {
        // The creation event would come after construction either way (none is bound), and the
        // window never shows scroll bars.
        BooleanValue(*this, name, value);
    } else if (name == "WindowState") {
        const std::string& s = IdentValue(*this, name, value);
        if (s == "wsNormal")
            windowState_ = wsNormal;
        else if (s == "wsMinimized")
            windowState_ = wsMinimized;
        else if (s == "wsMaximized")
            windowState_ = wsMaximized;
        else
            InvalidPropertyValue(*this, name, "wsNormal, wsMinimized or wsMaximized");
    } else if (name == "Position") {
        // Only the designed place is supported: the window opens where the definition puts it.
        if (IdentValue(*this, name, value) != "poDesigned")
            InvalidPropertyValue(*this, name, "poDesigned");
    } else {
        TWinControl::SetProperty(name, value);
    }
}

std::any TForm::MethodAddress(const std::string& name)
{
    auto it = methods_.find(name);
    return it == methods_.end() ? std::any() : it->second;
}

void TForm::BindPublishedField(const std::string& name, TComponent* component)
{
    if (auto it = fields_.find(name); it != fields_.end())
        it->second(component);
}

void TForm::ReadDefinition(const char* resource)
{
    QFile file(QString::fromUtf8(resource));
    if (!file.open(QIODevice::ReadOnly))
        throw EReadError(std::string("Resource ") + resource + " not found");
    const QByteArray text = file.readAll();
    ReadDefinitionText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

void TForm::ReadDefinitionText(std::string_view text)
{
    ReadComponents(*this, ParseDefinition(text),
                   [this](const std::string& name, TComponent* component) { BindPublishedField(name, component); });
}

void TForm::Loaded()
{
    TWinControl::Loaded();
    ScaleForScreen();
    AlignControls();
    RestackControls();
    SetTabChain();
}

void TForm::ScaleForScreen()
{
    const QFont designFont = Widget()->font();
    const int designFontHeight = -designFont.pixelSize();
    if (designFont.pixelSize() <= 0 || textHeight_ <= 0)
        return;
    // The stand-in face may be taller or shorter than the designed one: what counts is how its
    // text height changes, measured against its height at the designed size.
    auto measured = [&](int fontHeight) {
        QFont f = designFont;
        f.setPixelSize(std::abs(fontHeight));
        return QFontMetrics(f).height();
    };
    const int base = measured(designFontHeight);
    const ScalingRule s =
        FormScaling(pixelsPerInch_, ScreenPixelsPerInch(), designFontHeight, textHeight_,
                    [&](int fontHeight) { return base > 0 ? MulDiv(textHeight_, measured(fontHeight), base) : 0; });
    if (s.fontHeight != designFontHeight) {
        QFont f = designFont;
        f.setPixelSize(std::abs(s.fontHeight));
        Widget()->setFont(f);
    }
    if (!s.scaleBounds)
        return;
    const int width = MulDiv(ClientWidth(), s.numerator, s.denominator);
    const int height = MulDiv(ClientHeight(), s.numerator, s.denominator);
    std::function<void(TWinControl&)> scaleInside = [&](TWinControl& parent) {
        for (TControl* c : parent.Controls()) {
            const Bounds b = ScaleBounds({c->Left(), c->Top(), c->Width(), c->Height()}, s.numerator, s.denominator);
            c->SetBounds(b.left, b.top, b.width, b.height);
            if (auto* inner = dynamic_cast<TWinControl*>(c))
                scaleInside(*inner);
        }
    };
    scaleInside(*this);
    Widget()->resize(width, height);
}

void TForm::SetTabChain()
{
    const std::vector<TControl*> tabs = TabList();
    for (std::size_t i = 0; i + 1 < tabs.size(); ++i)
        QWidget::setTabOrder(tabs[i]->Widget(), tabs[i + 1]->Widget());
}
