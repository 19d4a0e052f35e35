// The strategic AI's shared evaluation functions: smoothing, closeness, the strength balance between nations and the war limit.
#pragma once
#include <cstdint>

class Player;

// x := 3x^2 - 2x^3, n times (none for n <= 0).
float smoothstepN(float x, int n);
// (armyTargetRange - d) / armyTargetRange: 1 at distance 0, negative beyond the range.
float engageCloseness(uint8_t distance);
// 0.95 x P's total strength over itself plus Q's; 0 when P has none.
float strengthRatio(const Player& p, const Player& q);
// The ratio and the proximity of the two, averaged and smoothed.
float strengthAdvantage(const Player& p, const Player& q);
// The one with more cities; on a tie P only when strictly stronger.
const Player* strongerPlayer(const Player* p, const Player* q);
// Computer players that may be at war with one target at turn t, by difficulty: (R + t - W - 1) / R;
// a rating of 0 from "params.cfg" counts as 1; 16 for an unknown difficulty.
int warLimit(int turnCount);

class AIPlayer;
class Army;
// The average duel score of X's battle units against Y's (a garrison with its city's bonuses):
// ratingCap when Y has no unit, -ratingCap when X has none.
float garrisonDuel(Army& x, Army& y);
// Whether the computer player keeps its gold this turn: never at its gold cap; always on the turn
// before a running peace offer's deadline to a human at war with it; else a draw below
// holdGoldChance out of 101.
bool shouldHoldGold(const AIPlayer& ai, uint16_t turnCount);
