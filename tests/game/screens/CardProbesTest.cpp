// The probes the end-to-end tests know a card by, over frames of the real game kept beside this file: each says yes on its target and no on what stands before and under it.
#include "tests/game/screens/CardProbes.h"
#include "tools/content/Png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ProgramKit {
void PrintTo(CardButtons buttons, std::ostream* out)
{
    *out << (buttons == CardButtons::Ok ? "OK alone" : buttons == CardButtons::OkAndCancel ? "OK and Cancel" : "no card");
}
}  // namespace ProgramKit

using namespace ProgramKit;

namespace {

namespace fs = std::filesystem;

// Parts of frames of the game's 1024 x 768 window, each named for where it stood in the window
// ("<what>.<left>-<top>.png"), pasted in turn over a black window: the campaign map as it stood
// before Escape asked "Leave now?" (its dark-green trees and its path markers, green ones among
// them, on the rows where a card's buttons come), that question grey while it waits to be read and
// lit once it takes input, a campaign's intro card (OK alone) grey and lit, a question over the
// diplomacy screen, lit, with the pointer over its frame's left side, and the spy's outcome, a card
// so small that its frame's sides stop short of its corners.
const char* const kMap = "map.296-376.png";
const char* const kLeaveGrey = "leave-question-grey.231-297.png";
const char* const kLeaveLit = "leave-question-lit.231-297.png";
const char* const kIntroGrey = "intro-card-grey.316-213.png";
const char* const kIntroLit = "intro-card-lit.316-213.png";
const char* const kWarPointer = "war-question-pointer-on-its-frame.164-297.png";
const char* const kSpyOutcome = "spy-outcome-lit.345-298.png";

TestSupport::Frame window(const std::vector<const char*>& parts)
{
    TestSupport::Frame frame;
    frame.width = 1024;
    frame.height = 768;
    frame.pixels.assign(size_t(frame.width * frame.height * 4), 0);
    for (const char* name : parts) {
        const fs::path path = fs::path(FRAMES_DIR) / name;
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Content::RgbaImage image;
        std::string error;
        EXPECT_TRUE(Content::readPng(bytes, image, error)) << path << ": " << error;
        int left = 0, top = 0;
        EXPECT_EQ(std::sscanf(name, "%*[^.].%d-%d.png", &left, &top), 2) << name;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                for (int c = 0; c < 4; ++c)
                    frame.pixels[size_t(((top + y) * frame.width + left + x) * 4 + c)] =
                        c == 3 ? 255 : image.pixels[size_t((y * image.width + x) * 4 + c)];
    }
    return frame;
}

std::string describe(const std::vector<const char*>& parts)
{
    std::string out = "black";
    for (const char* part : parts)
        out += std::string(" + ") + part;
    return out;
}

// What seeCard finds: no card, or its frame's box and its buttons, lit or grey.
struct Seen {
    std::vector<const char*> parts;
    bool card;
    TestSupport::Box box;
    CardButtons buttons;
    bool lit;
    bool grey;
};

TEST(CardProbes, ACardIsKnownByItsFrameAndItsButtonsLitOrGreyAndTheMapUnderItIsNoCard)
{
    const std::vector<Seen> cases = {
        {{}, false, {}, CardButtons::NoCard, false, false},
        // The frame the old probe took for the question lit: a green marker either side of the
        // window's middle on one row, and markers bob, so that two frames of the map differ.
        {{kMap}, false, {}, CardButtons::NoCard, false, false},
        {{kMap, kLeaveGrey}, true, {235, 302, 788, 465}, CardButtons::OkAndCancel, false, true},
        {{kMap, kLeaveLit}, true, {235, 302, 788, 465}, CardButtons::OkAndCancel, true, false},
        {{kIntroGrey}, true, {320, 220, 703, 547}, CardButtons::Ok, false, true},
        {{kIntroLit}, true, {320, 220, 703, 547}, CardButtons::Ok, true, false},
        {{kWarPointer}, true, {172, 302, 851, 465}, CardButtons::OkAndCancel, true, false},
        {{kSpyOutcome}, true, {349, 302, 674, 465}, CardButtons::Ok, true, false},
    };
    for (const Seen& expected : cases) {
        SCOPED_TRACE(describe(expected.parts));
        const TestSupport::Frame frame = window(expected.parts);
        const std::optional<CardSeen> card = seeCard(frame);
        ASSERT_EQ(card.has_value(), expected.card);
        EXPECT_EQ(cardButtons(frame), expected.lit ? expected.buttons : CardButtons::NoCard);
        if (!card)
            continue;
        EXPECT_EQ(card->box.left, expected.box.left);
        EXPECT_EQ(card->box.top, expected.box.top);
        EXPECT_EQ(card->box.right, expected.box.right);
        EXPECT_EQ(card->box.bottom, expected.box.bottom);
        EXPECT_EQ(card->buttons, expected.buttons);
        EXPECT_EQ(card->lit, expected.lit);
        EXPECT_EQ(card->grey, expected.grey);
        // Each button's face within the card's box, below its middle.
        for (const TestSupport::Box& face : card->faces) {
            EXPECT_GT(face.left, card->box.left);
            EXPECT_LT(face.right, card->box.right);
            EXPECT_GT(face.top, 384);
            EXPECT_LT(face.bottom, card->box.bottom);
        }
    }
}

// The sign keyThenQuestion waits for after its key: a question (OK and Cancel) lit, whose box
// differs from what stood there before the key.
TEST(CardProbes, AQuestionAskedIsOneThatCameSinceTheKeyAndTakesInput)
{
    struct Case {
        std::vector<const char*> before;
        std::vector<const char*> after;
        bool asked;
    };
    const std::vector<Case> cases = {
        {{kMap}, {kMap}, false},
        {{kMap}, {kMap, kLeaveGrey}, false},
        {{kMap}, {kMap, kLeaveLit}, true},
        {{kMap, kLeaveLit}, {kMap, kLeaveLit}, false},
        {{kMap}, {kMap, kIntroLit}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.before) + " then " + describe(c.after));
        EXPECT_EQ(newCardLit(window(c.before), window(c.after), CardButtons::OkAndCancel), c.asked);
    }
}

}  // namespace
