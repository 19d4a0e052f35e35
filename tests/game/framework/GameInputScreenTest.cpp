// The game's input in the engine's real window: a click and a key queued between two frames reach
// the game as a press one frame and a release the next, and the tooltip in the second font stays
// inside the view's right and top edges.
#include "engine/base/IGame.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "tests/game/framework/PresentationScreen.h"
#include "tests/support/SdlEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class GameInputOnScreen : public Presentation::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        AtlasesManager::instance()->reset();
        GInputManager::instance()->bindKeys();
    }
    static GInputManager& input() { return *GInputManager::instance(); }
};

// Notes what the game saw in each frame's update, then clears the frame's input as Game does.
class Recorder : public Kestra::IGame {
public:
    void update() override
    {
        flags.push_back(GInputManager::instance()->pointerFlagSet());
        pressed.push_back(GInputManager::instance()->pressedSet());
        GInputManager::instance()->clearFrameState();
    }
    std::vector<int> flags;
    std::vector<int> pressed;
};

TEST_F(GameInputOnScreen, APressAndAReleaseBetweenTwoFramesReachTheGameInTwoFrames)
{
    Recorder game;
    SdlEvents::push(SdlEvents::button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    SdlEvents::push(SdlEvents::button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
    screen().run(game, 2);
    SdlEvents::push(SdlEvents::key(SDL_KEYDOWN, SDL_SCANCODE_RETURN));
    SdlEvents::push(SdlEvents::key(SDL_KEYUP, SDL_SCANCODE_RETURN));
    screen().run(game, 2);
    EXPECT_EQ(game.flags, (std::vector<int>{0x01, 0x04, 0x00, 0x00})) << "armed on the press, fired on the release";
    EXPECT_EQ(game.pressed, (std::vector<int>{0, 0, 1 << 11, 0}));

    SdlEvents::push(SdlEvents::button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT));
    SdlEvents::push(SdlEvents::key(SDL_KEYDOWN, SDL_SCANCODE_W));
    SdlEvents::push(SdlEvents::key(SDL_KEYDOWN, SDL_SCANCODE_UP));
    screen().run(game, 2);
    SdlEvents::push(SdlEvents::button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT));
    SdlEvents::push(SdlEvents::key(SDL_KEYUP, SDL_SCANCODE_W));
    SdlEvents::push(SdlEvents::key(SDL_KEYUP, SDL_SCANCODE_UP));
    screen().run(game, 1);
    EXPECT_EQ(std::vector<int>(game.flags.begin() + 4, game.flags.end()), (std::vector<int>{0x08, 0x10, 0x20}));
    EXPECT_EQ(std::vector<int>(game.pressed.begin() + 4, game.pressed.end()), (std::vector<int>{1 << 1, 0, 0}))
        << "W and Up are one action";
}

TEST_F(GameInputOnScreen, TheTooltipStaysInsideTheRightAndTopEdges)
{
    for (const int height : {768, 600}) {
        SCOPED_TRACE(height);
        setDisplay(1024, height);
        Kestra::Graphics2D::String2D& tooltip = *input().tooltip();
        EXPECT_EQ(tooltip.font(), layers().secondFont().get());
        EXPECT_FLOAT_EQ(tooltip.scale().x, 0.75f);
        input().setTooltip(L"Velmo Dunmarrow, capital");

        Kestra::PointerState middle{true, -100.0f, 50.0f};
        input().onPointerMove(middle);
        EXPECT_FLOAT_EQ(tooltip.position().x, layers().toCameraX(-100) + layers().toCameraX(10));
        EXPECT_FLOAT_EQ(tooltip.position().y, layers().toCameraY(50) + layers().toCameraY(-15));
        const float width = 0.75f * tooltip.width();
        ASSERT_GT(width, layers().toCameraX(100)) << "laid out in the second font";

        Kestra::PointerState right{true, 500.0f, 0.0f};
        input().onPointerMove(right);
        EXPECT_FLOAT_EQ(tooltip.position().x + width, layers().rightEdge()) << "its right end on the edge";
        EXPECT_FLOAT_EQ(tooltip.position().y, layers().toCameraY(-15));

        Kestra::PointerState top{true, -400.0f, -float(height) / 2 + 3};
        input().onPointerMove(top);
        EXPECT_FLOAT_EQ(tooltip.position().y, layers().topEdge()) << "its top on the edge";
        EXPECT_FLOAT_EQ(tooltip.position().x, layers().toCameraX(-400) + layers().toCameraX(10));

        // A longer text at the corner is laid out before it is kept inside.
        input().onPointerMove(right);
        input().setTooltip(L"Velmo Dunmarrow, capital of the western river lands");
        EXPECT_FLOAT_EQ(tooltip.position().x + 0.75f * tooltip.width(), layers().rightEdge());
        EXPECT_GT(tooltip.width() * 0.75f, width);
        input().setTooltip(L" ");
    }
}

}  // namespace
