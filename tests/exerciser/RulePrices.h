// The exerciser's own reading of the economy's rules: prices, refunds, upkeep and spy missions, worked out from the rule tables' rows and the world's state, never through the game's price functions.
#pragma once
#include <cstdint>

class Army;
class City;

namespace RulePrices {

// The tribe is a computer player's.
bool isComputer(int tribeKey);
// A gold amount times a single-precision factor, truncated.
uint32_t times(uint32_t gold, float factor);
// What a computer player pays for something listed at this gold (the difficulty and the years elapsed).
uint32_t computerPrice(uint32_t listed);
// The listed gold of a building's level (65535 beyond the third, 0 for a kind without a row).
uint32_t listedBuilding(int kind, int level);
// What the city's owner pays for a building's level.
uint32_t buildingPrice(const City& city, int kind, int level);
// What the city's owner pays for a recruit of the type there.
uint32_t recruitPrice(const City& city, int type);
// The listed gold of a unit type (0 for a type without a row).
uint32_t listedUnit(int type);
// A task cancelled after that many turns of work: what comes back of the gold paid.
uint32_t refund(uint32_t paid, int turnsDone);
// The player's demolition of a building at that level: 70 % of every level's listed gold.
uint32_t demolitionRefund(int kind, int level);
// A spy mission's cost (0 one city, 1 all cities, 2 one army, 3 all armies), and whether the
// treasury must hold more than it.
uint32_t spyCost(int mission);
// An army's upkeep base: the listed gold of its units.
uint32_t armyUpkeepBase(const Army& army);
// A human's city's building upkeep base: the listed gold of each building's level (nothing for a
// computer's city).
uint32_t buildingUpkeepBase(const City& city);
// A city's income for a turn, worked out from its buildings, population and garrison by the
// buildings' effects as the rules give them (not by the city's own figure).
uint32_t cityIncome(const City& city);
// A human nation's upkeep for a turn, from the three bases.
uint32_t upkeep(uint32_t buildingBase, uint32_t armyBase, uint32_t garrisonBase);

}  // namespace RulePrices
