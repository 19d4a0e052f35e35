// Pieces of a frame held against another frame: whether two boxes meet, and how many pixels of a
// box differ between the two frames.
#pragma once
#include "tests/support/Screen.h"

namespace TestSupport {

inline bool overlaps(const Box& a, const Box& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

inline int pixelCount(const Box& box) { return (box.right - box.left + 1) * (box.bottom - box.top + 1); }

// The pixels of the box whose colour in `a` is not within tolerance of `b`'s on every channel.
inline int differingPixels(const Frame& a, const Frame& b, const Box& box, int tolerance = 12)
{
    int differing = 0;
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x)
            differing += near(a.at(x, y), b.at(x, y), tolerance) ? 0 : 1;
    return differing;
}

}  // namespace TestSupport
