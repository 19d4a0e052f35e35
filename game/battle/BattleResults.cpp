// The losses of a board battle written back into the two campaign armies.
#include "game/battle/BattleBoard.h"
#include "game/world/Army.h"
#include "game/world/UnitLite.h"
#include "game/world/WorldReport.h"

void BattleBoard::writeResults(Army* firstArmy, Army* secondArmy)
{
    for (BattleUnit* unit : units) {
        if (unit->men > 0) {
            unit->writeBack();
            continue;
        }
        // Units of firstSide came from the second army.
        Army* army = unit->side == turn_.firstSide() ? secondArmy : firstArmy;
        if (army && unit->source) {
            if (unit->source->isCounted())
                WorldReport::unitsChanged(army->owner().value, -1, WorldReport::Units::BattleLoss);
            army->removeUnit(unit->source, {.deleteIt = true, .notify = true});
        }
        unit->source = nullptr;
    }
    WorldReport::battleFought();
}
