// Tests of the bottom button bar and the busy banner.
#include "engine/render/Renderer.h"
#include "game/campaign/BusyStateProgress.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/BusyStateNotifier.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/PlayersManager.h"
#include "tests/game/ui/ToolkitFixture.h"

namespace {

using namespace ToolkitTest;

class BarAndBanner : public Fixture {
protected:
    static BottomMenu& bar() { return *BottomMenu::instance(); }
    static BusyStateNotifier& banner() { return *BusyStateNotifier::instance(); }
    static void count(void* calls) { ++*static_cast<int*>(calls); }
    static Kestra::Vec2 centreOf(const TexButton& b) { return {b.x() + b.width() / 2, b.y() + b.height() / 2}; }
    bool pressAndRelease(Kestra::Vec2 from, Kestra::Vec2 to)
    {
        frame();
        pointTo(from.x, from.y);
        press();
        bar().handleInput();
        frame();
        pointTo(to.x, to.y);
        release();
        return bar().handleInput();
    }
};

TEST_F(BarAndBanner, TheButtonsStandInTheBottomRightCornerAndClickOnRelease)
{
    int calls[3] = {};
    bar().setButton1(L"One", [n = &calls[0]] { count(n); });
    bar().setButton2(L"Two", [n = &calls[1]] { count(n); });
    bar().setButton3(L"Three", [n = &calls[2]] { count(n); });
    bar().showButton1();
    bar().showButton3();
    bar().show();
    for (int i = 0; i < 3; ++i) {
        const TexButton& b = *bar().button(i);
        EXPECT_NEAR(b.x() + b.width(), layers().rightEdge(), 1e-4f);
        EXPECT_NEAR(b.y(), bar().button(0)->y() + layers().toCameraY(46 * i), 1e-4f);
    }
    EXPECT_NEAR(bar().background()->x(), bar().button(0)->x() - layers().toCameraX(28), 1e-4f);
    const Kestra::Vec2 three = centreOf(*bar().button(2)), two = centreOf(*bar().button(1));
    // Whole pixels in, as the pointer reports whole pixels.
    const Kestra::Vec2 inArea{bar().background()->x() + layers().toCameraX(8), three.y};
    const Kestra::Vec2 away{0.0f, 0.0f};
    struct Case {
        const char* what;
        Kestra::Vec2 from, to;
        bool consumed;
        int calls3;
    };
    const Case cases[] = {
        {"press and release on a shown button", three, three, true, 1},
        {"press in the area, release off the buttons", inArea, inArea, true, 0},
        {"press outside the area, release on a button", away, three, false, 0},
        {"a set but hidden button", two, two, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls[2] = 0;
        takeEffects();
        EXPECT_EQ(pressAndRelease(c.from, c.to), c.consumed);
        EXPECT_EQ(calls[2], c.calls3);
        EXPECT_EQ(calls[1], 0);
        if (c.calls3) {
            EXPECT_EQ(takeEffects(), (Effects{0, 1})) << "hover, then the click";
        }
    }
}

TEST_F(BarAndBanner, APressWhoseReleaseWentElsewhereDoesNotSwallowALaterRelease)
{
    int calls = 0;
    bar().setButton3(L"Three", [n = &calls] { count(n); });
    bar().showButton3();
    bar().show();
    const Kestra::Vec2 three = centreOf(*bar().button(2));
    frame();
    pointTo(three.x, three.y);
    press();
    bar().handleInput();  // armed; the release goes to a card
    frame();
    release();
    frame();
    EXPECT_FALSE(pressAndRelease({0, 0}, three)) << "the later release reaches the screen";
    EXPECT_EQ(calls, 0);
    // A reset disarms too.
    frame();
    pointTo(three.x, three.y);
    press();
    bar().handleInput();
    bar().reset();
    bar().setButton3(L"Three", [n = &calls] { count(n); });
    bar().showButton3();
    bar().show();
    frame();
    release();
    EXPECT_FALSE(bar().handleInput());
}

TEST_F(BarAndBanner, TheBannerStatesAndItsSpin)
{
    banner().createVisuals();
    auto icon = [] { return atlases().createSprite(AtlasesManager::kInterface, BusyStateNotifier::kIconFrame); };
    struct Step {
        const char* what;
        void (*act)(BusyStateNotifier&, std::unique_ptr<SpriteHandle>);
        int state;
    };
    const Step steps[] = {
        {"show text", [](BusyStateNotifier& b, auto i) { b.showText(L"Loading...", std::move(i)); }, 1},
        {"a second show changes nothing", [](BusyStateNotifier& b, auto i) { b.showWithIcon(L"x", std::move(i)); }, 1},
        {"hide", [](BusyStateNotifier& b, auto) { b.hide(); }, 0},
        {"dimmed", [](BusyStateNotifier& b, auto i) { b.showWithIcon(L"End of turn", std::move(i)); }, 2},
        {"suspend", [](BusyStateNotifier& b, auto) { b.suspend(); }, 4},
        {"suspend again", [](BusyStateNotifier& b, auto) { b.suspend(); }, 4},
        {"hide while suspended", [](BusyStateNotifier& b, auto) { b.hide(); }, 3},
        {"resume", [](BusyStateNotifier& b, auto) { b.resume(); }, 2},
        {"resume out of 3 only", [](BusyStateNotifier& b, auto) { b.resume(); }, 2},
        {"suspend, hide", [](BusyStateNotifier& b, auto) { b.suspend(); b.hide(); }, 3},
        {"a show in 3 replaces the kept visuals", [](BusyStateNotifier& b, auto i) { b.showText(L"Loading...", std::move(i)); }, 1},
        {"hide", [](BusyStateNotifier& b, auto) { b.hide(); }, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act(banner(), icon());
        EXPECT_EQ(banner().state, s.state);
        const float before = banner().iconAngle;
        timer.step(100.0f);
        banner().spinIcon();
        const bool spins = s.state == 1 || s.state == 2 || s.state == 4;
        EXPECT_NEAR(banner().iconAngle - before, spins ? 0.5f : 0.0f, 1e-4f);
        EXPECT_EQ(banner().layer->children().empty(), s.state == 0);
    }
}

TEST_F(BarAndBanner, TheAiCounterCountsTheLivingComputerPlayersOfTheRoundFromOne)
{
    struct Case {
        const char* what;
        const char* players;  // per id: 'H' human, 'A' computer, 'd' dead computer
        uint8_t opener;
        uint8_t asked;
        const wchar_t* text;
    };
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
        PlayersManager::destroy();
        CitiesManager::destroy();
        PlayersManager* players = PlayersManager::instance();
        for (int id = 0; c.players[id]; ++id) {
            players->addPlayer(id + 1, true);
            if (c.players[id] == 'H')
                players->makeHuman(players->playerById(uint8_t(id)));
            if (c.players[id] != 'd')  // alive: it owns a city
                CitiesManager::instance()->addCity(id + 1, std::make_unique<City>("C", id + 1), uint16_t(id));
        }
        players->setRoundStartPlayer(players->playerById(c.opener));
        EXPECT_EQ(aiProgressText(players->playerById(c.asked)), c.text);
    }
}

TEST_F(BarAndBanner, TheAiBannerDimsTheScreenWithItsTextAndIconInTheCorner)
{
    PlayersManager* players = PlayersManager::instance();
    for (int id = 0; id < 4; ++id) {
        players->addPlayer(id + 1, true);
        CitiesManager::instance()->addCity(id + 1, std::make_unique<City>("C", id + 1), uint16_t(id));
    }
    players->makeHuman(players->playerById(0));
    players->setRoundStartPlayer(players->playerById(0));
    banner().createVisuals();
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> scene = new Kestra::Graphics2D::Scene2D();
    SpriteHandle ground(layers().leftEdge(), layers().topEdge(), layers().viewWidth(), layers().viewHeight());
    ground.material()->colour = {40, 120, 60, 255};
    scene->addChild(ground.node());
    auto shoot = [&] {
        return screen().run([&] {
            Kestra::getBase()->renderer->scenes2D.push_back(scene.get());
            banner().render();
        });
    };
    const TestSupport::Frame plain = shoot();
    showAiProgressFor(banner(), players->playerById(1));
    ASSERT_EQ(banner().text->text(), L"Processing AI (1/3)...");
    const TestSupport::Frame shot = shoot();
    shot.savePng("screenshots/AiBanner.png");
    auto blend = [](int over, int under) { return (over * 150 + under * 105) / 255; };
    EXPECT_TRUE(TestSupport::pixelIs(shot, 2, 2, {blend(100, 40), blend(100, 120), blend(100, 60)}, 3));
    EXPECT_TRUE(TestSupport::pixelIs(shot, 1021, 2, {blend(100, 40), blend(100, 120), blend(100, 60)}, 3));
    // The text ends 100 design units in from the right and bottom edges.
    const int inX = 1024 - layers().toPixelsX(layers().designX(100));
    const int inY = 768 - layers().toPixelsY(layers().designY(100));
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
    EXPECT_NEAR((icon->left + icon->right + 1) / 2.0, 1024 - layers().toPixelsX(layers().designX(90)) + w / 2, 2.0);
    EXPECT_NEAR((icon->top + icon->bottom + 1) / 2.0, 768 - layers().toPixelsY(layers().designY(60)), 2.0);
    // Hidden: the plain screen again.
    banner().hide();
    const TestSupport::Frame after = shoot();
    EXPECT_EQ(after.pixels, plain.pixels);
}

}  // namespace
