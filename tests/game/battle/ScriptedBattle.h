// Whole battles played without a window: a scripted human who clicks, a scripted computer that
// orders the board's three AI actions, instant animators and a turn cap; and armies made to
// measure from a seed.
#pragma once
#include "game/battle/BattleController.h"
#include "game/data/RuleTables.h"
#include "game/world/Army.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ScriptedBattle {

// Every unit type with the statistics of our rules file, in the armies manager.
void adoptShippedUnitTypes();

// A small generator for test set-ups, apart from the game's streams.
struct SetupRandom {
    uint32_t state;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

// An army of 1 to 6 units of random types, experience and men.
std::unique_ptr<Army> randomArmy(int owner, SetupRandom& random);

// The computer side: at each step one unit acts (strike alongside, shoot, walk and strike, or walk
// toward the nearest enemy); the board resumes it when the animation ends.
class ScriptedAI : public IBattleAI {
public:
    explicit ScriptedAI(BattleController& controller) : controller(controller) {}
    void beginTurn() override;
    void step() override;
    int actions = 0;

private:
    BattleController& controller;
    bool waiting = false;
    std::vector<BattleUnit*> acted;
};

struct UnitRecord {
    const UnitLite* source;  // compared only: a dead unit's is deleted
    const Army* army;
    int men;
    int kills;
    int experienceBefore;
};

struct Outcome {
    std::vector<UnitRecord> units;
    bool finished = false;
    int frames = 0;
    int turns = 0;
    bool autoResolved = false;
    std::string log;
};

// Plays a battle on the descriptor between the two armies (the first is the human's) to its end:
// the human side by clicks on hex centres, the computer's by ScriptedAI, automatic resolution after
// `turnCap` turns. The armies are written back.
Outcome play(const BattleGroundRecord& ground, Army& human, Army& computer, uint32_t seed, int turnCap = 60);

}  // namespace ScriptedBattle
