// What a cell of the grid shows of its value: a long or multi-line text only up to its first line
// break and at most kCellDisplayLimit characters, marked with an ellipsis when cut; editing gets it
// whole.
#pragma once

#include <QString>

#include <string>

constexpr int kCellDisplayLimit = 256;
QString CellDisplayText(const std::string& text);
