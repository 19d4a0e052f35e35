// The renderer on a real window and OpenGL context (Xvfb with Mesa's software renderer).
#include "engine/base/Base.h"
#include "engine/base/IGame.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/WindowShell.h"
#include "engine/render/RendererWin.h"
#include "engine/startup/BaseCreator.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Kestra;

class EventRecorder : public IGame {
public:
    void onEvent(Event& e) override { types.push_back(e.type); }
    std::vector<int32_t> types;
};

class Renderer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Platform::setMessageBoxSink([](const std::string&, const std::string& text) { boxes().push_back(text); });
        Base* base = getBase();
        ASSERT_TRUE(base->creator->create()) << "no window or GL context";
        base->initialised = true;
    }
    static void TearDownTestSuite()
    {
        getBase()->deleter->destroy();
        Platform::setMessageBoxSink({});
    }
    void SetUp() override { getBase()->gameObject = &game; }
    void TearDown() override { getBase()->gameObject = nullptr; }

    static std::vector<std::string>& boxes()
    {
        static std::vector<std::string> b;
        return b;
    }
    static RendererWin& renderer() { return *static_cast<RendererWin*>(getBase()->renderer); }
    static SDL_Window* window() { return Platform::display().window(); }

    EventRecorder game;
};

TEST_F(Renderer, OpensTheConfiguredWindowWithACompatibilityContext)
{
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window(), &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_STREQ(SDL_GetWindowTitle(window()), "MERIDAN\u2122 Velmo Dunmarrow");
    EXPECT_FLOAT_EQ(renderer().aspect(), 1.3333334f);
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_EQ(version.find("Core"), std::string::npos) << version;
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GE(depthBits, 16);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Renderer, ClearFillsTheFrameWithOpaqueClearColour)
{
    renderer().clearRed = 10;
    renderer().clearGreen = 200;
    renderer().clearBlue = 30;
    renderer().clearAlpha = 0;
    renderer().clear();
    GLfloat clearValue[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearValue);
    EXPECT_FLOAT_EQ(clearValue[3], 1.0f);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{512, 384}, std::pair{1023, 767}}) {
        unsigned char pixel[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], 10);
        EXPECT_EQ(pixel[1], 200);
        EXPECT_EQ(pixel[2], 30);
    }
    renderer().present();
}

TEST_F(Renderer, SharedContextPool)
{
    SDL_GLContext mainContext = SDL_GL_GetCurrentContext();
    GLContextHandle spare = acquireSharedGLContext();
    ASSERT_NE(spare, nullptr);
    EXPECT_EQ(acquireSharedGLContext(), nullptr);
    EXPECT_TRUE(releaseSharedGLContext(spare));
    EXPECT_TRUE(releaseSharedGLContext(spare));
    EXPECT_EQ(acquireSharedGLContext(), spare);
    EXPECT_EQ(acquireSharedGLContext(), nullptr);
    releaseSharedGLContext(spare);
    // A return to none leaves the thread without a context; the main one is made current again
    // for the tests after this one, which draw in it.
    EXPECT_TRUE(makeGLContextCurrent(nullptr));
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    ASSERT_EQ(SDL_GL_MakeCurrent(window(), mainContext), 0) << SDL_GetError();
}

TEST_F(Renderer, DisplayModeChangesResizeAndTellTheGame)
{
    renderer().setDisplayMode(1024, 600, false);
    EXPECT_FLOAT_EQ(renderer().aspect(), 1.7066667f);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window(), &w, &h);
    EXPECT_EQ(h, 600);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1024);
    EXPECT_EQ(viewport[3], 600);

    // To full screen at the desktop's own size (a mode every display has, whatever size the X
    // server was started with) and back: the window is an ordinary decorated one again.
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    renderer().setDisplayMode(desktop.w, desktop.h, true);
    renderer().setDisplayMode(1024, 768, false);
    const Uint32 flags = SDL_GetWindowFlags(window());
    EXPECT_EQ(flags & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(flags & SDL_WINDOW_BORDERLESS, 0u);
    EXPECT_EQ(game.types, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_TRUE(boxes().empty());
}

// Full screen of a size the display has no mode for (Xvfb offers its one screen size): the window
// takes the desktop's own size, the mode is left as it is, and the picture, laid out at the size
// asked, is drawn scaled to fit and centred, the bars beside it black. It used to ask the display
// for a mode of that size and, refused, showed "Could no change display's resolution".
TEST_F(Renderer, FullScreenTakesTheDesktopsSizeAndScalesThePictureBetweenBars)
{
    boxes().clear();
    renderer().setDisplayMode(1000, 500, true);
    EXPECT_TRUE(boxes().empty()) << boxes().front();
    EXPECT_NE(SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN, 0u);
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window(), &w, &h);
    EXPECT_EQ(w, desktop.w);
    EXPECT_EQ(h, desktop.h);
    EXPECT_EQ(renderer().width(), 1000.0f);
    EXPECT_EQ(renderer().height(), 500.0f);
    EXPECT_EQ(game.types, (std::vector<int32_t>{0}));

    // A frame cleared in green over a window left white: the picture, 1024 x 512 between bars of
    // 128 rows on the 1024 x 768 screen, green; the bars black.
    ASSERT_EQ(desktop.w, 1024);
    ASSERT_EQ(desktop.h, 768);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<std::pair<int, std::array<unsigned char, 3>>> rows;
    renderer().beforeSwap = [&] {
        for (const int row : {0, 127, 128, 384, 639, 640, 767}) {
            std::array<unsigned char, 4> pixel{};
            glReadPixels(512, row, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
            rows.push_back({row, {pixel[0], pixel[1], pixel[2]}});
        }
    };
    renderer().clearRed = 0;
    renderer().clearGreen = 200;
    renderer().clearBlue = 0;
    renderer().inFrame = true;
    renderer().clear();
    renderer().endFrame();
    renderer().beforeSwap = nullptr;
    const std::array<unsigned char, 3> black{0, 0, 0};
    const std::array<unsigned char, 3> green{0, 200, 0};
    const std::vector<std::pair<int, std::array<unsigned char, 3>>> expected = {
        {0, black}, {127, black}, {128, green}, {384, green}, {639, green}, {640, black}, {767, black}};
    EXPECT_EQ(rows, expected);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ((std::array<GLint, 4>{viewport[0], viewport[1], viewport[2], viewport[3]}), (std::array<GLint, 4>{0, 128, 1024, 512}));

    renderer().setDisplayMode(1024, 768, false);
    EXPECT_EQ(SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN, 0u);
    SDL_GetWindowSize(window(), &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_EQ(renderer().height(), 768.0f);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Renderer, EndFrameEmptiesTheSceneQueueEvenWithoutA2DCamera)
{
    renderer().scenes2D.push_back(nullptr);
    renderer().inFrame = true;
    renderer().endFrame();
    EXPECT_TRUE(renderer().scenes2D.empty());
    EXPECT_FALSE(renderer().inFrame);
}

}  // namespace
