// The screenshot harness.
#include "tests/support/Screen.h"

#include "engine/base/Base.h"
#include "engine/base/IGame.h"
#include "engine/base/Timer.h"
#include "engine/platform/Clock.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/WindowShell.h"
#include "engine/render/RendererWin.h"
#include "engine/startup/BaseCreator.h"
#include "engine/startup/MainLoop.h"
#include "tools/content/Png.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace TestSupport {

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "[" << b.left << ", " << b.top << " .. " << b.right << ", " << b.bottom << "]";
}

bool near(Rgb a, Rgb b, int tolerance)
{
    // The limit itself still passes: with a tolerance of 2, a channel of 40 matches 42 but not 43.
    // One channel out of range is enough to fail.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

namespace {

// A clock that moves only when told to.
class SteppedClock : public Kestra::Platform::Clock {
public:
    // One tick of counter() is a microsecond; tickCount() gives the same time in whole
    // milliseconds, so both start at one second.
    uint64_t counterFrequency() const override { return 1000000; }
    uint64_t counter() const override { return micros; }
    uint32_t tickCount() const override { return static_cast<uint32_t>(micros / 1000); }
    // Rounded to the nearest microsecond: the starting delta of 1000/60 ms moves the clock by
    // 16,667.
    void advance(float milliseconds) { micros += static_cast<uint64_t>(std::llround(milliseconds * 1000.0)); }

private:
    uint64_t micros = 1000000;
};

// Lets the main loop run a given number of passes, moving the clock by one frame delta before each.
class SteppedPump : public Kestra::MessagePump {
public:
    SteppedPump(int frames, SteppedClock& clock, float delta) : remaining(frames), clock(clock), delta(delta) {}
    // With 3 frames, the first three calls count down and move the clock, and the fourth returns
    // false without touching it. The clock moves before the real messages are pumped, so the pass
    // that follows already sees the new time.
    bool pumpMessages() override
    {
        if (remaining <= 0)
            return false;
        --remaining;
        clock.advance(delta);
        // The real pump's answer is passed on, so it too can stop a run before the count is used
        // up.
        return Kestra::pumpMessages();
    }
    // Active whatever the window's real state, so a run does not depend on the window having the
    // focus.
    bool isActive() const override { return true; }

private:
    int remaining;
    SteppedClock& clock;
    float delta;
};

class RenderCallbackGame : public Kestra::IGame {
public:
    explicit RenderCallbackGame(const std::function<void()>& render) : draw(render) {}
    void render() override
    {
        if (draw)
            draw();
    }

private:
    // Only a reference: the function must outlive this object. Screen::run keeps to that, as its
    // own parameter lives until the run is over.
    const std::function<void()>& draw;
};

// One list for the whole process, because the sink set in Screen's constructor captures nothing. A
// later Screen therefore still returns the boxes collected during an earlier one.
std::vector<std::string>& collectedBoxes()
{
    static std::vector<std::string> boxes;
    return boxes;
}

}  // namespace

Rgb Frame::at(int x, int y) const
{
    // A point outside gives -1 on each channel, which no stored byte can be, instead of reading
    // beyond the buffer.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {-1, -1, -1};
    // Four bytes a pixel, row after row: in a frame 3 wide, (1, 1) starts at byte (1 * 3 + 1) * 4
    // = 16. The size_t casts keep the product out of int arithmetic.
    const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
}

std::optional<Box> Frame::boundingBox(Rgb colour, int tolerance) const
{
    return boundingBox([&](const Rgb& c) { return near(c, colour, tolerance); });
}

std::optional<Box> Frame::boundingBox(const std::function<bool(const Rgb&)>& test) const
{
    // Box edges are inclusive, hence the - 1; a frame without pixels gives an area that the loops
    // never enter.
    return boundingBox(test, Box{0, 0, width - 1, height - 1});
}

std::optional<Box> Frame::boundingBox(const std::function<bool(const Rgb&)>& test, Box area) const
{
    // Stays empty until a pixel passes, which is how callers tell "none" from a box of one pixel.
    std::optional<Box> box;
    for (int y = std::max(area.top, 0); y <= std::min(area.bottom, height - 1); ++y) {
        for (int x = std::max(area.left, 0); x <= std::min(area.right, width - 1); ++x) {
            if (!test(at(x, y)))
                continue;
            // The first match starts the box as a single pixel and later ones only widen it. In a
            // 3 x 2 frame with matches at (0, 1) and (1, 1), the result is [0, 1 .. 1, 1].
            if (!box)
                box = Box{x, y, x, y};
            box->left = std::min(box->left, x);
            box->right = std::max(box->right, x);
            box->top = std::min(box->top, y);
            box->bottom = std::max(box->bottom, y);
        }
    }
    return box;
}

bool Frame::savePng(const std::string& path) const
{
    const std::vector<uint8_t> bytes = Content::writePng({width, height, pixels}, Content::PngCompression::Fast);
    // Nothing encoded counts as failure, and leaving before the stream is opened keeps an existing
    // file from being emptied.
    if (bytes.empty())
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

std::string saveFailedFrame(const Frame& frame)
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test there is no test info, and the file is called "frame.png". Within one
    // test the name is the same each time, so a later failure overwrites the picture of an earlier
    // one.
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "frame";
    // Parameterised suites and tests have slashes in their names, which would otherwise be taken
    // for folders that do not exist.
    std::replace(name.begin(), name.end(), '/', '_');
    std::error_code ec;
    // With an error code nothing is thrown here; a folder that could not be made shows up as
    // savePng failing, and the message then says so in place of the path.
    std::filesystem::create_directories("screenshots", ec);
    const std::filesystem::path path = std::filesystem::absolute("screenshots/" + name + ".png", ec);
    return frame.savePng(path.string()) ? path.string() : "(could not be written)";
}

::testing::AssertionResult pixelIs(const Frame& frame, int x, int y, Rgb expected, int tolerance)
{
    const Rgb got = frame.at(x, y);
    if (near(got, expected, tolerance))
        return ::testing::AssertionSuccess();
    // The path must stay last in the message: ScreenTest.cpp takes everything after "frame: " as
    // the file's name. The PNG is written only here, on failure.
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << got << ", expected "
                                         << expected << " +-" << tolerance << "; frame: " << saveFailedFrame(frame);
}

::testing::AssertionResult boxIs(const Frame& frame, Rgb colour, Box expected, int tolerance)
{
    // The one tolerance serves twice, for the colour of the pixels that count and for the distance
    // of each edge in pixels.
    const std::optional<Box> got = frame.boundingBox(colour, tolerance);
    if (got && std::abs(got->left - expected.left) <= tolerance && std::abs(got->top - expected.top) <= tolerance &&
        std::abs(got->right - expected.right) <= tolerance && std::abs(got->bottom - expected.bottom) <= tolerance)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "pixels of " << colour << " span ";
    if (got)
        failure << *got;
    else
        failure << "nothing";
    return failure << ", expected " << expected << " +-" << tolerance << "; frame: " << saveFailedFrame(frame);
}

struct Screen::State {
    SteppedClock clock;
    float delta = 1000.0f / 60.0f;
};

Screen::Screen(int width, int height) : state(std::make_unique<State>())
{
    // These tests step frames far faster than a person and answer a card in the next frame: a
    // card or menu here takes input once on the screen, without the reaction interval (its own
    // tests run the real game, or set the interval back).
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, "0");
    // Set before the engine is created, so that boxes raised while it starts are collected too.
    Kestra::Platform::setMessageBoxSink(
        [](const std::string& caption, const std::string& text) { collectedBoxes().push_back(caption + ": " + text); });
    centrePointer();
    Kestra::Base* base = Kestra::getBase();
    const bool created = base->creator->create();
    base->initialised = true;
    // Leaving here keeps started false, so ok() reports the failed start; the destructor still
    // tears down whatever was created.
    if (!created || !base->renderer)
        return;
    auto& timer = Kestra::Detail::ownedServices().timer;
    // The assignment destroys the timer the owner held before, so base->timer must be pointed at
    // the new one straight away. From here on engine time comes from the stepped clock.
    timer = std::make_unique<Kestra::Timer>(state->clock);
    base->timer = timer.get();
    renderer().setFramePacing(false);
    renderer().setDisplayMode(width, height, false);
    started = true;
}

Screen::~Screen()
{
    // This runs before the members are destroyed, so the clock in state still exists while the
    // engine goes down.
    Kestra::getBase()->deleter->destroy();
}

Kestra::RendererWin& Screen::renderer() const
{
    // Only for a Screen whose ok() is true: after a failed start the base may have no renderer to
    // dereference.
    return *static_cast<Kestra::RendererWin*>(Kestra::getBase()->renderer);
}

const std::vector<std::string>& Screen::messageBoxes() const
{
    return collectedBoxes();
}

void Screen::setFrameDelta(float milliseconds)
{
    // SteppedPump copies the delta when a run begins, so a change made from inside a running game
    // counts from the next run on.
    state->delta = milliseconds;
}

Frame Screen::run(Kestra::IGame& game, int frames, std::vector<Frame>* drawn)
{
    Frame last;
    Kestra::Base* base = Kestra::getBase();
    Kestra::IGame* previous = base->gameObject;
    base->gameObject = &game;
    // The hook refers to locals of this call. Each swap overwrites last, so after the loop it
    // holds the last frame that was swapped, while drawn keeps them all.
    renderer().beforeSwap = [&] {
        last = capture();
        if (drawn)
            drawn->push_back(last);
    };
    // What the test changed since its last run may lie outside the layers: the first frame is
    // drawn, and a still frame after it gives the picture the last drawn frame gave.
    renderer().redrawNextFrame();
    // The pump is new for each run but the clock is not: time goes on from where the previous run
    // left it.
    SteppedPump pump(frames, state->clock, state->delta);
    Kestra::runMainLoop(game, pump);
    // Cleared before returning, or a later swap would write into locals that no longer exist. The
    // game object is put back for the same reason, as game may be a local of the caller.
    renderer().beforeSwap = nullptr;
    base->gameObject = previous;
    return last;
}

Frame Screen::run(const std::function<void()>& render, int frames)
{
    // A callback may draw with OpenGL itself, which no signature sees: every frame is drawn.
    RenderCallbackGame game(render);
    const bool skip = renderer().skipStillFrames;
    renderer().skipStillFrames = false;
    Frame frame = run(game, frames);
    // Put back as found, so that runs with a real game keep their own setting.
    renderer().skipStillFrames = skip;
    return frame;
}

Frame Screen::capture() const
{
    // The whole window: a picture shown scaled, full screen, with the bars beside it.
    Frame frame;
    const Kestra::PictureOnWindow picture = Kestra::pictureOnWindow();
    frame.width = picture.windowWidth;
    frame.height = picture.windowHeight;
    std::vector<uint8_t> bottomUp(size_t(frame.width) * size_t(frame.height) * 4);
    // Read from the back buffer before the swap, since its contents are undefined afterwards.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    frame.pixels.resize(bottomUp.size());
    const size_t row = size_t(frame.width) * 4;
    // OpenGL returns the bottom row first and Frame wants the top one first: in a frame 600 high,
    // row 0 is copied from row 599.
    for (int y = 0; y < frame.height; ++y)
        std::copy_n(&bottomUp[size_t(frame.height - 1 - y) * row], row, &frame.pixels[size_t(y) * row]);
    for (size_t i = 3; i < frame.pixels.size(); i += 4)
        frame.pixels[i] = 255;
    return frame;
}

}  // namespace TestSupport
