// The scaling rule (see FormScaling.h).
#include "ui/FormScaling.h"

#include <cstdint>
#include <cstdlib>

// Works in whole numbers throughout. FormScaling chooses a font height and, if the measured text
// height departs from the designed one, a ratio; ScaleBounds applies such a ratio to one control's
// rectangle. Both round through MulDiv, so equal inputs land on the same pixel.
int MulDiv(int a, int numerator, int denominator)
{
    if (denominator == 0)
        return a;
    // The product of two 32-bit values can exceed 32 bits, so it is formed in 64.
    const std::int64_t p = static_cast<std::int64_t>(a) * numerator;
    // Half the divisor is added to the magnitude and the sign put back last: 5 × 1 / 2 gives (5 +
    // 1) / 2 = 3, and -5 gives -3.
    const std::int64_t half = std::llabs(denominator) / 2;
    const bool negative = (p < 0) != (denominator < 0);
    const std::int64_t q = (std::llabs(p) + half) / std::llabs(denominator);
    return static_cast<int>(negative ? -q : q);
}

ScalingRule FormScaling(int designPpi, int screenPpi, int designFontHeight, int designTextHeight,
                        const std::function<int(int fontHeight)>& textHeightOf)
{
    ScalingRule s;
    s.fontHeight = designFontHeight;
    if (designPpi <= 0 || screenPpi <= 0 || screenPpi == designPpi)
        return s;
    s.fontHeight = MulDiv(designFontHeight, screenPpi, designPpi);
    // A small font may round to 0, which would lose the sign that tells the two kinds of height
    // apart.
    if (s.fontHeight == 0)
        s.fontHeight = designFontHeight < 0 ? -1 : 1;
    const int newTextHeight = textHeightOf(s.fontHeight);
    if (designTextHeight > 0 && newTextHeight > 0 && newTextHeight != designTextHeight) {
        s.scaleBounds = true;
        s.numerator = newTextHeight;
        s.denominator = designTextHeight;
    }
    return s;
}

Bounds ScaleBounds(const Bounds& b, int numerator, int denominator)
{
    const int left = MulDiv(b.left, numerator, denominator);
    const int top = MulDiv(b.top, numerator, denominator);
    // Scaling edges keeps touching controls touching: left 1, width 1 at 3/2 gives edges 2 and 3,
    // so width 1, where scaling the width alone would give 2.
    const int right = MulDiv(b.left + b.width, numerator, denominator);
    const int bottom = MulDiv(b.top + b.height, numerator, denominator);
    return {left, top, right - left, bottom - top};
}
