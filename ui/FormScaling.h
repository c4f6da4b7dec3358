// The window's scaling rule at a screen resolution other than the one it was designed at: the
// font height follows the ratio of the resolutions; when the scaled font's text height then
// differs from the designed one, every size and place follows the ratio of the text heights.
#pragma once

#include "ui/AlignLayout.h"

#include <functional>

// a × numerator / denominator, rounded half away from zero.
int MulDiv(int a, int numerator, int denominator);

struct ScalingRule {
    int fontHeight = 0; // the font height to use (negative: characters' height in pixels)
    bool scaleBounds = false;
    int numerator = 1;   // the new text height
    int denominator = 1; // the designed text height
};

// designPpi / designFontHeight / designTextHeight: what the definition stores (PixelsPerInch,
// Font.Height, TextHeight). textHeightOf(fontHeight) measures the text height of the window font
// at that height. At the designed resolution nothing changes.
ScalingRule FormScaling(int designPpi, int screenPpi, int designFontHeight, int designTextHeight,
                        const std::function<int(int fontHeight)>& textHeightOf);

// A control's bounds scaled: left and top are scaled, and so are the right and bottom edges; the
// size is what lies between the scaled edges.
Bounds ScaleBounds(const Bounds& b, int numerator, int denominator);
