// What the end-to-end tests see of a card in a frame of the game's window: its frame, its buttons and whether they take input.
#pragma once
#include "tests/support/Screen.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ProgramKit {

// A card is a box in the middle of the window, in a thin gold frame, with its buttons on one row
// at its foot: one across the middle (OK alone) or two either side of it (OK and Cancel). Its
// buttons are grey while it waits for the player to have read it and green once it takes input.
enum class CardButtons { NoCard, Ok, OkAndCancel };

// A card as the window shows it: its frame's outer edges, its buttons' faces and whether they
// take input (lit) or wait (grey); neither while the frame shows a button half lit.
struct CardSeen {
    TestSupport::Box box{};
    CardButtons buttons = CardButtons::NoCard;
    std::vector<TestSupport::Box> faces;
    bool lit = false;
    bool grey = false;
};

inline bool isCardFrameGold(const TestSupport::Rgb& c)
{
    return c.r >= 150 && c.r - c.g >= 25 && c.r - c.g <= 60 && c.g - c.b >= 60 && c.g - c.b <= 125;
}
// A button's face lit (green, a hover's light over it included) or greyed.
inline bool isButtonLit(const TestSupport::Rgb& c) { return c.g >= 70 && c.g > c.r + 40 && c.g > c.b + 40; }
inline bool isButtonGrey(const TestSupport::Rgb& c)
{
    return c.r >= 40 && c.r <= 100 && std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) <= 12;
}

namespace CardLook {

// The gold of a side of the frame at (x, y) or a pixel beside it on the row.
inline bool goldAcross(const TestSupport::Frame& frame, int x, int y)
{
    for (int d = -1; d <= 1; ++d)
        if (isCardFrameGold(frame.at(x + d, y)))
            return true;
    return false;
}
// The rows a vertical gold line through (x, y) spans.
inline std::pair<int, int> goldRun(const TestSupport::Frame& frame, int x, int y)
{
    int top = y, bottom = y;
    while (top > 0 && goldAcross(frame, x, top - 1))
        --top;
    while (bottom + 1 < frame.height && goldAcross(frame, x, bottom + 1))
        ++bottom;
    return {top, bottom};
}
// A gold line along the row `y` from `left` to `right`, looked at every 8 pixels; the pointer may
// stand over a few of them.
inline bool goldRow(const TestSupport::Frame& frame, int left, int right, int y)
{
    int looked = 0, gold = 0;
    for (int x = left + 4; x <= right - 4; x += 8) {
        ++looked;
        gold += isCardFrameGold(frame.at(x, y));
    }
    return looked > 0 && gold * 8 >= looked * 7;
}
// The outermost gold row within 6 rows of `y`, looked for from `outside` of it inward; -1 when none.
inline int goldRowNear(const TestSupport::Frame& frame, int left, int right, int y, int outside)
{
    for (int d = 6; d >= -6; --d)
        if (goldRow(frame, left, right, y + d * outside))
            return y + d * outside;
    return -1;
}
// The frame of a card centred in the window: a gold rectangle whose sides stand as far from the
// middle on either hand and above as below, looked for along the row `y`. The pointer may stand
// over one side: that side's line is then cut short, but lies within the other's.
inline std::optional<TestSupport::Box> frameBoxAlong(const TestSupport::Frame& frame, int y)
{
    const int cx = frame.width / 2, cy = frame.height / 2;
    const auto centred = [&](std::pair<int, int> run) {
        return run.second - run.first >= 40 && std::abs(run.first + run.second - (2 * cy - 1)) <= 12;
    };
    const auto within = [](std::pair<int, int> part, std::pair<int, int> whole) {
        return part.first >= whole.first - 3 && part.second <= whole.second + 3 &&
               2 * (part.second - part.first) >= whole.second - whole.first;
    };
    for (int x = cx - 1; x > 1; --x) {
        if (!isCardFrameGold(frame.at(x, y)))
            continue;
        const std::pair<int, int> left = goldRun(frame, x, y);
        const int mirrored = 2 * cx - 1 - x;
        for (int r = mirrored - 3; r <= mirrored + 3; ++r) {
            if (!isCardFrameGold(frame.at(r, y)))
                continue;
            const std::pair<int, int> right = goldRun(frame, r, y);
            const std::pair<int, int> side = centred(left) ? left : right;
            if (!centred(side) || !within(left, side) || !within(right, side))
                continue;
            // The sides' lines may stop short of the corners: the top and bottom lines are looked
            // for about their ends.
            const int top = goldRowNear(frame, x, r, side.first, -1), bottom = goldRowNear(frame, x, r, side.second, 1);
            if (top >= 0 && bottom >= 0 && std::abs(top + bottom - (2 * cy - 1)) <= 3)
                return TestSupport::Box{x, top, r, bottom};
        }
    }
    return std::nullopt;
}
// The frame looked for along the window's middle row, and a row above and below it where the
// pointer stands over that row's sides.
inline std::optional<TestSupport::Box> frameBox(const TestSupport::Frame& frame)
{
    for (const int dy : {0, -24, 24})
        if (std::optional<TestSupport::Box> box = frameBoxAlong(frame, frame.height / 2 + dy))
            return box;
    return std::nullopt;
}
// A button's face: lit or greyed.
inline bool isFace(const TestSupport::Rgb& c) { return isButtonLit(c) || isButtonGrey(c); }
// The runs of face on the row `y` between `left` and `right`, each at least `least` pixels long.
inline std::vector<std::pair<int, int>> faceRuns(const TestSupport::Frame& frame, int left, int right, int y, int least)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = left; x <= right;) {
        if (!isFace(frame.at(x, y))) {
            ++x;
            continue;
        }
        const int start = x;
        while (x <= right && isFace(frame.at(x, y)))
            ++x;
        if (x - start >= least)
            runs.push_back({start, x - 1});
    }
    return runs;
}
// The face about a run: its rows, read down a column inside its left end (away from the caption).
inline TestSupport::Box faceOf(const TestSupport::Frame& frame, std::pair<int, int> run, int y)
{
    const int x = run.first + 4;
    int top = y, bottom = y;
    while (isFace(frame.at(x, top - 1)))
        --top;
    while (isFace(frame.at(x, bottom + 1)))
        ++bottom;
    return {run.first, top, run.second, bottom};
}

}  // namespace CardLook

// The card the window shows, if any: its frame found, then its buttons inside it, from its foot up
// to its middle: a row of face across the middle (OK alone), or two either side of it (OK and
// Cancel). Each button is judged by its face about its centre (the caption's pixels are neither lit
// nor grey): lit, or grey.
inline std::optional<CardSeen> seeCard(const TestSupport::Frame& frame)
{
    using namespace CardLook;
    if (frame.pixels.empty())
        return std::nullopt;
    const std::optional<TestSupport::Box> box = frameBox(frame);
    if (!box)
        return std::nullopt;
    const int cx = frame.width / 2;
    CardSeen card;
    card.box = *box;
    // A button's face is a button's size: a run of face as wide as the card's body is its ground.
    const auto button = [](const TestSupport::Box& face) {
        return face.right - face.left <= 240 && face.bottom - face.top >= 16 && face.bottom - face.top <= 80;
    };
    for (int y = box->bottom - 4; y > frame.height / 2 && card.buttons == CardButtons::NoCard; --y) {
        const std::vector<std::pair<int, int>> runs = faceRuns(frame, box->left + 4, box->right - 4, y, 48);
        if (runs.size() == 1 && std::abs(runs[0].first + runs[0].second - (2 * cx - 1)) <= 6) {
            const TestSupport::Box face = faceOf(frame, runs[0], y);
            if (button(face)) {
                card.buttons = CardButtons::Ok;
                card.faces = {face};
            }
        } else if (runs.size() == 2 && runs[0].second < cx && runs[1].first >= cx && runs[1].first - runs[0].second > 40 &&
                   std::abs(runs[0].first + runs[1].second - (2 * cx - 1)) <= 6 &&
                   std::abs((runs[0].second - runs[0].first) - (runs[1].second - runs[1].first)) <= 6) {
            const TestSupport::Box ok = faceOf(frame, runs[0], y), cancel = faceOf(frame, runs[1], y);
            if (button(ok) && button(cancel)) {
                card.buttons = CardButtons::OkAndCancel;
                card.faces = {ok, cancel};
            }
        }
    }
    // A frame without a card's buttons at its foot is some other panel.
    if (card.buttons == CardButtons::NoCard)
        return std::nullopt;
    card.lit = card.grey = true;
    for (const TestSupport::Box& face : card.faces) {
        const int x0 = (face.left + face.right) / 2, y0 = (face.top + face.bottom) / 2;
        const int halfWidth = (face.right - face.left) / 3, halfHeight = std::max(1, (face.bottom - face.top) / 3);
        int lit = 0, grey = 0;
        for (int y = y0 - halfHeight; y <= y0 + halfHeight; ++y)
            for (int x = x0 - halfWidth; x <= x0 + halfWidth; ++x) {
                lit += isButtonLit(frame.at(x, y));
                grey += isButtonGrey(frame.at(x, y));
            }
        const int least = (2 * halfWidth + 1) * (2 * halfHeight + 1) / 3;
        card.lit = card.lit && lit >= least && grey * 10 <= lit;
        card.grey = card.grey && grey >= least && lit * 10 <= grey;
    }
    return card;
}

// The buttons of a card taking input (lit); NoCard without a card, or while its buttons are grey.
inline CardButtons cardButtons(const TestSupport::Frame& frame)
{
    const std::optional<CardSeen> card = seeCard(frame);
    return card && card->lit ? card->buttons : CardButtons::NoCard;
}

// What a frame shows of a card, for a failure message.
inline std::string describeCard(const TestSupport::Frame& frame)
{
    const std::optional<CardSeen> card = seeCard(frame);
    if (!card)
        return "no card's frame in the middle of the window";
    std::ostringstream out;
    out << "a card's frame at " << card->box << " with "
        << (card->buttons == CardButtons::Ok ? "OK alone" : card->buttons == CardButtons::OkAndCancel ? "OK and Cancel" : "no buttons")
        << (card->lit ? ", lit" : card->grey ? ", grey" : card->buttons != CardButtons::NoCard ? ", neither lit nor grey" : "");
    return out.str();
}

// A card taking input (lit) whose box was not the same in `before`: a card come since, not one
// left standing (compared only inside the card's box, around which the screen may move by itself).
inline bool newCardLit(const TestSupport::Frame& before, const TestSupport::Frame& frame, CardButtons buttons)
{
    const std::optional<CardSeen> card = seeCard(frame);
    if (!card || !card->lit || card->buttons != buttons)
        return false;
    if (before.pixels.size() != frame.pixels.size())
        return true;
    int changed = 0;
    for (int y = card->box.top; y <= card->box.bottom; ++y)
        for (int x = card->box.left; x <= card->box.right; ++x) {
            const TestSupport::Rgb a = before.at(x, y), b = frame.at(x, y);
            changed += std::abs(a.r - b.r) > 12 || std::abs(a.g - b.g) > 12 || std::abs(a.b - b.b) > 12;
        }
    return changed * 20 > (card->box.right - card->box.left + 1) * (card->box.bottom - card->box.top + 1);
}

}  // namespace ProgramKit
