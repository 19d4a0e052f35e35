// The battle sandbox: two nations registered as the single battle registers them (one human, one
// computer, or both human in hot seat), two six-unit armies of mixed classes and a battle screen
// pushed over a battleground generated from the shipped descriptor of a campaign terrain.
#pragma once
#include "game/battle/BattleScreen.h"
#include "game/world/Army.h"

#include <array>
#include <cstdint>
#include <memory>

namespace BattleSandbox {

constexpr int kHumanNation = 12;
constexpr int kComputerNation = 3;

struct Options {
    uint32_t seed = 0;
    // The campaign terrain (0 to 4) whose descriptor the battleground is generated from.
    int terrain = 0;
    bool hotSeat = false;
};

struct Battle {
    std::unique_ptr<Army> human;
    std::unique_ptr<Army> computer;
    // Owned by the game-state stack once pushed.
    BattleScreen* screen = nullptr;
    uint32_t seed = 0;
};

// The game data must be loaded (Game::init or Game::loadGameData). Seeds GameRandom with the seed,
// registers the nations, builds the armies and pushes the screen; null without a descriptor for
// the terrain. The battle's armies must outlive the screen.
std::unique_ptr<Battle> start(const Options& options);

// Unit types for an army of six: classes 0, 1, 2, 3, 4 and 0 again, the type of each class
// chosen by the seed.
std::array<int, 6> mixedTypes(uint32_t seed);

}  // namespace BattleSandbox
