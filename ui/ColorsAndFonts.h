// The colour and font settings of a definition, read into Qt's colours and fonts: Color, Font.* and
// a grid's TitleFont.*.
#pragma once

#include "core/PropValue.h"

#include <QColor>
#include <QPalette>

#include <initializer_list>
#include <string>

class QWidget;

// A colour as the definition stores it: clBtnFace, clWindow, clWindowText, ... (taken from the
// application's palette), or an integer 0x00BBGGRR.
QColor ColorValue(const TComponent& c, const std::string& property, const TPropValue& value);

// Applies Font.Name / Font.Height / Font.Size / Font.Style / Font.Color / Font.Charset (sub is the
// part after the dot) to the widget: the face to its font, the colour to the palette roles given
// (the first of them holds the colour the font has). False, and the widget untouched, when sub is
// no font setting.
bool ApplyFontSetting(const TComponent& c, const std::string& property, const std::string& sub, const TPropValue& value,
                      QWidget& widget, std::initializer_list<QPalette::ColorRole> colorRoles);
