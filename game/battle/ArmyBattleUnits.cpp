// Building a campaign army's battle units.
#include "game/battle/ArmyBattleUnits.h"

#include "game/battle/BattleUnit.h"
#include "game/data/RuleTables.h"
#include "game/framework/TuningParams.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/UnitLite.h"
#include "game/world/WorldReport.h"

#include <algorithm>

std::vector<std::unique_ptr<BattleUnit>> createBattleUnits(Army& army)
{
    std::vector<std::unique_ptr<BattleUnit>> battleUnits;
    // Only a garrison looks for a city. An army in the field, or a garrison with no city at its
    // hex, fights without bonuses.
    const City* city =
        army.isGarrison() ? CitiesManager::instance()->cityAtHex(army.position(), CitiesManager::kAnyOwner) : nullptr;
    if (!city) {
        for (const auto& unit : army.units())
            battleUnits.push_back(createBattleUnit(*unit, 0, 0, 0));
        return battleUnits;
    }
    const TuningParams& tuning = TuningParams::current();
    // The value for no Fortification stands unless the level is 0, 1 or 2.
    uint8_t startBonus = tuning.NOFORT_HP_BATTLE_START_BONUS;
    switch (city->buildingLevel(City::kFortification)) {
    case 0: startBonus = tuning.FORT0_HP_BATTLE_START_BONUS; break;
    case 1: startBonus = tuning.FORT1_HP_BATTLE_START_BONUS; break;
    case 2: startBonus = tuning.FORT2_HP_BATTLE_START_BONUS; break;
    default: break;
    }
    const City::BattleBonuses bonuses = city->battleBonuses();
    for (const auto& unit : army.units()) {
        const int unitClass = ArmiesManager::unitClassOfType(unit->type);
        // Classes 2 and 3 take only the city's general bonus: no defence or attack bonus and no
        // extra men.
        if (unitClass == 2 || unitClass == 3) {
            battleUnits.push_back(createBattleUnit(*unit, bonuses.all, 0, 0));
            continue;
        }
        std::unique_ptr<BattleUnit> battleUnit = createBattleUnit(*unit, bonuses.all, bonuses.defence, bonuses.attack);
        // Replaces the men set by init. The cap applies before the bonus, so a full unit starts
        // above kMaxMen: with a bonus of 2 it has kMaxMen + 2. The sum has to fit an int8_t, at
        // most 127.
        battleUnit->men = int8_t(startBonus + std::min(unit->men, UnitLite::kMaxMen));
        battleUnits.push_back(std::move(battleUnit));
    }
    return battleUnits;
}

void reportFielded(const Army& army, const std::vector<std::unique_ptr<BattleUnit>>& units)
{
    if (!WorldReport::listening())
        return;
    std::vector<WorldReport::Fallen> fielded;
    // A battle unit without a source has no campaign unit to report. The men are the battle
    // unit's, Fortification bonus included, so this has to be called before any blow is struck.
    for (const auto& unit : units)
        if (unit->source)
            fielded.push_back({unit->source, unit->men});
    WorldReport::battleFielded(&army, fielded);
}

std::unique_ptr<BattleUnit> createBattleUnit(UnitLite& unit, uint8_t all, uint8_t defence, uint8_t attack)
{
    // The bonuses are worked into the statistics here, once; the battle unit is given the finished
    // numbers.
    const UnitTypeStats row = unit.stats(all, defence, attack);
    auto battleUnit = std::make_unique<BattleUnit>();
    // The side is 0 for either army, as fightRounds tells the sides apart by the list a unit
    // stands in. The last argument keeps a pointer to the campaign unit, which must outlive the
    // battle unit's use of it.
    battleUnit->init(0, unit.type, ArmiesManager::unitClassOfType(unit.type), row.movement, row.meleeAttack,
                     row.secondAttack, row.defence, row.rangedAttack, row.range, row.ammunition, 0, int8_t(unit.men),
                     &unit);
    return battleUnit;
}
