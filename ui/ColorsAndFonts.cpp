// The colour and font settings read into Qt's colours and fonts.
#include "ui/ColorsAndFonts.h"

#include "core/Errors.h"

#include <QApplication>
#include <QFont>
#include <QWidget>

#include <algorithm>
#include <map>

// Translates stored colour and font settings into Qt values and puts fonts on widgets.
// ApplyFontSetting copies the widget's font and colour, has ApplyFontSettingTo change the copies,
// and writes them back only if the setting was recognised. The font's colour goes through
// ColorValue, so it accepts the same names and numbers as any other colour.
QColor ColorValue(const TComponent& c, const std::string& property, const TPropValue& value)
{
    if (value.kind == TPropValue::Integer) {
        if (value.integer < 0 || value.integer > 0xFFFFFF)
            InvalidPropertyValue(c, property, "a colour");
        // Red sits in the lowest byte: 0xFF8000 gives red 0x00, green 0x80 and blue 0xFF.
        const auto bgr = static_cast<unsigned>(value.integer);
        return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    }
    const QPalette palette = QApplication::palette();
    // The table is built once, so it holds palette roles and not colours; the colour itself is
    // looked up in the palette fetched on this call and follows a palette change.
    static const std::map<std::string, QPalette::ColorRole> systemColors = {
        {"clBtnFace", QPalette::Button},      {"clBtnText", QPalette::ButtonText},
        {"clWindow", QPalette::Base},         {"clWindowText", QPalette::Text},
        {"clHighlight", QPalette::Highlight}, {"clHighlightText", QPalette::HighlightedText},
        {"clBtnHighlight", QPalette::Light},  {"clBtnShadow", QPalette::Dark},
        {"clInfoBk", QPalette::ToolTipBase},  {"clInfoText", QPalette::ToolTipText},
    };
    static const std::map<std::string, QColor> fixedColors = {
        {"clBlack", QColor(0, 0, 0)},       {"clMaroon", QColor(128, 0, 0)},    {"clGreen", QColor(0, 128, 0)},
        {"clOlive", QColor(128, 128, 0)},   {"clNavy", QColor(0, 0, 128)},      {"clPurple", QColor(128, 0, 128)},
        {"clTeal", QColor(0, 128, 128)},    {"clGray", QColor(128, 128, 128)},  {"clSilver", QColor(192, 192, 192)},
        {"clRed", QColor(255, 0, 0)},       {"clLime", QColor(0, 255, 0)},      {"clYellow", QColor(255, 255, 0)},
        {"clBlue", QColor(0, 0, 255)},      {"clFuchsia", QColor(255, 0, 255)}, {"clAqua", QColor(0, 255, 255)},
        {"clWhite", QColor(255, 255, 255)},
    };
    if (value.kind == TPropValue::Ident) {
        if (auto it = systemColors.find(value.text); it != systemColors.end())
            return palette.color(QPalette::Active, it->second);
        if (auto it = fixedColors.find(value.text); it != fixedColors.end())
            return it->second;
    }
    // Reached by unknown names and by values that are neither integer nor identifier. No return
    // follows, so this code relies on InvalidPropertyValue not returning.
    InvalidPropertyValue(c, property, "a colour");
}

namespace {

bool ApplyFontSettingTo(const TComponent& c, const std::string& property, const std::string& sub,
                        const TPropValue& value, QFont& font, QColor& color)
{
    if (sub == "Name") {
        font.setFamily(QString::fromStdString(StringValue(c, property, value)));
        font.setStyleHint(QFont::SansSerif); // the stored face is rarely installed: a sans face stands in
    } else if (sub == "Height") {
        // Negative: the characters' height; positive: the cell height, leading included. Both are
        // pixels at the designed resolution.
        const int height = IntegerValue(c, property, value);
        if (height == 0)
            InvalidPropertyValue(c, property, "a non-zero height");
        // Integer arithmetic: -11 gives 11 pixels, and 13 gives 13 * 11 / 13 = 11 as well. A
        // height of 1 would come out as 0, which Qt does not take as a pixel size, hence the lower
        // limit of 1.
        font.setPixelSize(height < 0 ? -height : std::max(1, height * 11 / 13));
    } else if (sub == "Size") {
        const int points = IntegerValue(c, property, value);
        if (points <= 0)
            InvalidPropertyValue(c, property, "a positive size");
        // A QFont holds either a pixel or a point size, so when both Height and Size are given,
        // the one applied last counts.
        font.setPointSize(points);
    } else if (sub == "Style") {
        if (value.kind != TPropValue::Set)
            InvalidPropertyValue(c, property, "a set");
        // The set states the whole style, so the flags are cleared first; an empty set leaves a
        // plain font.
        font.setBold(false);
        font.setItalic(false);
        font.setUnderline(false);
        font.setStrikeOut(false);
        for (const std::string& m : value.items) {
            if (m == "fsBold")
                font.setBold(true);
            else if (m == "fsItalic")
                font.setItalic(true);
            else if (m == "fsUnderline")
                font.setUnderline(true);
            else if (m == "fsStrikeOut")
                font.setStrikeOut(true);
            else
                InvalidPropertyValue(c, property, "fsBold, fsItalic, fsUnderline or fsStrikeOut");
        }
    } else if (sub == "Color") {
        color = ColorValue(c, property, value);
    } else if (sub == "Charset") {
        // The character set only chose a code page for the face; text is Unicode here.
        if (value.kind != TPropValue::Ident && value.kind != TPropValue::Integer)
            InvalidPropertyValue(c, property, "a character set");
    } else {
        // Not an error at this level: the caller learns that the name is no font setting and can
        // handle it otherwise.
        return false;
    }
    return true;
}

} // namespace

bool ApplyFontSetting(const TComponent& c, const std::string& property, const std::string& sub, const TPropValue& value,
                      QWidget& widget, std::initializer_list<QPalette::ColorRole> colorRoles)
{
    QFont font = widget.font();
    // The list of roles must not be empty, as its first entry is read here. This colour is also
    // what a setting other than Color writes back to every listed role, so after a change of Name
    // alone the other roles take on the first one's colour.
    QColor color = widget.palette().color(*colorRoles.begin());
    if (!ApplyFontSettingTo(c, property, sub, value, font, color))
        return false;
    widget.setFont(font);
    QPalette p = widget.palette();
    for (QPalette::ColorRole role : colorRoles)
        p.setColor(role, color);
    widget.setPalette(p);
    return true;
}
