// The screenshot harness: the engine's real window and renderer under Xvfb, frames stepped through
// the main loop with a chosen frame delta, the back buffer read before each swap and compared by
// pixels. A failed comparison writes the frame as a PNG under "screenshots/" in the test's folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kestra {
class IGame;
class RendererWin;
}  // namespace Kestra

namespace TestSupport {

struct Rgb {
    int r;
    int g;
    int b;
};

// Inclusive pixel edges, origin at the top-left corner of the frame.
struct Box {
    int left;
    int top;
    int right;
    int bottom;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c);

// Whether each channel of `a` is within `tolerance` of `b`'s (no report: for counting pixels).
bool near(Rgb a, Rgb b, int tolerance);
std::ostream& operator<<(std::ostream& out, const Box& b);

class Frame {
public:
    int width = 0;
    int height = 0;
    // RGBA, top row first; alpha is forced to 255 (blending writes destination alpha).
    std::vector<uint8_t> pixels;

    // The pixel at (x, y) from the top-left corner.
    Rgb at(int x, int y) const;
    // The box around every pixel within tolerance of colour on each channel; none when no pixel is.
    std::optional<Box> boundingBox(Rgb colour, int tolerance = 2) const;
    // The box around every pixel whose colour passes the test; none when no pixel does.
    std::optional<Box> boundingBox(const std::function<bool(const Rgb&)>& test) const;
    // The same, looking only inside area (clipped to the frame).
    std::optional<Box> boundingBox(const std::function<bool(const Rgb&)>& test, Box area) const;
    bool savePng(const std::string& path) const;
};

// Whether the pixel at (x, y) is within tolerance of expected on each channel.
::testing::AssertionResult pixelIs(const Frame& frame, int x, int y, Rgb expected, int tolerance = 2);
// Whether the pixels of colour (within tolerance) span expected, each edge within tolerance.
::testing::AssertionResult boxIs(const Frame& frame, Rgb colour, Box expected, int tolerance = 2);
// Writes the frame as "screenshots/<suite>.<test>.png" under the working folder; returns the path.
std::string saveFailedFrame(const Frame& frame);
// Puts the X pointer in the middle of DISPLAY's screen, where a fresh X server has it. The tests'
// server is not reset between tests (a reset refuses the clients that connect while it runs), so
// the pointer stays wherever the test before left it, and a game draws its cursor there.
void centrePointer();

class Screen {
public:
    // Starts the engine through its creator (window, GL context, renderer) and sets a windowed
    // display of width x height. Message boxes are collected instead of shown.
    explicit Screen(int width = 1024, int height = 768);
    // Tears the engine down.
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool ok() const { return started; }
    Kestra::RendererWin& renderer() const;
    const std::vector<std::string>& messageBoxes() const;

    // The timer's delta for every later frame, in milliseconds (16.666 at the start).
    void setFrameDelta(float milliseconds);
    // Runs frames passes of the engine's main loop over game and returns the last frame as the
    // back buffer held it just before the swap; every frame drawn, in order, goes into drawn too
    // when given.
    Frame run(Kestra::IGame& game, int frames = 1, std::vector<Frame>* drawn = nullptr);
    // The same for a game whose render is render.
    Frame run(const std::function<void()>& render, int frames = 1);
    // The back buffer as it stands, the whole window.
    Frame capture() const;

private:
    struct State;
    std::unique_ptr<State> state;
    bool started = false;
};

// A fixture whose tests share one engine window, opened once for the suite (1024 x 768).
class ScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shared = new Screen(); }
    static void TearDownTestSuite()
    {
        delete shared;
        shared = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(shared && shared->ok()) << "no window or OpenGL context"; }
    static Screen& screen() { return *shared; }

private:
    static inline Screen* shared = nullptr;
};

}  // namespace TestSupport
