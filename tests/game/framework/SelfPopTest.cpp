// Screens that pop themselves, from their update and from a widget's callback, keep running
// after the pop; built with AddressSanitizer, a screen deleted under its own feet fails here.
#include "game/app/Game.h"
#include "game/framework/GameStateStack.h"
#include "tests/game/framework/Recording.h"

#include <gtest/gtest.h>

namespace {

// A widget whose callback may delete its owner: after the callback it still notes the click on
// itself, as a button that hides its highlight would.
struct Button {
    void (*callback)(void*) = nullptr;
    void* user = nullptr;
    int clicks = 0;

    void click()
    {
        if (callback)
            callback(user);
        ++clicks;
    }
};

// Pops itself when told to, from its update or from its button, and touches its own fields after.
class LeavingScreen : public IGameState {
public:
    explicit LeavingScreen(bool& deleted) : deleted(deleted)
    {
        button.callback = [](void* user) { static_cast<LeavingScreen*>(user)->leaveNow(); };
        button.user = this;
    }
    ~LeavingScreen() override { deleted = true; }

    void create() override {}
    void destroy() override {}
    void enter() override {}
    void leave() override {}
    void handleInput() override
    {
        if (clickOnInput)
            button.click();
        ++inputs;
    }
    void render() override {}
    void update() override
    {
        if (popOnUpdate)
            leaveNow();
        ++updates;
    }

    void leaveNow() { GameStateStack::instance()->pop(1); }

    bool popOnUpdate = false;
    bool clickOnInput = false;
    int inputs = 0;
    int updates = 0;

private:
    bool& deleted;
    Button button;
};

class SelfPop : public Recording::Fixture {};

TEST_F(SelfPop, AScreenPoppingItselfIsDeletedOnlyAfterTheFrame)
{
    for (const bool fromCallback : {false, true}) {
        SCOPED_TRACE(fromCallback ? "from its button's callback" : "from its update");
        GameStateStack* stack = GameStateStack::instance();
        Recording::Screen* below = new Recording::Screen("below", log);
        stack->push(below);
        bool deleted = false;
        auto* screen = new LeavingScreen(deleted);
        screen->popOnUpdate = !fromCallback;
        screen->clickOnInput = fromCallback;
        stack->push(screen);
        log.clear();

        Game game;
        game.update();
        EXPECT_TRUE(deleted);
        EXPECT_EQ(stack->current(), below);
        EXPECT_EQ(log, (Recording::Log{"below.enter bar busy"}));
        stack->clear();
        log.clear();
    }
}

}  // namespace
