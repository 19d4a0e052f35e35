// The battle units of a campaign army: one per unit, built from the army's units, its city's
// bonuses and the city's Fortification.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class Army;
class BattleUnit;
struct UnitLite;

// Army::createBattleUnits: one battle unit per unit, in unit order. A garrison in its city fights
// with the city's bonuses, and its units of classes other than 2 and 3 start with extra men by the
// city's Fortification.
std::vector<std::unique_ptr<BattleUnit>> createBattleUnits(Army& army);
// The men each of the army's units takes into a campaign battle, told to the world's listener.
void reportFielded(const Army& army, const std::vector<std::unique_ptr<BattleUnit>>& units);

// UnitLite::createBattleUnit: a battle unit of side 0 with the unit's statistics under these
// bonuses, its men and the unit as its source.
std::unique_ptr<BattleUnit> createBattleUnit(UnitLite& unit, uint8_t all, uint8_t defence, uint8_t attack);
