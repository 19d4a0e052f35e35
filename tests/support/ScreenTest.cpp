// The screenshot harness itself: window sizes, the injected frame delta, the frame read before the
// swap, and the PNG a failed comparison leaves.
#include "engine/base/Base.h"
#include "engine/base/IGame.h"
#include "engine/base/Timer.h"
#include "engine/render/RendererWin.h"
#include "tests/support/Screen.h"
#include "tools/content/Png.h"

#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using TestSupport::Box;
using TestSupport::Frame;
using TestSupport::Rgb;

// Clears each frame to a colour of its own and fills a scissored rectangle.
class CountingGame : public Kestra::IGame {
public:
    // Read from the engine's timer rather than from the harness, so the test covers the whole way
    // from the stepped clock through the timer to the game.
    void update() override { deltas.push_back(Kestra::getBase()->timer->frameDelta()); }
    void render() override
    {
        // Counted before it is used, so the first frame has red 10 and the third red 30.
        ++frames;
        // glClear obeys the scissor, so it has to be off for the clear of the whole window.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(frames * 10 / 255.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        // The scissor counts y from the bottom: rows 50 to 99 from below are rows 500 to 549 from
        // the top in a window 600 high.
        glScissor(100, 50, 100, 50);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    std::vector<float> deltas;
    int frames = 0;
};

TEST(Screen, StepsFramesWithTheInjectedDeltaAndReadsTheLastOneBeforeTheSwap)
{
    TestSupport::Screen screen(1024, 600);
    ASSERT_TRUE(screen.ok());
    CountingGame game;
    screen.setFrameDelta(25.0f);
    const Frame frame = screen.run(game, 3);
    // 25 ms is exactly 25,000 microseconds on the stepped clock, so rounding adds nothing and the
    // deltas are compared exactly.
    EXPECT_EQ(game.deltas, (std::vector<float>{25.0f, 25.0f, 25.0f}));
    ASSERT_EQ(frame.width, 1024);
    ASSERT_EQ(frame.height, 600);
    // The third frame's clear colour, and the rectangle 50 pixels up from the bottom edge.
    EXPECT_TRUE(TestSupport::pixelIs(frame, 0, 0, {30, 0, 0}));
    EXPECT_TRUE(TestSupport::pixelIs(frame, 1023, 599, {30, 0, 0}));
    EXPECT_TRUE(TestSupport::boxIs(frame, {0, 255, 0}, {100, 500, 199, 549}));
    EXPECT_TRUE(screen.messageBoxes().empty());
}

TEST(Screen, AFailedComparisonLeavesThePngOfTheFrame)
{
    Frame frame;
    frame.width = 3;
    frame.height = 2;
    frame.pixels = {1, 2, 3, 255, 40, 50, 60, 255, 7, 8, 9, 255, 200, 0, 0, 255, 200, 0, 0, 255, 0, 0, 0, 255};
    EXPECT_TRUE(TestSupport::pixelIs(frame, 1, 0, {42, 48, 61}));
    EXPECT_TRUE(TestSupport::boxIs(frame, {200, 0, 0}, {0, 1, 1, 1}));

    // Red is 43 against 40, one more than the tolerance of 2 allows; the comparison above passed
    // with differences of 2, 2 and 1.
    const ::testing::AssertionResult missed = TestSupport::pixelIs(frame, 1, 0, {43, 50, 60});
    ASSERT_FALSE(missed);
    const std::string message = missed.message();
    EXPECT_NE(message.find("(40, 50, 60)"), std::string::npos) << message;
    // The 7 is the length of "frame: "; the rest of the message is the path.
    const std::string path = message.substr(message.find("frame: ") + 7);
    EXPECT_NE(path.find("screenshots/Screen.AFailedComparisonLeavesThePngOfTheFrame.png"), std::string::npos) << path;

    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Content::RgbaImage image;
    std::string error;
    ASSERT_TRUE(Content::readPng(bytes, image, error)) << error;
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    // The pixels must come back unchanged, alpha included.
    EXPECT_EQ(image.pixels, frame.pixels);

    // The right edge is 1 where 4 is expected, 3 pixels off; in the next check no pixel has the
    // colour at all. Both write the same PNG again, so they have to follow the reading of it.
    EXPECT_FALSE(TestSupport::boxIs(frame, {200, 0, 0}, {0, 1, 4, 1}));
    EXPECT_FALSE(TestSupport::boxIs(frame, {99, 99, 99}, {0, 0, 0, 0}));
}

}  // namespace
