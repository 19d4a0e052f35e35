// The army registry, its map link and the unit-class tables.
#include "game/world/ArmiesManager.h"

#include "engine/core/GameRandom.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TextsManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/CostAlgorithm.h"
#include "game/world/HexMap.h"
#include "game/world/MapCamera.h"
#include "game/world/MapOverlay.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "game/world/WorldObserver.h"

#include <algorithm>
#include <cassert>

namespace {

// Draws of the random walk that looks for a free hex next to an arrived army.
constexpr int kPlacementDraws = 64;
// Types run from 0 to 27. A count raised without new rows below would leave zero-filled rows, and
// an onlyFor of 0 reserves a type for nation 0; only -1 means no restriction.
constexpr int kUnitTypes = 28;

// Grade and the nations a type is kept for (-1: none) or kept from, by type 0-27.
struct TypeRule {
    int8_t grade;
    int8_t onlyFor;
    int8_t notFor[2];
};
// Reserved types are matched by exclusions elsewhere: type 8 is kept from nations 3 and 12, while
// type 9 is only for 3 and type 10 only for 12. Change such rows together.
constexpr TypeRule kTypeRules[kUnitTypes] = {
    {0, -1, {-1, -1}}, {0, -1, {-1, -1}}, {1, -1, {-1, -1}}, {1, -1, {-1, -1}}, {2, 15, {-1, -1}},
    {2, -1, {15, -1}}, {2, -1, {-1, -1}}, {2, -1, {-1, -1}}, {3, -1, {3, 12}},  {3, 3, {-1, -1}},
    {3, 12, {-1, -1}}, {3, -1, {-1, -1}}, {4, -1, {-1, -1}}, {1, -1, {11, 16}}, {1, 11, {-1, -1}},
    {2, 16, {-1, -1}}, {2, -1, {-1, -1}}, {2, -1, {-1, -1}}, {2, -1, {-1, -1}}, {3, -1, {-1, -1}},
    {4, -1, {-1, -1}}, {5, -1, {-1, -1}}, {1, -1, {-1, -1}}, {1, -1, {-1, -1}}, {2, -1, {-1, -1}},
    {3, -1, {-1, -1}}, {4, -1, {13, -1}}, {4, 13, {-1, -1}},
};

}  // namespace

ArmiesManager::ArmiesManager() = default;
// The explicit clear takes the armies off their nodes; destroying owned_ alone would leave nodes
// pointing at deleted armies. The nodes must therefore still exist here, unless
// unlinkArmiesFromMap ran earlier.
ArmiesManager::~ArmiesManager()
{
    WorldServices::forgetHeldContexts();
    clear();
}

int ArmiesManager::unitClassOfType(int type)
{
    return GameData::unitClassOfType(type);
}

int ArmiesManager::unitGrade(int type)
{
    return type >= 0 && type < kUnitTypes ? kTypeRules[type].grade : 0;
}

// onlyFor decides alone when it is set, and notFor is read only without it. A type outside the
// table is open to every nation.
bool ArmiesManager::isUnitAvailableTo(int type, int tribeKey)
{
    if (type < 0 || type >= kUnitTypes)
        return true;
    const TypeRule& rule = kTypeRules[type];
    if (rule.onlyFor >= 0)
        return tribeKey == rule.onlyFor;
    return tribeKey != rule.notFor[0] && tribeKey != rule.notFor[1];
}

// Takes ownership of the raw pointers, so nobody else may delete these armies and none may be
// listed twice. The table has to be stored before updateMaxUnitValue, which reads it.
void ArmiesManager::adoptLoaded(std::map<int, std::vector<Army*>> nations, UnitStatsTable unitTypes)
{
    // The lists hand their armies over (the schema's lists are empty).
    for (auto& [key, list] : nations)
        for (Army* army : list)
            owned_.emplace_back(army);
    nations_ = std::move(nations);
    unitTypes_ = std::move(unitTypes);
    lastFinishedFirstHuman_ = nullptr;
    lastFinishedOthers_ = nullptr;
    allArmies_.clear();
    for (const auto& [key, list] : nations_)
        for (Army* army : list) {
            army->startTurn();
            allArmies_.push_back(army);
        }
    linkArmiesToMap();
    updateMaxUnitValue();
}

// Works on a copy, so the table keeps its base values. A type without a row starts from a
// default-constructed one, and the tier steps are added to that too.
UnitTypeStats ArmiesManager::unitTypeStats(int type, int tier) const
{
    UnitTypeStats row;
    if (const UnitTypeStats* stats = unitTypeStats(type))
        row = *stats;
    applyExperienceTier(row, tier);
    return row;
}

// Each sum is cut to 8 bits, so 250 + 4 + 3 is stored as 1. A bonus cannot give a ranged attack to
// a type that has none.
void ArmiesManager::applyStatBonuses(UnitTypeStats& row, uint8_t all, uint8_t defence, uint8_t attack)
{
    row.meleeAttack = uint8_t(row.meleeAttack + all + attack);
    row.secondAttack = uint8_t(row.secondAttack + all + attack);
    row.defence = uint8_t(row.defence + all + defence);
    if (row.rangedAttack != 0)
        row.rangedAttack = uint8_t(row.rangedAttack + all + attack);
}

void ArmiesManager::updateMaxUnitValue()
{
    maxUnitValue_ = 0;
    for (int type = 0; type < kUnitTypes; ++type)
        maxUnitValue_ = std::max(maxUnitValue_, unitValue(type, 2));
}

const UnitTypeStats* ArmiesManager::unitTypeStats(int type) const
{
    auto found = unitTypes_.find(type);
    return found == unitTypes_.end() ? nullptr : &found->second;
}

uint8_t ArmiesManager::movementOfClass(int unitClass)
{
    switch (unitClass) {
    case 0: case 4: return 8;
    case 1: return 6;
    case 2: case 3: return 12;
    // Above each listed allowance, so Army::slowestUnitClass can start from it and let the first
    // listed class replace it.
    default: return 255;
    }
}

int ArmiesManager::experienceTier(uint8_t experience)
{
    return experience >= 5 ? 2 : experience >= 2 ? 1 : 0;
}

// At tier 2, melee 5, second 3, defence 4 and ranged 0 become 6, 4, 5 and 0: step 1 raises the
// attacks, step 2 the defence. Tier 0 changes nothing.
void ArmiesManager::applyExperienceTier(UnitTypeStats& row, int tier)
{
    for (int step = 1; step <= tier; ++step) {
        if (step & 1) {
            ++row.meleeAttack;
            ++row.secondAttack;
            if (row.rangedAttack != 0)
                ++row.rangedAttack;
        } else {
            ++row.defence;
        }
    }
}

// Melee 4, second 3, defence 2, ranged 5 and range 3 at tier 1 give 5 + 4 + 2 + 6 + 3 = 20, or 11
// without ammunition. The amount of ammunition itself does not count.
float ArmiesManager::unitValue(int type, int tier) const
{
    const UnitTypeStats* stats = unitTypeStats(type);
    if (!stats)
        return 0.0f;
    UnitTypeStats row = *stats;
    applyExperienceTier(row, tier);
    float value = float(row.meleeAttack) + float(row.secondAttack) + float(row.defence);
    if (row.ammunition != 0)
        value += float(row.rangedAttack) + float(row.range);
    return value;
}

// The manager owns the army; the returned pointer is only for use. processTurn calls this again
// for an army that has waited, and by then its arrival counter has reached the limit, so it goes
// on into the lists.
Army* ArmiesManager::addArmy(std::unique_ptr<Army> army, uint16_t position, bool notify)
{
    Army* added = army.get();
    if (!added)
        return nullptr;
    added->setPosition(position);
    owned_.push_back(std::move(army));
    // A waiting army is owned but gets no name, no node and no place in allArmies_, so armyAt and
    // canRaiseArmy do not see it.
    if (GameModeSettings::instance()->isSandboxMode() && added->arrivalCounter() < added->arrivalLimit()) {
        waitingArmies_.push_back(added);
        return added;
    }
    std::vector<Army*>& list = nations_[added->owner()];
    list.push_back(added);
    added->setName(TextsManager::ordinal(int(list.size())));
    allArmies_.push_back(added);
    placeOnMap(added);
    if (!notify)
        return added;
    added->updateStrength();
    if (WorldObserver* observer = WorldObserver::current())
        observer->onArmyCreated(added);
    return added;
}

void ArmiesManager::placeOnMap(Army* army)
{
    if (!hexMap_)
        return;
    if (HexNode* node = hexMap_->nodeAtPos(army->position())) {
        army->attachTo(node);
        node->setArmy(army);
    }
}

// Names follow list order: when the second of four armies goes, the third and fourth become 2 and
// 3. The leaving army must already be out of the list.
void ArmiesManager::renameArmiesOf(int tribeKey)
{
    std::vector<Army*>& list = nations_[tribeKey];
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->setName(TextsManager::ordinal(int(i + 1)));
}

void ArmiesManager::takeOffMap(Army* army)
{
    if (HexNode* node = army->attachedNode()) {
        army->attachTo(nullptr);
        // moveArmy changes an army's node without touching the nodes' army links, so this node may
        // by now hold another army, whose link must stay.
        if (node->army() == army)
            node->setArmy(nullptr);
    }
}

// Gives up ownership only; the raw pointers in the lists are the caller's to drop. An army not
// owned here gives null.
std::unique_ptr<Army> ArmiesManager::release(Army* army)
{
    auto owned = std::find_if(owned_.begin(), owned_.end(), [&](const auto& a) { return a.get() == army; });
    if (owned == owned_.end())
        return nullptr;
    std::unique_ptr<Army> released = std::move(*owned);
    owned_.erase(owned);
    return released;
}

// The manager's own pointers to the army go first, then the observer is told, and release comes
// last: dropping its result deletes the army, so the observer still receives a live object.
void ArmiesManager::removeArmy(Army* army)
{
    if (!army)
        return;
    if (lastFinishedFirstHuman_ == army)
        lastFinishedFirstHuman_ = nullptr;
    if (lastFinishedOthers_ == army)
        lastFinishedOthers_ = nullptr;
    if (selectedArmy_ == army)
        selectedArmy_ = nullptr;
    takeOffMap(army);
    if (auto waiting = std::find(waitingArmies_.begin(), waitingArmies_.end(), army); waiting != waitingArmies_.end()) {
        waitingArmies_.erase(waiting);
        if (WorldObserver* observer = WorldObserver::current())
            observer->onArmyRemoved(army);
        release(army);
        return;
    }
    auto inAll = std::find(allArmies_.begin(), allArmies_.end(), army);
    if (inAll == allArmies_.end())
        return;
    allArmies_.erase(inAll);
    std::vector<Army*>& list = nations_[army->owner()];
    list.erase(std::remove(list.begin(), list.end(), army), list.end());
    renameArmiesOf(army->owner());
    if (WorldObserver* observer = WorldObserver::current())
        observer->onArmyRemoved(army);
    release(army);
    rankingSorted_ = false;
}

// Nodes are cleared while the armies still exist, and lists and marks are emptied before owned_
// deletes them. The observer is not told.
void ArmiesManager::deleteAllArmies()
{
    for (const auto& army : owned_)
        takeOffMap(army.get());
    lastFinishedFirstHuman_ = nullptr;
    lastFinishedOthers_ = nullptr;
    selectedArmy_ = nullptr;
    allArmies_.clear();
    waitingArmies_.clear();
    for (auto& [key, list] : nations_)
        list.clear();
    owned_.clear();
}

void ArmiesManager::clear()
{
    deleteAllArmies();
    hexMap_ = nullptr;
    strengthRanking_.clear();
    rankingSorted_ = false;
}

// Without a match in the nation's list the search goes on through all armies, so the result may
// belong to another nation. Waiting armies are not found.
Army* ArmiesManager::armyAt(uint16_t position, int tribeKey) const
{
    if (tribeKey != kAnyOwner)
        if (auto list = nations_.find(tribeKey); list != nations_.end())
            for (Army* army : list->second)
                if (army->position() == position)
                    return army;
    for (Army* army : allArmies_)
        if (army->position() == position)
            return army;
    return nullptr;
}

// operator[] adds an empty list for a new key, which is why this is not const. The reference
// survives growth of the map, but addArmy and removeArmy can change the list under a caller
// looping over it.
const std::vector<Army*>& ArmiesManager::armiesOf(int tribeKey)
{
    assert(tribeKey >= 0 && tribeKey < GameData::kTribeKeyCount);
    return nations_[tribeKey];
}

Army* ArmiesManager::firstArmyOf(const Player* player, bool movableOnly)
{
    if (!player)
        return nullptr;
    for (Army* army : armiesOf(player->tribeKey()))
        if (!movableOnly || army->canMove())
            return army;
    return nullptr;
}

Army* ArmiesManager::cycleArmy(const Player* player, bool forward)
{
    Army* result = nullptr;
    if (player && selectedArmy_ && selectedArmy_->owner() == player->tribeKey()) {
        const std::vector<Army*>& list = armiesOf(player->tribeKey());
        auto at = std::find(list.begin(), list.end(), selectedArmy_);
        // Happens when the selected army is the player's but not in the nation list, such as one
        // still waiting.
        if (at == list.end()) {
            result = firstArmyOf(player, false);
        } else if (forward) {
            const size_t start = size_t(at - list.begin());
            // The selection itself is tried last: with four armies and the selection at index 2,
            // the order is 3, 0, 1, 2. When none can move the result is null.
            for (size_t step = 1; step <= list.size(); ++step) {
                Army* candidate = list[(start + step) % list.size()];
                if (candidate == selectedArmy_) {
                    result = candidate->canMove() ? candidate : nullptr;
                    break;
                }
                if (candidate->canMove()) {
                    result = candidate;
                    break;
                }
            }
        } else {
            // Going back does not ask canMove, so an army without movement can be selected this
            // way.
            result = at == list.begin() ? list.back() : *(at - 1);
        }
    } else {
        result = firstArmyOf(player, false);
    }
    selectedArmy_ = result;
    return result;
}

// The division comes first and drops its remainder: with 40 cities each is worth 84 / 40 = 2
// armies, so 5 cities allow 10. With 85 cities the quotient is already 0.
uint8_t ArmiesManager::armyQuota(int tribeKey) const
{
    const std::vector<City*>& cities = services().cities.allCities();
    const uint8_t total = uint8_t(cities.size());
    if (total == 0)
        return 0;
    size_t owned = 0;
    for (const City* city : cities)
        owned += city->ownerKey() == tribeKey;
    return uint8_t((kMaxArmies / total) * owned);
}

bool ArmiesManager::canRaiseArmy(int tribeKey)
{
    assert(tribeKey >= 0 && tribeKey < GameData::kTribeKeyCount);
    if (armiesOf(tribeKey).size() >= armyQuota(tribeKey))
        return false;
    const PlayersManager& players = services().players;
    const bool citiesOnly = players.hasCitiesButNoArmies(players.playerByKey(GameData::TribeKey(tribeKey)));
    // A nation with cities but no army may use the kept places, so its reserve is 0. If three such
    // players exist, another nation passes with 80 armies in all (83 < 84) but not with 81.
    const size_t reserve = citiesOnly ? 0 : players.countCitiesOnlyPlayers();
    return allArmies_.size() + reserve < kMaxArmies;
}

bool ArmiesManager::hasArmyUnknownTo(int tribeKey, const Player* player)
{
    const std::vector<Army*>& list = armiesOf(tribeKey);
    return std::any_of(list.begin(), list.end(), [&](const Army* a) { return !a->isKnownTo(player); });
}

// All nations but the first human's share one slot, so the army returned for one of them may
// belong to another.
Army* ArmiesManager::lastFinishedArmy(int tribeKey) const
{
    const Player* first = services().players.humanAt(0);
    return first && first->tribeKey() == tribeKey ? lastFinishedFirstHuman_ : lastFinishedOthers_;
}

void ArmiesManager::setLastFinishedArmy(int tribeKey, Army* army)
{
    const Player* first = services().players.humanAt(0);
    (first && first->tribeKey() == tribeKey ? lastFinishedFirstHuman_ : lastFinishedOthers_) = army;
}

// Null only forgets the map: placeOnMap then returns at once and the armies keep their old nodes.
// Use unlinkArmiesFromMap to let a map go.
void ArmiesManager::setHexMap(HexMap* map)
{
    hexMap_ = map;
    linkArmiesToMap();
}

void ArmiesManager::linkArmiesToMap()
{
    for (Army* army : allArmies_)
        placeOnMap(army);
}

// Must run while the nodes still exist, since takeOffMap reaches them through each army. Waiting
// armies were not linked and need no step.
void ArmiesManager::unlinkArmiesFromMap()
{
    for (Army* army : allArmies_)
        takeOffMap(army);
    hexMap_ = nullptr;
}

void ArmiesManager::moveArmy(Army* army, uint16_t position)
{
    if (!army)
        return;
    if (hexMap_) {
        const std::unique_ptr<CostAlgorithm> costs = hexMap_->createMovementCostAlg(*army);
        army->spendMovement(costs->costAt(position & 0xFF, position >> 8));
    }
    army->setPosition(position);
    if (hexMap_) {
        // Detaching first takes the figure off the old node even when the new position has no
        // node.
        army->attachTo(nullptr);
        if (HexNode* node = hexMap_->nodeAtPos(position))
            army->attachTo(node);
    }
    if (MapCamera* camera = hexMap_ ? hexMap_->scroller() : nullptr) {
        const MapPoint at = hexMap_->nodeScreenPosition(position);
        camera->scrollToPoint(at.x, at.y, army, false);
    }
}

void ArmiesManager::initStrengthRanking()
{
    strengthRanking_.clear();
    const PlayersManager& players = services().players;
    for (uint8_t id = 0; id < players.playerCount(); ++id)
        strengthRanking_.push_back(players.playerById(GameData::PlayerId(id)));
    rankingSorted_ = false;
}

bool ArmiesManager::restoreStrengthRanking(const std::vector<Player*>& ranking, bool sorted)
{
    if (!services().players.isOrderOfAllPlayers(ranking))
        return false;
    strengthRanking_ = ranking;
    rankingSorted_ = sorted;
    return true;
}

// Sorts only when marked unsorted, so a change of strength shows only after rankingSorted_ is
// cleared. The sort starts from the last order, so players who become equal keep their relative
// places.
size_t ArmiesManager::strengthRank(const Player* player)
{
    if (!rankingSorted_) {
        std::stable_sort(strengthRanking_.begin(), strengthRanking_.end(), [](const Player* a, const Player* b) {
            return a->totalArmyStrength() > b->totalArmyStrength();
        });
        rankingSorted_ = true;
    }
    auto at = std::find(strengthRanking_.begin(), strengthRanking_.end(), player);
    return size_t(at - strengthRanking_.begin());
}

// Looks for an army both through the node's link and by registered position, because moveArmy
// leaves the links to its caller and the two can differ.
bool ArmiesManager::isFreeHex(int x, int y) const
{
    const HexNode* node = hexMap_ ? hexMap_->nodeAt(x, y) : nullptr;
    return node && node->isOpen() && ArmyMovementCostAlg::terrainCostOf(node->terrain(), 0) != CostAlgorithm::kImpassable &&
           !node->army() && !armyAt(node->position(), kAnyOwner) &&
           !services().cities.cityAtHex(node->position(), CitiesManager::kAnyOwner);
}

bool ArmiesManager::findArrivalHex(uint16_t& position) const
{
    if (!hexMap_)
        return false;
    int x = position & 0xFF, y = position >> 8;
    const int width = hexMap_->width(), height = hexMap_->height();
    if (x < width && y < height) {
        // The hex is tested before each draw, so a free starting hex uses no random number. The
        // walk may cross occupied hexes; only the place where it stops must be free.
        for (int draw = 0; draw < kPlacementDraws && !isFreeHex(x, y); ++draw) {
            // One draw: the step from the value modulo 3, the axis from its low half.
            const uint32_t value = Kestra::GameRandom::next();
            // The lowest bit picks the axis: 6 gives x - 1, 11 gives y + 1, and 10 gives a step of
            // 0, which spends a draw without moving. A step over the edge is dropped in the same
            // way.
            const int step = int(value % 3) - 1;
            int& coordinate = (value & 1) ? y : x;
            const int limit = (value & 1) ? height : width;
            if (coordinate + step >= 0 && coordinate + step < limit)
                coordinate += step;
        }
        if (isFreeHex(x, y)) {
            position = uint16_t(x | (y << 8));
            return true;
        }
    }
    // Reached when the walk failed or the start lies off the map; it finds a free hex whenever
    // there is one.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            if (isFreeHex(column, row)) {
                position = uint16_t(column | (row << 8));
                return true;
            }
    return false;
}

// The placed armies start their turn before arrivals join their list, so a new arrival is not
// started twice in one call.
void ArmiesManager::processTurn(int tribeKey)
{
    MapOverlay* markers = hexMap_ ? hexMap_->overlay() : nullptr;
    auto refresh = [&](Army* army) {
        if (!markers || !hexMap_)
            return;
        if (HexNode* node = hexMap_->nodeAtPos(army->position()))
            markers->refreshMarker(*node);
    };
    for (Army* army : armiesOf(tribeKey)) {
        army->startTurn();
        refresh(army);
    }
    // Collected first because placing an army erases it from waitingArmies_, which would break a
    // loop over that list.
    std::vector<Army*> arrived;
    for (Army* army : waitingArmies_) {
        if (army->owner() != tribeKey)
            continue;
        army->startTurn();
        refresh(army);
        // startTurn does not clear this flag, so an army that found no free hex is tried again at
        // its nation's next turn.
        if (army->flags() & Army::FlagArrived)
            arrived.push_back(army);
    }
    for (Army* army : arrived) {
        uint16_t position = army->position();
        // Without a free hex the army waits another turn.
        if (!findArrivalHex(position))
            continue;
        waitingArmies_.erase(std::remove(waitingArmies_.begin(), waitingArmies_.end(), army), waitingArmies_.end());
        army->notifyMapChanged();
        addArmy(release(army), position, true);
    }
    rankingSorted_ = false;
}
