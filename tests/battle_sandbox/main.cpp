// The battle sandbox (not shipped): the game started as its program starts it, then a battle of
// two six-unit armies pushed over its first screen; it prints the seed and ends when the battle is
// left. It takes no arguments: the seed comes from the clock, the battleground from terrain 0; the
// tests replay a seed through the set-up function.
#include "engine/startup/MainLoop.h"
#include "game/framework/Game.h"
#include "game/framework/GameStateStack.h"
#include "tests/battle_sandbox/BattleSandbox.h"

#include <cstdio>
#include <ctime>

namespace {

BattleSandbox::Options options;

class SandboxGame : public Game {
public:
    void init() override
    {
        Game::init();
        if (initFailed)
            return;
        battle = BattleSandbox::start(options);
        if (!battle) {
            std::fprintf(stderr, "no battleground for terrain %d\n", options.terrain);
            quit(1);
            return;
        }
        std::printf("battle sandbox: seed %u, terrain %d%s\n", battle->seed, options.terrain,
                    options.hotSeat ? ", hot seat" : "");
        std::fflush(stdout);
    }
    void update() override
    {
        Game::update();
        // The battle popped itself: its armies are written back.
        if (battle && GameStateStack::instance()->current() != battle->screen) {
            std::printf("left: %zu of our units and %zu of theirs survive\n", battle->human->unitCount(),
                        battle->computer->unitCount());
            battle->screen = nullptr;
            quit(0);
        }
    }
    void shutdown() override
    {
        Game::shutdown();
        battle.reset();
    }

private:
    std::unique_ptr<BattleSandbox::Battle> battle;
};

}  // namespace

int main()
{
    options.seed = uint32_t(std::time(nullptr));
    options.terrain = 0;
    options.hotSeat = false;
    return Kestra::runProgram([]() -> Kestra::IGame* { return new SandboxGame(); });
}
