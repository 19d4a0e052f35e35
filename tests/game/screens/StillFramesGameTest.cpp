// The game at rest on its main menu: after two frames of the still menu nothing is drawn, and the
// pointer moved draws the very next frame, with the cursor where the pointer went; with a button's
// highlight pulsing every frame, the still layers under it come from the kept picture.
#include "engine/platform/Display.h"
#include "engine/render/Renderer.h"
#include "tests/game/screens/FrontEndFixture.h"
#include "tests/support/SdlEvents.h"

#include <regex>

using namespace FrontEndTest;

namespace {

// The game with a step before each update (frames counted from 1), noting whether the frame
// before was drawn ('D') or skipped ('S').
class SteppedGame : public Kestra::IGame {
public:
    SteppedGame(Game& game, std::function<void(int)> step) : game(game), step(std::move(step)) {}
    void update() override
    {
        const uint64_t drawn = Kestra::getBase()->renderer->framesDrawn();
        if (frame > 0)
            record += drawn > lastDrawn ? 'D' : 'S';
        lastDrawn = drawn;
        step(++frame);
        game.update();
    }
    void render() override { game.render(); }
    void onEvent(Kestra::Event& event) override { game.onEvent(event); }
    std::string finish() const { return record + (Kestra::getBase()->renderer->framesDrawn() > lastDrawn ? "D" : "S"); }

private:
    Game& game;
    std::function<void(int)> step;
    int frame = 0;
    uint64_t lastDrawn = 0;
    std::string record;
};

// Pixels that differ between the frames inside the box.
int differences(const TestSupport::Frame& a, const TestSupport::Frame& b, TestSupport::Box box)
{
    int count = 0;
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x) {
            const TestSupport::Rgb p = a.at(x, y), q = b.at(x, y);
            count += p.r != q.r || p.g != q.g || p.b != q.b;
        }
    return count;
}

TEST_F(FrontEnd, AStillMainMenuIsNotDrawnAndAPointerMoveDrawsTheNextFrame)
{
    ASSERT_TRUE(startAtMainMenu());
    // The pointer away from the buttons, whose highlight would pulse under it.
    SdlEvents::push(SdlEvents::motion(400, 740));
    const TestSupport::Frame before = frames(10);
    // The mouse moved during the update of frame 6; the frames after it give the X server time
    // to report it.
    SteppedGame stepped(game, [](int frame) {
        if (frame == 6) {
            SDL_WarpMouseInWindow(Kestra::Platform::display().window(), 430, 700);
            SdlEvents::push(SdlEvents::motion(430, 700));
        } else if (frame > 6) {
            SDL_Delay(10);
        }
    });
    const TestSupport::Frame after = screen().run(stepped, 30);
    // Two frames drawn, at least four skipped (frames 3 to 6), the two frames of the move drawn
    // as soon as the game sees it, then nothing again.
    const std::string record = stepped.finish();
    EXPECT_TRUE(std::regex_match(record, std::regex("DDSSSS+DDS+"))) << record;
    EXPECT_EQ(differences(before, after, {0, 0, 380, 680}), 0) << TestSupport::saveFailedFrame(after);
    EXPECT_GT(differences(before, after, {420, 690, 470, 740}), 20) << "the cursor followed the pointer; "
                                                                      << TestSupport::saveFailedFrame(after);
}

TEST_F(FrontEnd, APulsingButtonDrawsEveryFrameAndTakesTheStillLayersUnderItFromTheKeptPicture)
{
    MainMenuScreen* menu = startAtMainMenu();
    ASSERT_NE(menu, nullptr);
    const SpriteHandle& campaign = *menu->button(0)->face();
    const LayersManager& layers = *LayersManager::instance();
    const int x = layers.toPixelsX(campaign.x() + campaign.width() / 2 - layers.leftEdge());
    const int y = layers.toPixelsY(campaign.y() + campaign.height() / 2 - layers.topEdge());
    SDL_WarpMouseInWindow(Kestra::Platform::display().window(), x, y);
    SdlEvents::push(SdlEvents::motion(x, y));
    frames(10);
    const Kestra::Renderer& renderer = *Kestra::getBase()->renderer;
    const uint64_t drawn = renderer.framesDrawn(), kept = renderer.layersFromKept();
    frames(30);
    EXPECT_EQ(renderer.framesDrawn() - drawn, 30u) << "the highlight changes every frame";
    // The first frame of a run is drawn whole (the test may have changed anything); every later
    // one takes at least the menu's background from the picture.
    EXPECT_GE(renderer.layersFromKept() - kept, 29u);
}

}  // namespace
