// Helpers of the framework tests: screens and a turn timer that write what happens to them into
// one log, and a fixture with a renderer that draws nothing and no services left over.
#pragma once
#include "engine/base/Base.h"
#include "game/app/Game.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/TurnTimer.h"
#include "game/framework/TransitionOverlay.h"
#include "game/ui/BottomMenu.h"
#include "tests/support/NullRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Recording {

using Log = std::vector<std::string>;

// Writes "<name>.<call>" for each call and "<name>.deleted" when deleted; enter also says whether
// the bottom bar is shown and the transition overlay busy at that moment. Each call can be given
// something to do.
class Screen : public IGameState {
public:
    Screen(std::string name, Log& log) : name(std::move(name)), log(log) {}
    ~Screen() override { log.push_back(name + ".deleted"); }

    void create() override { note("create", onCreate); }
    void destroy() override { note("destroy", onDestroy); }
    void enter() override
    {
        log.push_back(name + ".enter" + (BottomMenu::instance()->shown ? " bar" : "") +
                      (TransitionOverlay::instance()->busy ? " busy" : ""));
        if (onEnter)
            onEnter();
    }
    void leave() override { note("leave", onLeave); }
    void handleInput() override { note("input", onInput); }
    void render() override { note("render", onRender); }
    void update() override { note("update", onUpdate); }

    std::function<void()> onCreate, onDestroy, onEnter, onLeave, onInput, onRender, onUpdate;

private:
    void note(const char* call, const std::function<void()>& action)
    {
        log.push_back(name + "." + call);
        if (action)
            action();
    }

    std::string name;
    Log& log;
};

class TurnTimer : public ITurnTimer {
public:
    explicit TurnTimer(Log& log) : log(log) {}
    bool hasTurnTimer() const override { return limited; }
    void pauseTurnTimer() override { log.push_back("timer.pause"); }
    void resumeTurnTimer() override { log.push_back("timer.resume"); }

    bool limited = true;

private:
    Log& log;
};

// A renderer that draws nothing in the engine record, and every service deleted at the end.
class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Kestra::getBase()->renderer = &renderer;
        // The bar, the card dialog and the hints wired as the game wires them.
        Game::connectServices();
    }
    void TearDown() override
    {
        GameStateStack::destroy();
        for (const Game::ServiceRank& service : Game::serviceRanks())
            service.destroy();
        Kestra::getBase()->renderer = nullptr;
    }

    NullRenderer renderer;
    Log log;
};

}  // namespace Recording
