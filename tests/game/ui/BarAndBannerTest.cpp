// Tests of the bottom button bar and the busy banner (the computer players' progress on it is in
// tests/game/campaign/AiProgressTest.cpp).
#include "engine/render/Renderer.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/BusyStateNotifier.h"
#include "game/ui/RUSureDialog.h"
#include "tests/game/ui/ToolkitFixture.h"

namespace {

using namespace ToolkitTest;

// Drives the bottom bar and the busy banner, both reached through their singletons, with simulated
// pointer input and a stepped timer. A bar test sets and shows buttons, sends a press and a
// release in separate frames, then checks whether the bar took the input, how often a callback ran
// and, for a click, which sounds came. The banner test walks one banner through a table of steps,
// so each step starts in the state the step before it left.
class BarAndBanner : public Fixture {
protected:
    static BottomMenu& bar() { return *BottomMenu::instance(); }
    static BusyStateNotifier& banner() { return *BusyStateNotifier::instance(); }
    // The pointer handed over with the callback is the int to raise, so that int must live as long
    // as the button can still be clicked.
    static void count(void* calls) { ++*static_cast<int*>(calls); }
    static Kestra::Vec2 centreOf(const TexButton& b) { return {b.x() + b.width() / 2, b.y() + b.height() / 2}; }
    // Gives the bar the press and the release in two frames, since it decides on the release by
    // what it kept of the press. The result is the bar's answer to the release alone; its answer
    // to the press is dropped.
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
    bar().setButton1(L"One", &calls[0], count);
    bar().setButton2(L"Two", &calls[1], count);
    bar().setButton3(L"Three", &calls[2], count);
    bar().showButton1();
    bar().showButton3();
    bar().show();
    for (int i = 0; i < 3; ++i) {
        // The loop takes in the second button, which is set but not shown: a hidden button keeps
        // its place. Rows lie 46 px apart, so the third stands 92 px below the first.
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
        // Sounds left over from the case before would otherwise be counted with this click.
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
    bar().setButton3(L"Three", &calls, count);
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
    // This press at (0, 0) falls outside the bar's area, so only a bar still armed by the first
    // press would take the release.
    EXPECT_FALSE(pressAndRelease({0, 0}, three)) << "the later release reaches the screen";
    EXPECT_EQ(calls, 0);
    // A reset disarms too.
    frame();
    pointTo(three.x, three.y);
    press();
    bar().handleInput();
    bar().reset();
    // The bar is filled and shown again with the pointer still over the button, so the press
    // forgotten in the reset is what makes it refuse the release.
    bar().setButton3(L"Three", &calls, count);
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
        // State 3, hidden while suspended, stands still like state 0, while the suspended state 4
        // goes on turning. A step of 100 on the timer turns the icon by 0.5.
        const bool spins = s.state == 1 || s.state == 2 || s.state == 4;
        EXPECT_NEAR(banner().iconAngle - before, spins ? 0.5f : 0.0f, 1e-4f);
        // Only state 0 empties the layer. State 3 keeps its visuals there, which is how a resume
        // can go back to 2 without being given an icon.
        EXPECT_EQ(banner().layer->children().empty(), s.state == 0);
    }
}

}  // namespace
