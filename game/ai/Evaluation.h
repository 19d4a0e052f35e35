// The strategic AI's shared evaluation functions: strength balance, war limit, unit and army fights, target ratings and army decisions.
#pragma once
#include "game/framework/Difficulty.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class AIPlayer;
struct AIServices;
class Army;
class BattleUnit;
class City;
class HexMap;
class Player;
struct UnitLite;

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
int warLimit(Difficulty difficulty, int turnCount);
// The army's strength total, a field army's recomputed first while it reads 0.
float strengthOf(Army& army);
// The terrain of the map's hex at the position; 0 when there is no map or no such hex.
int terrainAt(const HexMap* map, uint16_t position);

// --- Fights, ratings and the computer players' army decisions.

using DuelTable = std::array<std::array<float, 6>, 6>;
using LiteUnitList = std::vector<std::unique_ptr<UnitLite>>;
using BattleUnitList = std::vector<std::unique_ptr<BattleUnit>>;

// The ratio of A's losses to B's in a fight of the two units on the terrain, A lent the city's
// bonuses when one is given: below 1 A wins cheaply, above 1 A loses; the largest finite float
// when A cannot hurt B.
float duelLossRatio(const UnitLite& a, const UnitLite& b, int terrain, const City* city);
// table[i][j] := duelLossRatio(a[i], b[j]); the table is zeroed first, so rows and columns
// beyond the armies (or every cell when b is empty) read 0.
void fillDuelTable(DuelTable& table, const LiteUnitList& a, const LiteUnitList& b, int terrain, const City* city);
// The row with men left and the smallest entry in column c (the first on ties); -1 when no row
// has men or the best entry is the largest float.
int bestResponseUnit(int column, int rows, const float* men, const DuelTable& table);

// What a fight simulation asks of the attacking computer player about joint attacks against a
// human's army: the companions that could strike with the attacker, and the queueing of them.
class JointAttackPlanner {
public:
    virtual ~JointAttackPlanner() = default;
    virtual bool gatherJointAttack(uint16_t targetHex, Army* attacker, std::vector<Army*>& companions) = 0;
    virtual void queueJointAttack(const std::vector<Army*>& armies, uint16_t targetHex) = 0;
};

// Whether the attacking army alone beats the target army (terrain of the target's hex). Against a
// human's army that survives the attacker the companions the planner gathers fight on; when they
// beat it the joint attack is queued, and the answer is still false. Without a planner no joint
// attack is formed.
bool canDefeatArmy(const AIServices& services, AIPlayer* ai, HexMap* hexMap, Army& attacker, Army& target,
                   int terrain, JointAttackPlanner* joint = nullptr);

// The mean duel score over every pair (ratingCap when B is empty, -ratingCap when A is).
float averageDuelScore(const BattleUnitList& a, const BattleUnitList& b);
// The largest |duel score| over every pair (ratingCap when either is empty).
float maxDuelScore(const BattleUnitList& a, const BattleUnitList& b);
// The same over the two armies' battle units.
float garrisonDuel(Army& x, Army& y);
float maxGarrisonDuel(Army& x, Army& y);

// How much a computer player's army A wants to meet army B at distance d with duel score s: a
// merge when both are its own, else an attack (0 when B has more units, or neither has strength).
float armyStrengthRating(const AIServices& services, Army& a, Army& b, uint8_t distance, float duelScore,
                         bool threat);
// How much army A wants the city: an own city's defence, or a foreign city's capture.
float cityTargetRating(Army& a, const City& city, float duelScore);
inline float defendPointRating() { return 10.0f; }

// The army should rest and refill rather than move: always when 40 % of its men are missing, on a
// draw when fewer are; never for an empty or full army.
bool needsRefill(const Army& army);
bool canMergeArmies(const AIPlayer& ai, Army& a, Army& b);
// One of the city's neighbour hexes, drawn; true when it is free for an army.
bool findSummonHex(const HexMap& hexMap, const City& city, uint16_t& out);
// The chance in percent that the city keeps its garrison home: 65 with no military building,
// less for each level of Barracks, Blacksmith, PractiseRange, Armoury and Stables, 0 from 7 on.
int summonProhibition(const City& city);
// Whether the city's garrison should march out as a field army at turn t.
bool shouldSummonArmy(AIPlayer& ai, const City& city, int turnCount);
// A full or nearly full army standing in a human's territory it is meant to fight for.
bool isCommittedToHuman(const AIPlayer* ai, const HexMap* hexMap, const Army& army);
bool shouldDefendPoint(uint8_t playerId, int turnCount, uint8_t ownerId, size_t unitCount);
// The strategic points of the unfriendly humans' cities, each taken on one chance in two.
void collectDefendPoints(const AIPlayer& ai, const HexMap* hexMap, std::vector<uint16_t>& out);
bool shouldHoldGold(const AIPlayer& ai, int turnCount);
