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

#include <string>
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

// A desktop that cannot switch to the size asked (Xvfb offers its one screen size): the box says
// so and the game goes on in a window of that size, its viewport the window's. It used to go full
// screen at the desktop's size, in a window of another size than the one it drew for.
TEST_F(Renderer, FullScreenOfASizeTheDisplayLacksIsReportedAndLeavesAWindowOfThatSize)
{
    boxes().clear();
    renderer().setDisplayMode(1000, 500, true);
    EXPECT_EQ(SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN, 0u);
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window(), &w, &h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 500);
    EXPECT_EQ(renderer().width(), 1000.0f);
    EXPECT_EQ(renderer().height(), 500.0f);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1000);
    EXPECT_EQ(viewport[3], 500);
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Could no change display's resolution"}));
    EXPECT_EQ(game.types, (std::vector<int32_t>{0}));

    boxes().clear();
    renderer().setDisplayMode(1024, 768, false);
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
