// The icons painted beside the panels' figures, by the bright colour each has of its own (the
// colours of data/art/icons.frames), and a probe that finds one in a frame beside a figure.
#pragma once
#include "tests/support/Screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace TestSupport {

struct FigureIcon {
    const char* name;
    Rgb colour;
};

inline constexpr FigureIcon kPeopleIcon{"people", {214, 156, 108}};
inline constexpr FigureIcon kCoinsIcon{"coins", {246, 204, 36}};
inline constexpr FigureIcon kIncomeIcon{"income", {96, 210, 96}};
inline constexpr FigureIcon kHourglassIcon{"hourglass", {176, 214, 238}};
inline constexpr FigureIcon kCalendarIcon{"calendar", {204, 48, 40}};
inline constexpr FigureIcon kSwordIcon{"sword", {206, 216, 230}};
inline constexpr FigureIcon kShieldIcon{"shield", {70, 116, 206}};
inline constexpr FigureIcon kBowIcon{"bow", {186, 120, 52}};
inline constexpr FigureIcon kBootIcon{"boot", {160, 98, 50}};
inline constexpr FigureIcon kRangeIcon{"range", {236, 66, 52}};
inline constexpr FigureIcon kQuiverIcon{"quiver", {128, 78, 40}};
inline constexpr FigureIcon kMenIcon{"men", {178, 186, 200}};
inline constexpr FigureIcon kHitsIcon{"hits", {250, 120, 40}};

// The pixels of the box (clipped to the frame) within `tolerance` of the colour, each channel.
inline int pixelsNear(const Frame& frame, const Rgb& colour, Box box, int tolerance = 10)
{
    int count = 0;
    for (int y = std::max(0, box.top); y <= std::min(frame.height - 1, box.bottom); ++y)
        for (int x = std::max(0, box.left); x <= std::min(frame.width - 1, box.right); ++x) {
            const Rgb p = frame.at(x, y);
            if (std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
                std::abs(p.b - colour.b) <= tolerance)
                ++count;
        }
    return count;
}

// Success when at least `least` pixels of the icon's colour lie in the box; the failure names the
// icon and the box, and keeps the frame as a PNG.
inline ::testing::AssertionResult iconIn(const Frame& frame, const FigureIcon& icon, Box box, int least = 12)
{
    const int found = pixelsNear(frame, icon.colour, box);
    if (found >= least)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the " << icon.name << " icon is not in " << box << " (" << found
                                         << " pixels of its colour) " << saveFailedFrame(frame);
}

// The box of `width` x `height` pixels whose right edge lies `gap` pixels left of x, centred on y.
inline Box leftOf(int x, int y, int width = 36, int height = 30, int gap = 1)
{
    return Box{x - gap - width, y - height / 2, x - gap - 1, y + height / 2};
}

}  // namespace TestSupport
