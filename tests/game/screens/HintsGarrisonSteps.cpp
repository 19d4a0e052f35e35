// A step of the hints program on the armies screen, kept apart from the battle's headers, whose
// UnitList is another type than the screen's grid.
#include "game/screens/ArmiesManagementScreen.h"
#include "game/screens/UnitList.h"
#include "game/world/Army.h"

// On the armies screen at the top, the first unit of the left grid and the first place of the right
// one pressed as clicks press them, swapped, and Exit's question asked: false when the screen is
// not the armies screen or a press missed.
bool moveFirstUnitAcrossAndAskDone(IGameState* top)
{
    auto* screen = dynamic_cast<ArmiesManagementScreen*>(top);
    if (!screen)
        return false;
    for (auto [grid, army] : {std::pair{screen->firstGrid(), screen->firstArmy()}, std::pair{screen->secondGrid(), screen->secondArmy()}}) {
        const UnitRow* row = army->units().empty() ? nullptr : screen->unitRow(*army->units().front());
        if (!row || !grid->onPress(row->x + row->w / 2, row->y + row->h / 2))
            return false;
    }
    screen->swapSelectedUnits();
    screen->askDone();
    return true;
}
