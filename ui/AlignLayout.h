// The alignment rule of a windowed control's inner area: top-aligned controls are stacked from the
// top edge down, bottom-aligned ones from the bottom edge up, then left- and right-aligned ones
// share what is left between them and a client-aligned one fills the rest. Within one alignment
// the control nearest to its edge goes first (for the bottom: the one whose bottom edge is lower).
#pragma once

#include <vector>

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

struct Bounds {
    int left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

struct AlignItem {
    TAlign align;
    Bounds bounds;
};

// The new bounds of every item, in the items' order. Unaligned items keep their bounds; aligned
// ones keep their own height (top, bottom) or width (left, right) even where the area is too small
// for them, so that later ones may overlap earlier ones.
std::vector<Bounds> AlignBounds(int clientWidth, int clientHeight, const std::vector<AlignItem>& items);
