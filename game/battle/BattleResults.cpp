// The losses of a board battle written back into the two campaign armies.
#include "game/battle/BattleBoard.h"
#include "game/world/Army.h"
#include "game/world/UnitLite.h"
#include "game/world/WorldReport.h"

#include <algorithm>
#include <vector>

// Settles a finished battle in three steps: reports each unit's final men to a listener, writes
// survivors back to their source, and removes the fallen from their army. The report goes first
// because it holds pointers to source units that the removal deletes.
void BattleBoard::writeResults(Army* firstArmy, Army* secondArmy)
{
    if (WorldReport::listening()) {
        std::vector<WorldReport::Fallen> decided;
        for (const BattleUnit* unit : units)
            if (unit->source)
                decided.push_back({unit->source, unit->men > 0 ? std::min<int>(unit->men, UnitLite::kMaxMen) : 0});
        WorldReport::battleDecided(firstArmy, secondArmy, decided);
    }
    for (BattleUnit* unit : units) {
        if (unit->men > 0) {
            unit->writeBack();
            continue;
        }
        // Units of firstSide came from the second army.
        Army* army = unit->side == turn_.firstSide() ? secondArmy : firstArmy;
        if (army && unit->source) {
            // Asked before removeUnit, which deletes the source.
            if (unit->source->isCounted())
                WorldReport::unitsChanged(army->owner().value, -1, WorldReport::Units::BattleLoss);
            army->removeUnit(unit->source, {.deleteIt = true, .notify = true});
        }
        // The source is cleared even when no army was given, so a second call finds nothing to
        // remove for this unit.
        unit->source = nullptr;
    }
    WorldReport::battleFought();
}
