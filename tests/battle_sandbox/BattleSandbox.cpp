// The battle sandbox's set-up.
#include "tests/battle_sandbox/BattleSandbox.h"

#include "engine/core/GameRandom.h"
#include "game/battle/BattleGroundGenerator.h"
#include "game/battle/BattleGroundsManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/world/ArmiesManager.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"

#include <array>
#include <vector>

namespace BattleSandbox {

// Builds a repeatable battle from a seed and a terrain. mixedTypes groups the unit types by class
// and picks six by arithmetic on the seed alone, without drawing from GameRandom. start calls it
// once for each army, after registering both nations with the shared managers, then hands the
// armies to a new screen and pushes that on the game-state stack.
std::array<int, 6> mixedTypes(uint32_t seed)
{
    std::array<std::vector<int>, 5> byClass;
    for (int type = 0; type < 28; ++type) {
        const int unitClass = ArmiesManager::unitClassOfType(type);
        if (unitClass >= 0 && unitClass < 5)
            byClass[size_t(unitClass)].push_back(type);
    }
    std::array<int, 6> types{};
    const int classes[6] = {0, 1, 2, 3, 4, 0};
    for (size_t i = 0; i < types.size(); ++i) {
        const std::vector<int>& pool = byClass[size_t(classes[i])];
        // With seed 70 and four types in class 0, slot 0 takes index 10 % 4 = 2 and slot 5 takes
        // 25 % 4 = 1. An empty class falls back to type 0, which also avoids a modulo by zero.
        types[i] = pool.empty() ? 0 : pool[(seed / 7u + i * 3u) % pool.size()];
    }
    return types;
}

std::unique_ptr<Battle> start(const Options& options)
{
    // Looked up before anything is changed, so a failed start leaves the random seed, players and
    // session kind as they were.
    const BattleGroundRecord* ground = BattleGroundsManager::instance()->find(options.terrain);
    if (!ground)
        return nullptr;
    // Seeded before the armies and the screen are built, so that draws from GameRandom during
    // set-up follow the seed.
    Kestra::GameRandom::seed(options.seed);
    PlayersManager* players = PlayersManager::instance();
    players->clear();
    PlayersManager::setComputerPlayerMaker(nullptr);  // plain computer players: no AI runs here
    players->addPlayer(kHumanNation, true);
    players->addPlayer(kComputerNation, true);
    players->makeHuman(players->playerByKey(GameData::TribeKey(kHumanNation)));
    if (options.hotSeat)
        players->makeHuman(players->playerByKey(GameData::TribeKey(kComputerNation)));
    GameModeSettings::instance()->setSessionKind(options.hotSeat ? 2 : 0);

    auto battle = std::make_unique<Battle>();
    battle->seed = options.seed;
    battle->human = std::make_unique<Army>(kHumanNation, false, 0);
    battle->computer = std::make_unique<Army>(kComputerNation, false, 0);
    const std::array<int, 6> ours = mixedTypes(options.seed), theirs = mixedTypes(options.seed + 11);
    for (size_t i = 0; i < 6; ++i) {
        battle->human->addUnit(std::make_unique<UnitLite>(kHumanNation, ours[i], uint8_t(i), 10), true);
        battle->computer->addUnit(std::make_unique<UnitLite>(kComputerNation, theirs[i], 0, 10), true);
    }
    // As the attack passes them: the computer's army first.
    battle->screen = new BattleScreen(BattleServices::fromSingletons(), battle->computer.get(), battle->human.get(),
                                      std::make_unique<GeneratedBattleGroundCreator>(ground), options.hotSeat);
    // SandboxGame::update compares battle->screen with the stack's current state to notice the
    // end, so both must be this same object.
    GameStateStack::instance()->push(battle->screen);
    return battle;
}

}  // namespace BattleSandbox
