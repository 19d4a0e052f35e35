// Duel scores: how much one unit out-hits another on open ground, from battle units or from unit
// types; pure, so the strategic AI rates attacks without a battle board.
#pragma once
#include "game/data/RuleTables.h"

class BattleUnit;

// Half of a's hits on b minus half of b's hits on a, both on terrain 0; a side with ammunition adds
// its ranged hit value to its melee one. Positive when a is the stronger; duelScore(a, b) is
// exactly -duelScore(b, a).
float duelScore(const BattleUnit& a, const BattleUnit& b);
float unitTypeDuelScore(const UnitTypeStats& a, const UnitTypeStats& b);
// The same over the armies manager's unit-type records at the experience tiers (a type without a
// record fights with zeros).
float unitTypeDuelScore(int typeA, int tierA, int typeB, int tierB);
