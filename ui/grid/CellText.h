// What a cell of the grid shows of its value: a long or multi-line text only up to its first line
// break and at most kCellDisplayLimit characters, marked with an ellipsis when cut; editing gets it
// whole.
#pragma once

#include <QString>

#include <cstddef>
#include <string>

constexpr int kCellDisplayLimit = 256;
// The bytes of a text that decide what its cell shows: a character takes at most four, and one
// byte more tells that the text goes on.
constexpr std::size_t kCellDisplayBytes = 4 * std::size_t(kCellDisplayLimit) + 1;
QString CellDisplayText(const std::string& text);
