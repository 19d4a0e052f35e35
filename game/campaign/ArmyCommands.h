// The orders the interaction modes and the computer players give armies. So far the one the cities
// manager needs: moving units between two armies (a captured city's new garrison).
#pragma once
#include <vector>

class Army;
struct UnitLite;

class ArmyCommands {
public:
    virtual ~ArmyCommands() = default;
    // The listed units of the first army move to the second and those of the back list the other
    // way (units that do not fit stay). A field army left without units is removed from the map
    // and the armies manager.
    virtual void exchangeUnits(Army* from, Army* to, const std::vector<UnitLite*>& toSecond,
                               const std::vector<UnitLite*>& toFirst);
};
