// AI targets, their orders on the map and the per-player registries that own them.
#include "game/ai/AITarget.h"

#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/ArmyGroups.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TuningParams.h"
#include "game/world/Army.h"
#include "game/world/ArmyCommands.h"
#include "game/world/CampaignPathExplorer.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/PlayersManager.h"

namespace {

// Weighs the strength sent against a target with the strength it needs, and turns a target into
// map orders. Armies, cities and defended points share the sums and scoring of AITarget and differ
// in where their position and required strength come from. Each player has its own registry of
// each kind, which owns the targets; callers get plain pointers that end with the entry.
// initTargetRegistries must run first, since until then the lookups return null. orderToward
// reaches back into the AI player, whose phase changes when an order needs a follow-up.
uint64_t nextTargetSerial = 0;

struct ArmyKeyLess {
    bool operator()(uint64_t a, uint64_t b) const { return a < b; }
};
struct PositionLess {
    bool operator()(uint16_t a, uint16_t b) const { return hexPositionLess(a, b); }
};

// The vector is indexed by player id. Targets are held by pointer, so their addresses stay the
// same while the map grows.
template <class Key, class Target, class Less>
using Registry = std::vector<std::map<Key, std::unique_ptr<Target>, Less>>;

struct Registries {
    bool ready = false;
    // Army targets by the army's creation serial, city targets by city index.
    Registry<uint64_t, ArmyTarget, ArmyKeyLess> armies;
    Registry<uint8_t, CityTarget, std::less<uint8_t>> cities;
    Registry<uint16_t, DefendPointTarget, PositionLess> points;
};

Registries& registries()
{
    // Never destroyed: the AI's singleton may release it during the program's exit.
    static Registries* instance = new Registries;
    return *instance;
}

// Visits computer players' entries only, and skips ids past the registry's size, so it does
// nothing before the registries are set up.
template <class Map, class Fn>
void forEachComputerTarget(const PlayersManager& players, std::vector<Map>& registry, Fn fn)
{
    for (const AIPlayer* ai : players.aiPlayers())
        if (ai->id() < registry.size())
            for (auto& entry : registry[ai->id()])
                fn(*entry.second);
}

// Empties the maps but keeps one for each player, so new targets can be made straight away.
template <class Map>
void deleteAll(std::vector<Map>& registry)
{
    for (Map& map : registry)
        map.clear();
}

}  // namespace

float armyStrength(Army& army)
{
    // For a field army 0 is read as not yet computed and triggers an update; a garrison's stored
    // value is returned as it is.
    if (!army.isGarrison() && army.strength() == 0.0f)
        army.updateStrength();
    return army.strength();
}

// --- The target family.

AITarget::AITarget() : serial_(++nextTargetSerial) {}

void AITarget::assign(Army& army)
{
    ++count_;
    assigned_ += armyStrength(army);
}

// Counterpart of assign, to be called once for each assigned army. The army leaves its shared
// group before its own link is cut.
void AITarget::unassign(Army& army)
{
    ArmyGroups& groups = ArmyGroups::instance();
    if (groups.isGrouped(army))
        groups.leave(army);
    --count_;
    army.leaveGroup();
    assigned_ -= armyStrength(army);
}

// The assigned share of the whole: 30 against a required 10 gives 0.75, equal strengths give 0.5.
// The test for a zero sum avoids 0 / 0.
float AITarget::score() const
{
    const float sum = assigned_ + required_;
    if (sum == 0.0f)
        return 0.0f;
    return assigned_ / sum;
}

float AITarget::scoreGain(float x)
{
    const float before = score();
    const float kept = assigned_;
    assigned_ += x;
    const float after = score();
    // Put back from the saved value, not by subtracting x, which could leave a rounding error.
    assigned_ = kept;
    // The first army on a target has no earlier score to divide by, so a fixed 100 ranks it far
    // above ordinary gains.
    if (before == 0.0f)
        return 100.0f;
    const float gain = after - before;
    return gain / before;
}

bool AITarget::isSatisfied(const GameModeSettings& settings) const
{
    return settings.isSandboxMode() || score() > TuningParams::current().targetSatisfiedScore;
}

// The base gives no order; false tells the caller that nothing was issued.
bool AITarget::orderArmy(const OrderRequest&) { return false; }

void AITarget::reset() { assigned_ = 0.0f; }

// Finds the furthest hex the army can reach on the way to the goal, then decides by what stands
// there whether to move, attack or leave a follow-up order. False means there is no node or no
// way; true may also mean that the army stays put.
bool AITarget::orderToward(const OrderRequest& request, uint16_t hex, bool cityRules)
{
    HexMap& map = request.map;
    Army& army = request.army;
    HexNode* start = map.nodeAtPos(army.position());
    HexNode* goal = map.nodeAtPos(hex);
    if (!start || !goal)
        return false;
    CampaignPathExplorer& explorer = map.explorer();
    std::vector<uint16_t> path;
    explorer.searchFromArmy(army, *goal, CampaignPathExplorer::kNoPath, true);
    HexNode* last = explorer.furthestReachable(army, *goal, path);
    // The route is already in the local path, so the search can be cleared before the orders are
    // given.
    explorer.reset();
    if (!last)
        return false;
    // The army is already as near as it can get, so this counts as done without an order.
    if (last == start)
        return true;

    const uint8_t mover = army.ownerIndex();
    // Without a path the attack is queued at once. Otherwise the move goes first and the attack
    // waits as the player's pending order.
    auto attackAt = [&](uint16_t at) {
        if (path.empty()) {
            request.commands.queueAttack(&army, at);
            return;
        }
        request.commands.queueMove(map, &army, path);
        request.player.queuePendingOrder(&army, at);
    };
    // The pending order is set even when there is no move to make.
    auto followUpAt = [&](uint16_t at) {
        if (!path.empty())
            request.commands.queueMove(map, &army, path);
        request.player.queuePendingOrder(&army, at);
    };

    const uint16_t at = last->position();
    Army* standing = last->army();
    // The moving army itself must not count as an obstacle.
    if (standing == &army)
        standing = nullptr;
    if (!cityRules) {
        if (!standing)
            request.commands.queueMove(map, &army, path);
        else if (standing->ownerIndex() == mover)
            followUpAt(at);
        else
            attackAt(at);
        return true;
    }
    // Under city rules an own army on the hex doesn't call for a follow-up, but an own city
    // without one does. A foreign army or city is attacked.
    const City* city = request.player.services().cities.cityAtHex(at, CitiesManager::kAnyOwner);
    if (standing) {
        if (standing->ownerIndex() == mover)
            request.commands.queueMove(map, &army, path);
        else
            attackAt(at);
    } else if (city) {
        if (city->ownerIndex() == mover)
            followUpAt(at);
        else
            attackAt(at);
    } else {
        request.commands.queueMove(map, &army, path);
    }
    return true;
}

// Keeps a bare pointer, so the target must be deleted before its army is.
ArmyTarget::ArmyTarget(Army& army) : army_(&army) {}

// Links the army to the target army as the next in its group; the other two kinds join as last
// instead.
void ArmyTarget::assign(Army& army)
{
    AITarget::assign(army);
    army.setGroupNext(army_);
}

// The position is read when the order is given, so the order follows an army that has moved.
bool ArmyTarget::orderArmy(const OrderRequest& request) { return orderToward(request, army_->position(), false); }

// The assigned sum is cleared and the need measured afresh, so the score starts again from 0.
void ArmyTarget::reset()
{
    AITarget::reset();
    recomputeStrength();
}

void ArmyTarget::recomputeStrength() { required_ = armyStrength(*army_); }

uint8_t ArmyTarget::ownerPlayer() const { return army_->ownerIndex(); }

CityTarget::CityTarget(City& city) : city_(&city) {}

void CityTarget::assign(Army& army)
{
    AITarget::assign(army);
    army.joinGroupAsLast();
}

bool CityTarget::orderArmy(const OrderRequest& request) { return orderToward(request, city_->position(), true); }

void CityTarget::reset()
{
    AITarget::reset();
    recomputeStrength();
}

void CityTarget::recomputeStrength() { required_ = AIManager::instance()->cityOwnStrength(city_); }

uint8_t CityTarget::ownerPlayer() const { return city_->ownerIndex(); }

DefendPointTarget::DefendPointTarget(uint16_t position) : position_(position) {}

void DefendPointTarget::assign(Army& army)
{
    AITarget::assign(army);
    army.joinGroupAsLast();
}

bool DefendPointTarget::orderArmy(const OrderRequest& request) { return orderToward(request, position_, false); }

void DefendPointTarget::reset()
{
    AITarget::reset();
    recomputeStrength();
}

void DefendPointTarget::recomputeStrength() { required_ = AIManager::instance()->pointThreat(position_); }

// A position that is no strategic point has no owner.
uint8_t DefendPointTarget::ownerPlayer() const { return AIManager::instance()->pointOwner(position_); }

// Sorts by creation serials, not addresses, so the order doesn't depend on memory layout. A
// missing army or target counts as 0 and comes first; target serials start at 1.
bool ProposalByArmyThenTarget::operator()(const TargetProposal& a, const TargetProposal& b) const
{
    const uint64_t armyA = a.army ? a.army->serial() : 0, armyB = b.army ? b.army->serial() : 0;
    if (armyA != armyB)
        return armyA < armyB;
    const uint64_t targetA = a.target ? a.target->serial() : 0, targetB = b.target ? b.target->serial() : 0;
    return targetA < targetB;
}

// --- Registries.

void initTargetRegistries(const PlayersManager& registry)
{
    Registries& r = registries();
    const size_t players = registry.playerCount();
    // Cleared before the resize, which by itself would keep old targets of players that still
    // exist.
    r.armies.clear();
    r.cities.clear();
    r.points.clear();
    r.armies.resize(players);
    r.cities.resize(players);
    r.points.resize(players);
    r.ready = true;
}

void releaseTargetRegistries()
{
    Registries& r = registries();
    if (!r.ready)
        return;
    // A second release returns early at the test above. Once the vectors are empty, each lookup
    // fails its range check and gives null.
    r.ready = false;
    deleteAllArmyTargets();
    deleteAllCityTargets();
    deleteAllDefendPointTargets();
    r.armies.clear();
    r.cities.clear();
    r.points.clear();
}

bool targetRegistriesReady() { return registries().ready; }

size_t targetRegistrySize() { return registries().armies.size(); }

// Indexing the map creates an empty slot for a new key, which is then filled. Strength is measured
// just for a new target; a found one keeps its value until the next recompute. An id out of range
// gives null.
ArmyTarget* findOrCreateArmyTarget(Army& army, uint8_t playerId)
{
    auto& registry = registries().armies;
    if (playerId >= registry.size())
        return nullptr;
    auto& slot = registry[playerId][army.serial()];
    if (!slot) {
        slot = std::make_unique<ArmyTarget>(army);
        slot->recomputeStrength();
    }
    return slot.get();
}

CityTarget* findOrCreateCityTarget(City& city, uint8_t playerId)
{
    auto& registry = registries().cities;
    if (playerId >= registry.size())
        return nullptr;
    auto& slot = registry[playerId][city.index()];
    if (!slot) {
        slot = std::make_unique<CityTarget>(city);
        slot->recomputeStrength();
    }
    return slot.get();
}

DefendPointTarget* findOrCreateDefendPointTarget(uint16_t position, uint8_t playerId)
{
    auto& registry = registries().points;
    if (playerId >= registry.size())
        return nullptr;
    auto& slot = registry[playerId][position];
    if (!slot) {
        slot = std::make_unique<DefendPointTarget>(position);
        slot->recomputeStrength();
    }
    return slot.get();
}

ArmyTarget* findArmyTarget(const Army& army, uint8_t playerId)
{
    auto& registry = registries().armies;
    if (playerId >= registry.size())
        return nullptr;
    auto found = registry[playerId].find(army.serial());
    return found == registry[playerId].end() ? nullptr : found->second.get();
}

CityTarget* findCityTarget(const City& city, uint8_t playerId)
{
    auto& registry = registries().cities;
    if (playerId >= registry.size())
        return nullptr;
    auto found = registry[playerId].find(city.index());
    // The index alone isn't enough: if the entry under it belongs to another city object, the
    // result is null.
    return found == registry[playerId].end() || &found->second->city() != &city ? nullptr : found->second.get();
}

void deleteArmyTarget(const Army& army, uint8_t playerId)
{
    auto& registry = registries().armies;
    if (playerId < registry.size())
        registry[playerId].erase(army.serial());
}

void deleteCityTarget(const City& city, uint8_t playerId)
{
    // Goes through the lookup, so an entry held by another city under the same index is not
    // erased.
    if (findCityTarget(city, playerId))
        registries().cities[playerId].erase(city.index());
}

// Drops the assigned sums as well as measuring the need again, whereas recomputeAllTargets leaves
// the sums alone.
void resetAllTargets(const PlayersManager& players)
{
    Registries& r = registries();
    forEachComputerTarget(players, r.armies, [](AITarget& t) { t.reset(); });
    forEachComputerTarget(players, r.cities, [](AITarget& t) { t.reset(); });
    forEachComputerTarget(players, r.points, [](AITarget& t) { t.reset(); });
}

void recomputeAllTargets(const PlayersManager& players)
{
    Registries& r = registries();
    forEachComputerTarget(players, r.armies, [](AITarget& t) { t.recomputeStrength(); });
    forEachComputerTarget(players, r.cities, [](AITarget& t) { t.recomputeStrength(); });
    forEachComputerTarget(players, r.points, [](AITarget& t) { t.recomputeStrength(); });
}

void deleteAllArmyTargets() { deleteAll(registries().armies); }
void deleteAllCityTargets() { deleteAll(registries().cities); }
void deleteAllDefendPointTargets() { deleteAll(registries().points); }

size_t targetCount(uint8_t playerId)
{
    const Registries& r = registries();
    // One check serves all three registries, since they are resized together.
    if (playerId >= r.armies.size())
        return 0;
    return r.armies[playerId].size() + r.cities[playerId].size() + r.points[playerId].size();
}
