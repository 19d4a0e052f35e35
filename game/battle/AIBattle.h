// Battles fought by the tactical AI on both sides without a screen: the controller's flow with
// instant animators and a turn cap, deterministic for a seed.
#pragma once
#include "game/battle/TacticalAI.h"

#include <string>

// One TacticalAI per side; the controller steps and resumes the one of the side that moves.
class TacticalAIPair final : public IBattleAI {
public:
    explicit TacticalAIPair(BattleController& controller);
    void beginTurn() override;
    void step() override;
    TacticalAI& side(uint8_t s) { return s ? second : first; }
    // The orders of both sides, one line each.
    std::string log;

private:
    BattleController& controller;
    TacticalAI first;
    TacticalAI second;
};

struct AIBattleOutcome {
    enum Result { SideZeroWon, SideOneWon, Draw, Stuck };
    Result result = Stuck;
    int turns = 0;
    int frames = 0;
    // The orders given, then every unit's side, men and kills in the board's order.
    std::string log;
};

constexpr int kAIBattleTurnCap = 100;

// Plays the controller's battle from its entered deployment to the end: deployment ends at once,
// the side that moves is the computer's at each switch (the difficulty bonus then helps both sides
// alike, each on its own turn), animations finish instantly and the battle is a draw when turn
// `turnCap` + 1 would begin. Stuck reports a battle still running after a million frames. The
// losses are not written back (the controller's writeResults does that).
AIBattleOutcome playAIBattle(BattleController& controller, int turnCap = kAIBattleTurnCap);
