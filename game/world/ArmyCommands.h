// The orders players and computer players give armies: moves, attacks and merges queued on the
// campaign map, and the unit exchanges and raised armies that change the world at once.
#pragma once
#include "game/world/CampaignPathExplorer.h"
#include "game/world/WorldServices.h"

#include <cstdint>
#include <memory>
#include <vector>

class Army;
class City;
class CostAlgorithm;
class HexMap;
struct UnitLite;

// The orders that need no map screen are carried out here; without a screen there is no queue, so
// the queued orders are refused (false, nothing queued). The map screen's ArmyCommandsImpl
// (campaign/) queues them.
class ArmyCommands {
public:
    // The most units an army or a garrison holds.
    static constexpr size_t kMaxUnits = 6;

    // The orders over the armies and cities of the registries given.
    explicit ArmyCommands(const WorldServices& services) : services_(services) {}
    // The same over the game's registries.
    ArmyCommands() : ArmyCommands(WorldServices::fromSingletons()) {}
    virtual ~ArmyCommands() = default;
    // The path to the target within the reachable set, queued as a move; false when there is none.
    virtual bool moveArmyWithin(HexMap& map, Army* army, uint16_t target, const ReachedList& reachable);
    // As moveArmyWithin over the army's own reachable hexes.
    virtual bool moveArmy(HexMap& map, Army* army, uint16_t target);
    // False for an empty path; else the move is queued.
    virtual bool queueMove(HexMap& map, Army* army, const std::vector<uint16_t>& path);
    virtual void queueAttack(Army* attacker, uint16_t hex);
    // The listed units of a move to b and those of the back list the other way, when the two stand
    // on adjacent hexes. The units move, nothing is copied; a side that would hold more than six
    // units changes nothing (false, logged). Afterwards a field army left without units is removed
    // (a garrison never is) and every army still holding units has no movement left this turn.
    virtual bool exchangeUnits(Army* a, Army* b, const std::vector<UnitLite*>& unitsAtoB,
                               const std::vector<UnitLite*>& unitsBtoA);
    // The listed units leave the city's garrison (moved, not copied) into a new army of the city's
    // owner placed on the hex; it moves at once when the city carries its turn-start mark. Null
    // (nothing changed) without listed garrison units or on a hex that is not free.
    virtual Army* raiseArmy(City* city, const std::vector<UnitLite*>& units, uint16_t position);
    virtual void queueMerge(Army* source, Army* target, uint8_t value, bool direct);
    // The army's reachable hexes under the cost algorithm within its movement left.
    virtual ReachedList reachableHexes(HexMap& map, const Army& army, const CostAlgorithm& costs);

protected:
    // After an army left the map or joined it.
    virtual void armiesChanged() {}

    // The registries the orders work on.
    const WorldServices& services() const { return services_; }

private:
    WorldServices services_;
};
