// Army orders: moves through the reachable hexes, unit exchanges and raised armies.
#include "game/world/ArmyCommands.h"

#include "engine/platform/LogSink.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/CostAlgorithm.h"
#include "game/world/HexGrid.h"
#include "game/world/HexMap.h"

#include <algorithm>

namespace {

// The neighbour rule of the map's hexes (odd rows shifted half a hex right).
bool adjacent(uint16_t a, uint16_t b)
{
    // A packed position holds the column in its low byte and the row in its high byte, so 0x0503
    // is column 3, row 5.
    return HexGrid::adjacent({a & 0xFF, a >> 8}, {b & 0xFF, b >> 8});
}

// Matches units by address, not by type or strength. An empty list passes, which lets an exchange
// go one way only.
bool holdsAll(const Army& army, const std::vector<UnitLite*>& units)
{
    return std::all_of(units.begin(), units.end(), [&](const UnitLite* unit) {
        return std::any_of(army.units().begin(), army.units().end(), [&](const auto& u) { return u.get() == unit; });
    });
}

}  // namespace

bool ArmyCommands::moveArmyWithin(HexMap& map, Army* army, uint16_t target, const ReachedList& reachable)
{
    if (!army)
        return false;
    // Goes through the virtual queueMove, so a derived class that overrides only that method gets
    // the path search for free. In this class the answer is false even when a path exists.
    return queueMove(map, army, PathFinder::buildPath(reachable, target));
}

bool ArmyCommands::moveArmy(HexMap& map, Army* army, uint16_t target)
{
    if (!army)
        return false;
    // The cost algorithm is owned here and must outlive the search below, which only borrows it.
    const std::unique_ptr<CostAlgorithm> costs = map.createMovementCostAlg(*army);
    const ReachedList reachable = reachableHexes(map, *army, *costs);
    return moveArmyWithin(map, army, target, reachable);
}

bool ArmyCommands::queueMove(HexMap&, Army*, const std::vector<uint16_t>&) { return false; }

void ArmyCommands::queueAttack(Army*, uint16_t) {}

void ArmyCommands::queueMerge(Army*, Army*, uint8_t, bool) {}

ReachedList ArmyCommands::reachableHexes(HexMap& map, const Army& army, const CostAlgorithm& costs)
{
    // The result is kept in a local before the reset, because the explorer belongs to the map and
    // is left cleared for its next user.
    ReachedList reached = map.explorer().reachable(army.position(), costs, army.movementLeft());
    map.explorer().reset();
    return reached;
}

bool ArmyCommands::exchangeUnits(Army* a, Army* b, const std::vector<UnitLite*>& unitsAtoB,
                                 const std::vector<UnitLite*>& unitsBtoA)
{
    // Every check comes before the first removal, so a refused exchange leaves both armies as they
    // were.
    if (!a || !b || a == b || !adjacent(a->position(), b->position()))
        return false;
    if (!holdsAll(*a, unitsAtoB) || !holdsAll(*b, unitsBtoA))
        return false;
    // Counts the sizes after the swap: an army of 5 giving 2 and getting 3 ends at 6 and passes,
    // while getting 4 would make 7 and is refused.
    if (a->unitCount() - unitsAtoB.size() + unitsBtoA.size() > kMaxUnits ||
        b->unitCount() - unitsBtoA.size() + unitsAtoB.size() > kMaxUnits) {
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error,
                               "An exchange of units would leave an army with more than six: refused\n");
        return false;
    }
    // Both sides give up their units before either receives any. With two full armies swapping one
    // unit each, adding first would make a seventh unit, which addUnit deletes.
    std::vector<std::unique_ptr<UnitLite>> toB, toA;
    for (UnitLite* unit : unitsAtoB)
        toB.push_back(a->removeUnit(unit, {.deleteIt = false, .notify = false}));
    for (UnitLite* unit : unitsBtoA)
        toA.push_back(b->removeUnit(unit, {.deleteIt = false, .notify = false}));
    for (auto& unit : toB) {
        // The owner is changed before the unit joins, so whatever addUnit tells the AI already
        // concerns a unit of the new side.
        unit->owner = b->owner();
        b->addUnit(std::move(unit), false);
    }
    for (auto& unit : toA) {
        unit->owner = a->owner();
        a->addUnit(std::move(unit), false);
    }
    bool removed = false;
    for (Army* army : {a, b}) {
        if (army->unitCount() > 0 || army->isGarrison()) {
            // Needed because addUnit keeps the movement left as it was. A garrison emptied by the
            // exchange comes here too and stays registered.
            army->clearMovementLeft();
        } else {
            services_.armies.removeArmy(army);
            removed = true;
        }
    }
    if (removed)
        armiesChanged();
    return true;
}

Army* ArmyCommands::raiseArmy(City* city, const std::vector<UnitLite*>& units, uint16_t position)
{
    if (!city || units.empty() || units.size() > kMaxUnits || !holdsAll(city->garrison(), units))
        return nullptr;
    // Without a map the position is taken unchecked; with one, the test must precede the removals
    // below so that a refusal leaves the garrison whole.
    HexMap* map = services_.armies.hexMap();
    if (map && !map->isFreeForArmy(position))
        return nullptr;
    auto army = std::make_unique<Army>(city->ownerKey(), false, 0, services_);
    // The AI hears of each unit leaving the garrison, but the joining is quiet since the new army
    // is not registered yet.
    for (UnitLite* unit : units)
        army->addUnit(city->garrison().removeUnit(unit, {.deleteIt = false, .notify = true}), true);
    army->setPosition(position);
    army->notifyMapChanged();
    // Ownership passes to the registry here, so the rest works through the pointer it returns.
    Army* raised = services_.armies.addArmy(std::move(army), position, true);
    if (map)
        map->updateVisibleWindow(true);
    armiesChanged();
    // A new army has 0 movement left and addUnit does not raise it, so without the mark it stands
    // still until a turn starts for it.
    raised->startTurnIf(city->flags() & City::FlagGarrisonFresh);
    return raised;
}
