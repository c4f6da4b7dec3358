// The text a cell shows.
#include "ui/grid/CellText.h"

#include <string_view>

QString CellDisplayText(const std::string& text)
{
    std::string_view shown = text;
    bool cut = false;
    if (const std::size_t lineEnd = shown.find_first_of("\r\n"); lineEnd != std::string_view::npos) {
        shown = shown.substr(0, lineEnd);
        cut = true;
    }
    // A character takes at most four bytes: converting more than this never adds to what shows.
    if (shown.size() > 4 * std::size_t(kCellDisplayLimit)) {
        shown = shown.substr(0, 4 * std::size_t(kCellDisplayLimit));
        cut = true;
    }
    QString result = QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
    if (result.size() > kCellDisplayLimit) {
        qsizetype keep = kCellDisplayLimit;
        if (result.at(keep - 1).isHighSurrogate())
            --keep;
        result.truncate(keep);
        cut = true;
    }
    return cut ? result + QChar(0x2026) : result;
}
