// The alignment rule (see AlignLayout.h).
#include "ui/AlignLayout.h"

#include <algorithm>

// Starts from a copy of every item's bounds and cuts aligned items, one after another, out of a
// shrinking free rectangle held in left, top, right and bottom. Each alignment gets its own pass,
// which sorts item indexes rather than items, so results stay in the caller's order.
std::vector<Bounds> AlignBounds(int clientWidth, int clientHeight, const std::vector<AlignItem>& items)
{
    std::vector<Bounds> result;
    result.reserve(items.size());
    for (const AlignItem& item : items)
        result.push_back(item.bounds);

    int left = 0, top = 0, right = clientWidth, bottom = clientHeight;

    // Which of two controls of the same alignment goes first: the one nearer to that edge; on a
    // tie, the one defined first.
    auto nearerToEdge = [&](TAlign align) {
        return [&, align](std::size_t a, std::size_t b) {
            const Bounds& x = items[a].bounds;
            const Bounds& y = items[b].bounds;
            switch (align) {
            case alTop:
                return x.top < y.top;
            case alBottom:
                return x.top + x.height > y.top + y.height;
            case alLeft:
                return x.left < y.left;
            case alRight:
                return x.left + x.width > y.left + y.width;
            default:
                return false;
            }
        };
    };

    // The order of passes decides who gets the corners. In a 100 x 80 area, a top item 20 high
    // becomes {0, 0, 100, 20}, a left item 30 wide then gets {0, 20, 30, 60}, and a client item
    // {30, 20, 70, 60}.
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].align == align)
                order.push_back(i);
        // The comparison reads the original bounds in items, so positions already assigned in
        // result cannot affect it.
        std::stable_sort(order.begin(), order.end(), nearerToEdge(align));
        for (std::size_t i : order) {
            Bounds& b = result[i];
            switch (align) {
            case alTop:
                b = {left, top, std::max(0, right - left), b.height};
                top += b.height;
                break;
            case alBottom:
                b = {left, bottom - b.height, std::max(0, right - left), b.height};
                bottom -= b.height;
                break;
            case alLeft:
                b = {left, top, b.width, std::max(0, bottom - top)};
                left += b.width;
                break;
            case alRight:
                b = {right - b.width, top, b.width, std::max(0, bottom - top)};
                right -= b.width;
                break;
            case alClient:
                // The free rectangle is not reduced here, so several client items all get the same
                // bounds.
                b = {left, top, std::max(0, right - left), std::max(0, bottom - top)};
                break;
            case alNone:
                break;
            }
        }
    }
    return result;
}
