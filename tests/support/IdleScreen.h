// A screen that does nothing, for tests that need one on the stack: under a screen being tested, or made by a registered maker in place of a real one.
#pragma once
#include "game/framework/IGameState.h"

namespace TestSupport {

class IdleScreen : public IGameState {
public:
    void create() override {}
    void destroy() override {}
    void enter() override {}
    void leave() override {}
    void handleInput() override {}
    void render() override {}
    void update() override {}
};

}  // namespace TestSupport
