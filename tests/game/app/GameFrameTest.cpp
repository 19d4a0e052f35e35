// A frame of the game: which taker gets the input, whether the top screen updates, the order of
// drawing, and the services deleted at shutdown.
#include "game/app/Game.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/ui/BusyStateNotifier.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"
#include "tests/game/framework/Recording.h"

#include <gtest/gtest.h>

namespace {

using Recording::Log;

// Runs whole frames of a real Game over screens that write each call to the fixture's log, so a
// test can compare the exact order of calls.
class GameFrame : public Recording::Fixture {
protected:
    // The screen on the stack, its calls logged; during its input it notes whether Escape, pressed
    // before the frame, could still be seen.
    Recording::Screen* pushScreen()
    {
        // The stack owns the screen once it is pushed and deletes it when it goes, so the returned
        // pointer is good only while the screen is on the stack.
        auto* screen = new Recording::Screen("S", log);
        screen->onInput = [this] { sawEscape = GInputManager::instance()->isPressed(InputAction::Escape); };
        GameStateStack::instance()->push(screen);
        // Drops what the push itself logged, so that a test starts from an empty log.
        log.clear();
        return screen;
    }

    Game game;
    bool sawEscape = false;
};

// Each row sets the things that can stand between the input and the screen, runs one update, and
// checks who was called and what was left over.
TEST_F(GameFrame, InputGoesToOneTakerAndACardFreezesTheScreen)
{
    struct Case {
        const char* what;
        bool card;
        bool keepScreenUpdating;
        int banner;
        bool locked;
        bool skipFlag;
        bool screenInput;
        bool screenUpdate;
        bool skipFlagAfter;
    };
    // The rows add up to this: the screen gets input only without a card, with the banner at 0 or
    // 3, unlocked, and with no skip flag set. Its update stops only under a card that does not
    // keep the screen updating. The flag is used up only in a frame whose input would otherwise
    // have reached the screen.
    const Case cases[] = {
        {"nothing in the way", false, false, 0, false, false, true, true, false},
        {"a card takes the input and freezes the screen", true, false, 0, false, false, false, false, false},
        {"a card the screen keeps updating under", true, true, 0, false, false, false, true, false},
        {"the banner showing a picture", false, false, 1, false, false, false, true, false},
        {"the banner dimming the screen", false, false, 2, false, false, false, true, false},
        {"the banner hidden while suspended", false, false, 3, false, false, true, true, false},
        {"the banner suspended", false, false, 4, false, false, false, true, false},
        {"input locked", false, false, 0, true, false, false, true, false},
        {"the skip-screen flag of a closed menu is taken in place of the screen's input", false, false, 0, false, true,
         false, true, false},
        {"the flag waits while a card is shown", true, false, 0, false, true, false, false, true},
        {"the flag waits while the banner is shown", false, false, 2, false, true, false, true, true},
        {"the flag waits while input is locked", false, false, 0, true, true, false, true, true},
    };
    // One screen serves all rows, so every switch is set again for each row; none may be left from
    // the row before.
    pushScreen();
    GInputManager* input = GInputManager::instance();
    Kestra::PointerState pointer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RUSureDialog::instance()->shown = c.card;
        RUSureDialog::instance()->keepScreenUpdating = c.keepScreenUpdating;
        BusyStateNotifier::instance()->state = c.banner;
        GameStateStack::instance()->lockInput(c.locked);
        ContextMenuManager::instance()->skipScreenFlag = c.skipFlag;
        input->onKeyDown(12, pointer);
        input->onKeyDown(66, pointer);
        // The screen writes this only when it gets input, so a true from the row before would
        // otherwise remain.
        sawEscape = false;

        game.update();

        // Input comes before update, so a screen updates with this frame's input already handled.
        Log expected;
        if (c.screenInput)
            expected.push_back("S.input");
        if (c.screenUpdate)
            expected.push_back("S.update");
        EXPECT_EQ(log, expected);
        EXPECT_EQ(sawEscape, c.screenInput) << "the frame's input is cleared after it was handed out";
        EXPECT_EQ(ContextMenuManager::instance()->skipScreenFlag, c.skipFlagAfter);
        // The presses are gone even when nobody took them; otherwise a key pressed under a card
        // would reach the screen once the card closed.
        EXPECT_FALSE(input->anyPressed());
        EXPECT_FALSE(input->leftPressed());
        log.clear();
    }
}

// Compares the layers handed to the renderer with the expected list, once with everything showing
// and once with the overlays hidden.
TEST_F(GameFrame, DrawsTheScreenThenTheBarBannerDialogAndCursor)
{
    Recording::Screen* screen = pushScreen();
    // The reference keeps the layer alive, since the renderer's list holds plain pointers.
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> screenLayer = new Kestra::Graphics2D::Scene2D();
    screen->onRender = [&] { renderer.scenes2D.push_back(screenLayer.get()); };
    GInputManager::instance()->bindKeys();
    BusyStateNotifier::instance()->createVisuals();
    BusyStateNotifier::instance()->suspend();
    RUSureDialog::instance()->shown = true;

    game.render();
    // Drawn from back to front: what comes later covers what came earlier, so the cursor is last
    // and stays visible over an open dialog.
    const std::vector<Kestra::ILayer2D*> expected{
        screenLayer.get(), BottomMenu::instance()->layer.get(), BusyStateNotifier::instance()->layer.get(),
        RUSureDialog::instance()->layer.get(), GInputManager::instance()->cursorLayer()};
    EXPECT_EQ(renderer.scenes2D, expected);

    // Hidden overlays draw nothing.
    renderer.scenes2D.clear();
    BottomMenu::instance()->reset();
    BusyStateNotifier::instance()->hide();
    RUSureDialog::instance()->shown = false;
    game.render();
    EXPECT_EQ(renderer.scenes2D, (std::vector<Kestra::ILayer2D*>{screenLayer.get(), GInputManager::instance()->cursorLayer()}));
    // The screen's layer is released when the test returns, and the renderer must not keep a
    // pointer to it.
    renderer.scenes2D.clear();
}

// Asks for a push from inside the input call and for a pop from inside the render call; both calls
// return before any screen is changed.
TEST_F(GameFrame, AScreenChangeAskedForDuringTheFrameWaitsForItsEnd)
{
    Recording::Screen* screen = pushScreen();
    auto* next = new Recording::Screen("T", log);
    screen->onInput = [&] {
        GameStateStack::instance()->push(next);
        log.push_back("after the push");
    };
    next->onRender = [&] {
        GameStateStack::instance()->pop(1);
        log.push_back("after the pop");
    };
    game.update();
    // S still gets its update after the push was asked for. Only then does it leave and T is
    // created and entered, so a screen is never swapped out in the middle of its own frame.
    EXPECT_EQ(log, (Log{"S.input", "after the push", "S.update", "S.leave", "T.create", "T.enter busy"}));
    log.clear();
    game.render();
    // The end of a render applies changes too. S was left but not destroyed, so it is entered
    // again without a second create.
    EXPECT_EQ(log, (Log{"T.render", "after the pop", "T.leave", "T.destroy", "T.deleted", "S.enter bar busy"}));
}

// Pins the order in which the services are deleted, then shuts a running game down and checks that
// nothing survives.
TEST_F(GameFrame, ShutdownClearsTheStackFirstThenDeletesEveryServiceInItsRank)
{
    const std::vector<std::string> expectedRanks{
        "AIManager", "ArmiesManager", "BattleGroundsManager", "GameModeSettings", "PlayersManager", "CitiesManager",
        "ContextMenuManager", "RUSureDialog", "TextsManager", "BottomMenu", "TutorialHintsManager", "SavesManager",
        "BusyStateNotifier", "GInputManager", "LayersManager", "AtlasesManager", "SoundsManager", "TransitionOverlay"};
    std::vector<std::string> ranks;
    for (const Game::ServiceRank& service : Game::serviceRanks())
        ranks.push_back(service.name);
    EXPECT_EQ(ranks, expectedRanks);

    Recording::Screen* screen = pushScreen();
    bool servicesAliveWhenDestroyed = false;
    // existing() is used because instance() would build the very service whose presence is being
    // checked.
    screen->onDestroy = [&] {
        servicesAliveWhenDestroyed = BottomMenu::existing() && RUSureDialog::existing() && LayersManager::existing() &&
                                     GInputManager::existing() && TransitionOverlay::existing();
    };
    game.update();
    LayersManager::instance()->createCamera();
    // Makes sure the renderer really holds the camera, so that the null check after the shutdown
    // proves something.
    ASSERT_EQ(renderer.camera2D, LayersManager::instance()->camera());
    log.clear();

    game.shutdown();
    EXPECT_EQ(log, (Log{"S.leave", "S.destroy", "S.deleted"}));
    EXPECT_TRUE(servicesAliveWhenDestroyed) << "the screens go before the services they use";
    EXPECT_EQ(GameStateStack::existing(), nullptr);
    // Checked after the whole shutdown and not service by service, so one that was deleted and
    // then rebuilt is caught as well.
    for (const Game::ServiceRank& service : Game::serviceRanks())
        EXPECT_FALSE(service.exists()) << service.name << " is left, or was built again by a later one's deletion";
    EXPECT_EQ(renderer.camera2D, nullptr) << "the renderer would draw through a deleted camera";

    // A late use builds a fresh service rather than reaching a deleted one.
    EXPECT_FALSE(BottomMenu::instance()->shown);
}

// With the flag set by hand and init() never run, the shutdown has nothing to undo and must not
// create a service just to take it down.
TEST_F(GameFrame, AShutdownAfterAFailedStartBuildsNothing)
{
    game.initFailed = true;
    game.shutdown();
    EXPECT_EQ(GameStateStack::existing(), nullptr);
    for (const Game::ServiceRank& service : Game::serviceRanks())
        EXPECT_FALSE(service.exists()) << service.name;
}

}  // namespace
