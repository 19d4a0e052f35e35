// The toolkit inside a frame of the game: a shown card takes the input before the screen and
// freezes it, a card's callback that changes the screen lets the turn timer run again, the march
// falls silent under cards, and the bottom bar holds only the top screen's buttons.
#include "game/framework/GameStateStack.h"
#include "game/framework/IGameState.h"
#include "game/framework/TurnTimer.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"
#include "tests/game/ui/ToolkitFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ToolkitTest;
using Log = std::vector<std::string>;

// Logs its input and update; on enter it puts its buttons on the bar.
class Screen : public IGameState {
public:
    // Slot 0 puts up the first button, 2 the third, and the default -1 none. The log is held by
    // reference and must outlive the screen.
    Screen(std::string name, Log& log, int slot = -1) : name(std::move(name)), log(log), slot(slot) {}
    void create() override {}
    void destroy() override {}
    void enter() override
    {
        if (slot == 0) {
            BottomMenu::instance()->setButton1(L"One", nullptr);
            BottomMenu::instance()->showButton1();
        } else if (slot == 2) {
            BottomMenu::instance()->setButton3(L"Three", nullptr);
            BottomMenu::instance()->showButton3();
        }
    }
    void leave() override {}
    void handleInput() override { log.push_back(name + ".input"); }
    void render() override {}
    void update() override { log.push_back(name + ".update"); }

    std::string name;
    Log& log;
    int slot;
};

class CountingCard : public BasicTextCard {
public:
    CountingCard(Log& log) : BasicTextCard(GameServices::fromSingletons(), L"End Turn?"), log(log) {}
    // Replaces the base update with a log entry, so a test can tell whether the card or the screen
    // was updated in a frame.
    void update() override { log.push_back("card.update"); }
    Log& log;
};

// Keeps only the effect of the latest call: pausing twice and resuming once leaves it running.
class TurnClock : public ITurnTimer {
public:
    bool hasTurnTimer() const override { return true; }
    void pauseTurnTimer() override { running = false; }
    void resumeTurnTimer() override { running = true; }
    bool running = true;
};

class GameWiring : public Fixture {
protected:
    static RUSureDialog& dialog() { return *RUSureDialog::instance(); }
    static GameStateStack& stack() { return *GameStateStack::instance(); }
    // Input given before step() is handled by this update; the frame() after it puts the next key
    // into a new frame.
    void step()
    {
        game.update();
        frame();
    }
    Game game;
    Log log_;
};

// One screen serves both rounds; each round shows a card, sends it a key, answers it and checks
// that the screen gets its input back.
TEST_F(GameWiring, AShownCardTakesTheInputAndFreezesTheScreenUnlessTheScreenKeepsUpdating)
{
    stack().push(new Screen("S", log_));
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "the screen keeps updating" : "the card freezes the screen");
        log_.clear();
        dialog().showCard({.card = std::make_unique<CountingCard>(log_), .buttons = RUSureDialogRequest::OkAndCancel});
        dialog().keepScreenUpdating = keep;
        frame();
        // A key that does not answer the card. Had it passed through, the log would hold
        // "S.input".
        key(4);
        step();
        // Exactly one of the two is updated: the screen when it keeps updating, otherwise the
        // card.
        EXPECT_EQ(log_, (Log{keep ? "S.update" : "card.update"})) << "the card took the input";
        key(11);
        step();
        EXPECT_FALSE(dialog().shown) << "Enter answered";
        log_.clear();
        key(4);
        step();
        EXPECT_EQ(log_, (Log{"S.input", "S.update"}));
    }
}

// A menu opened with 1 as its last argument holds back the screen's input but not its updates,
// even on the frame that closes it.
TEST_F(GameWiring, AMenuOpenedToSkipTheScreenTakesOnlyItsOwnInputAndTheNextKeyReachesTheScreen)
{
    stack().push(new Screen("S", log_));
    ContextMenuManager& menus = *ContextMenuManager::instance();
    menus.setFont(layers().mainFont());
    const struct {
        const char* what;
        int ending;  // 0 a click on the row, 1 Escape, 2 a click outside the rows
        Log dismissing;  // what the screen got on the frame that closed the menu
    } cases[] = {
        {"\"Pay tribute\" chosen", 0, {"S.update"}},
        {"Escape", 1, {"S.update"}},
        {"a click outside, whose release the screen never sees", 2, {"S.update"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool chosen = false;
        ContextMenuLevel* level = menus.open(atX(100), atY(100), L"", 1);
        // chosen is captured by reference, which works because the menu is closed before this
        // round of the loop ends.
        level->addOption(menus.makeOption({.text = L"Pay tribute", .choice = [&chosen] { chosen = true; }}));
        menus.show();
        const ContextMenuLevel& shown = *menus.topLevel();
        const float rowX = shown.rows[0]->text()->position().x + 0.02f;
        const float rowY = shown.y + 0.5f * ContextMenuManager::instance()->rowHeight();
        frame();
        if (c.ending == 1) {
            key(12);
        } else {
            // A click needs two frames. The press is stepped here and the release is left for the
            // step below, so the log covers only the frame that closes the menu.
            pointTo(c.ending == 0 ? rowX : layers().leftEdge() + 0.02f, c.ending == 0 ? rowY : layers().topEdge() + 0.02f);
            press();
            step();
            release();
        }
        log_.clear();
        step();
        EXPECT_FALSE(menus.isOpen());
        // Escape and the outside click must close the menu without running the choice.
        EXPECT_EQ(chosen, c.ending == 0);
        EXPECT_EQ(log_, c.dismissing);
        // The player's next key is the screen's.
        log_.clear();
        key(4);
        step();
        EXPECT_EQ(log_, (Log{"S.input", "S.update"}));
    }
}

TEST_F(GameWiring, ACallbackThatChangesTheScreenLetsTheTurnTimerRunAgainUnlessTheNewScreenKeepsItPaused)
{
    TurnClock clock;
    stack().turnTimer = &clock;
    stack().push(new Screen("S", log_));
    struct Context {
        Log* log;
        bool keepPaused;
    };
    for (const bool keepPaused : {false, true}) {
        SCOPED_TRACE(keepPaused ? "a battle keeps it paused" : "a plain screen");
        Context context{&log_, keepPaused};
        // The flag is set before the push, so that it already holds when the new screen arrives.
        // The context is used by pointer and lives until the card is answered in this same round.
        auto pushes = [&context] {
            GameStateStack::instance()->keepTimerPaused = context.keepPaused;
            GameStateStack::instance()->push(new Screen("T", *context.log));
        };
        dialog().showCard({.card = std::make_unique<BasicTextCard>(GameServices::fromSingletons(), L"Attack?"),
                           .buttons = RUSureDialogRequest::OkAndCancel,
                           .onOk = pushes,
                           .owner = &context});
        frame();
        key(11);
        step();
        EXPECT_FALSE(dialog().shown);
        // The pushed screens stay on the stack: S and one T make 2 after the first round, and the
        // second T makes 3.
        EXPECT_EQ(stack().size(), keepPaused ? 3u : 2u);
        EXPECT_EQ(clock.running, !keepPaused);
        // Cleared by hand, so that the flag does not carry over into later use of the stack.
        stack().keepTimerPaused = false;
    }
    // The clock is a local variable, so the stack must let go of it before the test returns.
    stack().turnTimer = nullptr;
}

TEST_F(GameWiring, TheMarchFallsSilentWhileCardsAreShownAndSoundsAgainAfterTheLast)
{
    SoundsManager* sounds = SoundsManager::instance();
    sounds->startWalkLoop(0);
    // The cast is unchecked and relies on the fixture supplying recording channels. A null channel
    // stays null through it, so the assertion below still catches one.
    auto* march = static_cast<RecordingChannel*>(sounds->walkChannel());
    ASSERT_NE(march, nullptr);
    // Read before any card is shown, as the level the march has to return to.
    const float loud = sounds->effectVolume();
    dialog().showCard({.card = std::make_unique<BasicTextCard>(GameServices::fromSingletons(), L"One")});
    dialog().showCard({.card = std::make_unique<BasicTextCard>(GameServices::fromSingletons(), L"Two")});
    // Two cards are waiting, and the first answer must not bring the sound back: 0 with two cards,
    // 0 with one, loud with none.
    EXPECT_EQ(march->volume, 0.0f);
    frame();
    key(11);
    dialog().handleInput();
    EXPECT_EQ(march->volume, 0.0f) << "the second card is still shown";
    frame();
    key(11);
    dialog().handleInput();
    EXPECT_EQ(march->volume, loud);
}

// A uses the third button and B the first, so the two never overlap and a leftover button shows up
// under its own index.
TEST_F(GameWiring, TheBarHoldsOnlyTheTopScreensButtonsAfterEveryPushAndPop)
{
    BottomMenu& bar = *BottomMenu::instance();
    stack().push(new Screen("A", log_, 2));
    EXPECT_TRUE(bar.shown);
    EXPECT_TRUE(bar.button(2)->isVisible());
    stack().push(new Screen("B", log_, 0));
    EXPECT_TRUE(bar.button(0)->isVisible());
    EXPECT_FALSE(bar.button(2)->isVisible()) << "A's button went with the push";
    // Takes off B alone, which makes A the top screen again.
    stack().pop(1);
    EXPECT_TRUE(bar.button(2)->isVisible());
    EXPECT_FALSE(bar.button(0)->isVisible()) << "B's button went with the pop";
}

}  // namespace
