// The busy banner counting the computer players of the round while they move.
#include "engine/base/Base.h"
#include "engine/render/Renderer.h"
#include "game/campaign/BusyStateProgress.h"
#include "game/ui/BusyStateNotifier.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/PlayersManager.h"
#include "tests/game/ui/ToolkitFixture.h"

#include <filesystem>

namespace {

using namespace ToolkitTest;

class BarAndBanner : public Fixture {
protected:
    static BusyStateNotifier& banner() { return *BusyStateNotifier::instance(); }
};

TEST_F(BarAndBanner, TheAiCounterCountsTheLivingComputerPlayersOfTheRoundFromOne)
{
    struct Case {
        const char* what;
        const char* players;  // per id: 'H' human, 'A' computer, 'd' dead computer
        // The opener and the asked player are ids counted from zero, so they index straight into
        // the players string.
        uint8_t opener;
        uint8_t asked;
        const wchar_t* text;
    };
    // In "AAAHA" the computers are ids 0, 1, 2 and 4. Asking for id 4 skips the human and gives
    // 4/4. In "HdAA" the dead id 1 counts neither in the position nor in the total, so id 2 is
    // 1/2.
    const Case cases[] = {
        {"a human opens, three computers follow: the first", "HAAA", 0, 1, L"Processing AI (1/3)..."},
        {"the second", "HAAA", 0, 2, L"Processing AI (2/3)..."},
        {"the third", "HAAA", 0, 3, L"Processing AI (3/3)..."},
        {"one computer", "HA", 0, 1, L"Processing AI (1/1)..."},
        {"a computer opens the round", "AAAHA", 0, 0, L"Processing AI (1/4)..."},
        {"the one after the opener", "AAAHA", 0, 1, L"Processing AI (2/4)..."},
        {"the last before the opener", "AAAHA", 0, 4, L"Processing AI (4/4)..."},
        {"a dead computer is skipped", "HdAA", 0, 2, L"Processing AI (1/2)..."},
        {"after the dead one", "HdAA", 0, 3, L"Processing AI (2/2)..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both singletons are dropped so that players and cities of the previous case don't add to
        // this one's count.
        PlayersManager::destroy();
        CitiesManager::destroy();
        PlayersManager* players = PlayersManager::instance();
        // Keys start at 1 while ids start at 0, hence the id + 1 for players and city owners.
        for (int id = 0; c.players[id]; ++id) {
            players->addPlayer(id + 1, true);
            if (c.players[id] == 'H')
                players->makeHuman(players->playerById(GameData::PlayerId(uint8_t(id))));
            if (c.players[id] != 'd')  // alive: it owns a city
                CitiesManager::instance()->addCity(id + 1, std::make_unique<City>("C", id + 1), uint16_t(id));
        }
        // Set once the players exist, since the opener is looked up by id.
        players->setRoundStartPlayer(players->playerById(GameData::PlayerId(c.opener)));
        EXPECT_EQ(aiProgressText(*players, players->playerById(GameData::PlayerId(c.asked))), c.text);
    }
}

TEST_F(BarAndBanner, TheAiBannerDimsTheScreenWithItsTextAndIconInTheCorner)
{
    PlayersManager* players = PlayersManager::instance();
    // A city apiece keeps the four players alive. With id 0 made human below, three computers are
    // left to count.
    for (int id = 0; id < 4; ++id) {
        players->addPlayer(id + 1, true);
        CitiesManager::instance()->addCity(id + 1, std::make_unique<City>("C", id + 1), uint16_t(id));
    }
    players->makeHuman(players->playerById(GameData::PlayerId(0)));
    players->setRoundStartPlayer(players->playerById(GameData::PlayerId(0)));
    banner().createVisuals();
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> scene = new Kestra::Graphics2D::Scene2D();
    // The ground fills the view with one known colour, so the dimmed colour can be worked out
    // exactly.
    SpriteHandle ground(layers().leftEdge(), layers().topEdge(), layers().viewWidth(), layers().viewHeight());
    ground.material()->colour = {40, 120, 60, 255};
    scene->addChild(ground.node());
    // Draws the scene first and the banner over it. The same steps serve for the shots before,
    // during and after the banner, so they differ only by the banner itself.
    auto shoot = [&] {
        return screen().run([&] {
            Kestra::getBase()->renderer->clear();
            Kestra::getBase()->renderer->scenes2D.push_back(scene.get());
            banner().render();
        });
    };
    // Taken before the banner is shown, as the reference for the last check.
    const TestSupport::Frame plain = shoot();
    showAiProgressFor(BattleServices::fromSingletons(), players->playerById(GameData::PlayerId(1)));
    ASSERT_EQ(banner().text->text(), L"Processing AI (1/3)...");
    const TestSupport::Frame shot = shoot();
    std::filesystem::create_directories("screenshots");
    // The picture is kept for viewing; the checks below read the frame in memory.
    shot.savePng("screenshots/AiBanner.png");
    // Mixes the overlay at 150 parts in 255 with the ground at 105. Over the ground's red of 40,
    // an overlay of 100 gives (15000 + 4200) / 255 = 75.
    auto blend = [](int over, int under) { return (over * 150 + under * 105) / 255; };
    EXPECT_TRUE(TestSupport::pixelIs(shot, 2, 2, {blend(100, 40), blend(100, 120), blend(100, 60)}, 3));
    // The second point lies at the far end of the top row, which shows that the dimming spans the
    // full width.
    EXPECT_TRUE(TestSupport::pixelIs(shot, 1021, 2, {blend(100, 40), blend(100, 120), blend(100, 60)}, 3));
    // The text ends 100 design units in from the right and bottom edges.
    const int inX = 1024 - layers().toPixelsX(layers().designX(100));
    const int inY = 768 - layers().toPixelsY(layers().designY(100));
    // Only near-white pixels count. The dimmed ground stays near 108 at its brightest, well under
    // the limit of 200.
    const auto text = shot.boundingBox([](const TestSupport::Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; });
    ASSERT_TRUE(text);
    EXPECT_LE(text->right, inX);
    EXPECT_GT(text->right, inX - 8) << "the line ends at the box's right (the last glyph's ink short of its advance)";
    EXPECT_LE(text->bottom, inY);
    EXPECT_GT(text->bottom, inY - 8) << "the line sits on the box's bottom";
    EXPECT_GT(text->right - text->left, 60) << "the whole line";
    // The icon (drawn over the dimmed screen) centred at (right - 90 du + w/2, bottom - 60 du).
    const auto icon = shot.boundingBox([](const TestSupport::Rgb& c) { return c.r > 150 && c.g > 150 && c.b < 110; });
    ASSERT_TRUE(icon);
    const float w = layers().toPixelsX(frameSize(BusyStateNotifier::kIconFrame).x);
    // The right edge is the last pixel included, hence the + 1: a box from 10 to 19 has its centre
    // at 15. Two pixels of tolerance allow for rounding and soft edges.
    EXPECT_NEAR((icon->left + icon->right + 1) / 2.0, 1024 - layers().toPixelsX(layers().designX(90)) + w / 2, 2.0);
    EXPECT_NEAR((icon->top + icon->bottom + 1) / 2.0, 768 - layers().toPixelsY(layers().designY(60)), 2.0);
    // Hidden: the plain screen again.
    banner().hide();
    const TestSupport::Frame after = shoot();
    // Compares whole frames, so a leftover of the dimming, the text or the icon fails anywhere on
    // the screen.
    EXPECT_EQ(after.pixels, plain.pixels);
}

}  // namespace
