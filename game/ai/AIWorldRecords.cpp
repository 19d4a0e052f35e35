// The AI's world records: campaign set-up, strategic points, distance tables, the cities' threat accounts and the world hooks.
#include "game/ai/AIManager.h"

#include "game/ai/AIPlayer.h"
#include "game/ai/AITarget.h"
#include "game/ai/Evaluation.h"
#include "game/ai/ArmyGroups.h"
#include "game/ai/ScenarioAIScript.h"
#include "game/framework/TuningParams.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CampaignPathExplorer.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/CostAlgorithm.h"
#include "game/world/HexMap.h"
#include "game/world/PlayersManager.h"
#include "game/world/StrategicPoint.h"
#include "game/world/WorldObserver.h"

#include <algorithm>

namespace {

// Keeps the accounts that the computer players plan by: how far cities and players lie from each
// other, how much threat and own strength each city has near it, and how much threat reaches each
// strategic point. Campaign set-up fills the tables in dependency order; after that the world
// observer passes reports of armies and cities to the manager's hooks, which bring the tables up
// to date. An army's report replaces its share in the city records, and a changed city threat is
// passed on to the points linked to that city. Distances are kept once per unordered pair in flat
// triangular tables, where 255 stands for unknown.
long triangleIndex(size_t i, size_t j, size_t rows)
{
    size_t hi = std::max(i, j), lo = std::min(i, j);
    if (hi == lo || hi >= rows)
        return -1;
    return long(hi * (hi - 1) / 2 + lo);
}

// The number of unordered pairs: 4 rows give 4 * 3 / 2 = 6 entries, and fewer than two rows give
// none.
size_t triangleSize(size_t rows) { return rows < 2 ? 0 : rows * (rows - 1) / 2; }

}  // namespace

// The order matters: the map must be set before points are linked and city distances read, city
// distances must exist before player distances are derived from them, and the point table must
// stand before the first threat is passed on to it.
void AIManager::initForCampaign(HexMap* map, CampaignRules* rules, const std::vector<StrategicPoint>& points)
{
    TuningParams::setDefaults();
    // Targets of an earlier campaign go; the computer players size the registries for this one.
    releaseTargetRegistries();
    hexMap_ = map;
    rules_ = rules;
    setupDone_ = false;
    PlayersManager& players = services_.players;
    for (AIPlayer* ai : players.aiPlayers())
        ai->initForCampaign(map, rules);
    setStrategicPoints(points);
    buildCityDistances();
    buildPlayerDistances();
    resetRelationTables();
    for (uint8_t id = 0; id < players.playerCount(); ++id)
        players.playerById(GameData::PlayerId(id))->updateStrongestArmy();
    // Every city's record exists before any garrison is counted, so that a garrison counts
    // towards every city near it, those listed after its own too.
    cityRecords_.clear();
    const std::vector<City*>& cities = services_.cities.allCities();
    for (City* city : cities)
        cityRecords_.emplace_back().city = city;
    for (City* city : cities) {
        Army& garrison = city->garrison();
        garrison.updateStrength();
        updateThreatRecords(garrison, false);
    }
    // Walks a copy of the list, so a change to the army list during the loop cannot invalidate it.
    // Going through the hook also raises its call counter, so that counter is not zero after
    // set-up.
    for (Army* army : std::vector<Army*>(services_.armies.allArmies())) {
        army->updateStrengthAndNote();
        onArmyUnitsChanged(army);
    }
    recomputeMaxCityStrength();
    updateAllPlayers();
}

void AIManager::clear()
{
    cityRecords_.clear();
    // The world's tables go with the campaign; a registry or city list already deleted has none.
    if (CitiesManager* cities = CitiesManager::existing())
        cities->strategicPoints().clear();
    cityPoints_.clear();
    if (PlayersManager* players = PlayersManager::existing())
        players->diplomacy().clear();
    playerDistances_.clear();
    cityDistances_.clear();
    pointThreats_.clear();
    worldIdle_ = false;
    hexMap_ = nullptr;
    maxPlayerDistance_ = 0;
    maxCityStrength_ = 0.0f;
    hooks_ = HookCalls{};
    turnSink_ = nullptr;
    releaseTargetRegistries();
    script_.reset();
}

// Takes a snapshot of what builds up during play. City entries follow the order of the records and
// point threats the order of the point positions; restoreWorkingState relies on both orders. City
// distances are left out, since set-up derives them from the map.
AIManager::WorkingState AIManager::workingState() const
{
    WorkingState state;
    for (const CityThreatRecord& record : cityRecords_)
        state.cities.push_back({record.threat, record.ownStrength, record.enemyContributions, record.ownContributions});
    WorkingState::Memory& memory = state.memory;
    for (uint16_t point : points().positions())
        memory.pointThreats.push_back(pointThreat(point));
    memory.playerDistances = playerDistances_;
    memory.maxPlayerDistance = maxPlayerDistance_;
    memory.maxCityStrength = maxCityStrength_;
    const std::optional<uint32_t> seed = script_.drawnSeed();
    memory.scriptSeeded = seed.has_value();
    memory.scriptSeed = seed.value_or(0);
    return state;
}

bool AIManager::restoreWorkingState(const WorkingState& state)
{
    const uint8_t players = services_.players.playerCount();
    const WorkingState::Memory& memory = state.memory;
    // All sizes are checked before anything is written, so a refused state leaves the present one
    // untouched. With 4 players, for example, exactly 6 player distances are required.
    if (state.cities.size() != cityRecords_.size() || memory.pointThreats.size() != points().positions().size() ||
        memory.playerDistances.size() != triangleSize(players))
        return false;
    for (size_t c = 0; c < cityRecords_.size(); ++c) {
        CityThreatRecord& record = cityRecords_[c];
        record.threat = state.cities[c].threat;
        record.ownStrength = state.cities[c].ownStrength;
        record.enemyContributions = state.cities[c].enemyContributions;
        record.ownContributions = state.cities[c].ownContributions;
    }
    const std::vector<uint16_t>& positions = points().positions();
    for (size_t k = 0; k < positions.size(); ++k)
        pointThreats_[positions[k]] = memory.pointThreats[k];
    playerDistances_ = memory.playerDistances;
    maxPlayerDistance_ = memory.maxPlayerDistance;
    maxCityStrength_ = memory.maxCityStrength;
    script_.restoreSeed(memory.scriptSeeded ? std::optional<uint32_t>(memory.scriptSeed) : std::nullopt);
    return true;
}

void AIManager::updateAllPlayers()
{
    PlayersManager& players = services_.players;
    for (uint8_t id = 0; id < players.playerCount(); ++id)
        players.playerById(GameData::PlayerId(id))->updateArmyStrength();
}

// --- Strategic points.

void AIManager::setStrategicPoints(const std::vector<StrategicPoint>& points)
{
    // A second set-up without a clear in between must not list the points twice.
    StrategicPoints& table = this->points();
    table.set(points);
    pointThreats_.clear();
    // Each point starts at zero because propagateCityThreat only applies differences to the value
    // already there.
    for (uint16_t position : table.positions())
        pointThreats_[position] = 0.0f;
    linkPointsToCities();
}

void AIManager::linkPointsToCities()
{
    // Sized before the map check, so that every city has a list, if an empty one, even without a
    // map.
    cityPoints_.assign(services_.cities.allCities().size(), {});
    if (!hexMap_)
        return;
    CampaignPathExplorer& explorer = hexMap_->explorer();
    // Each step costs 1, so the limit counts hexes rather than movement points. Every city found
    // within nearHexRadius of the point gets the point in its list, so one point can be linked to
    // several cities.
    const ConstCostAlg oneStep(1);
    for (uint16_t point : points().positions()) {
        ReachedList reached = explorer.reachable(point, oneStep, TuningParams::current().nearHexRadius);
        // The map's explorer is shared with other searches such as nearestHostileArmy, so it is
        // reset before the next point's search.
        explorer.reset();
        for (const auto& record : reached) {
            const HexNode* node = hexMap_->nodeAtPos(record->position);
            const City* city = node ? node->city() : nullptr;
            if (city && city->index() < cityPoints_.size())
                cityPoints_[city->index()].push_back(point);
        }
    }
}

StrategicPoints& AIManager::points() const { return services_.cities.strategicPoints(); }

// A point has no owner of its own: it belongs to whoever holds the city the point table gives for
// it, and to kNone when there is no such city.
uint8_t AIManager::pointOwner(uint16_t position) const
{
    const City* city = points().pointCity(position);
    return city ? city->ownerIndex() : PlayersManager::kNone;
}

float AIManager::pointThreat(uint16_t position) const
{
    auto found = pointThreats_.find(position);
    return found == pointThreats_.end() ? 0.0f : found->second;
}

// --- Distances.

void AIManager::buildCityDistances()
{
    const std::vector<City*>& cities = services_.cities.allCities();
    cityDistances_.assign(triangleSize(cities.size()), 255);
    if (!hexMap_)
        return;
    // Each pair is read once, from the hex of the city with the smaller list position. Cells are
    // filled by list position but looked up by City::index(), so the two must agree. A city whose
    // hex is not found leaves its cell at 255.
    for (size_t i = 1; i < cities.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (const HexNode* node = hexMap_->nodeAtPos(cities[j]->position()))
                cityDistances_[size_t(triangleIndex(i, j, cities.size()))] = node->cityDistanceAt(i);
}

// Works for either order of the two cities. A city is 0 from itself; a pair outside the table
// gives 255, the same as an unknown distance.
uint8_t AIManager::cityDistance(uint8_t i, uint8_t j) const
{
    if (i == j)
        return 0;
    const size_t rows = services_.cities.allCities().size();
    const long index = triangleIndex(i, j, rows);
    return index < 0 || size_t(index) >= cityDistances_.size() ? 255 : cityDistances_[size_t(index)];
}

void AIManager::buildPlayerDistances()
{
    const uint8_t count = services_.players.playerCount();
    playerDistances_.assign(triangleSize(count), 255);
    maxPlayerDistance_ = 0;
    for (uint8_t i = 1; i < count; ++i)
        for (uint8_t j = 0; j < i; ++j)
            updatePlayerDistance(i, j);
    // Must come after the loop: only then is the largest known distance final, and that is the
    // value put in for unknown pairs.
    fillUnknownPlayerDistances();
}

// The distance between two players is that of their closest pair of cities: if the pairs lie 12
// and 7 apart, 7 is stored. When either has no city the entry becomes 255, which callers then
// replace through fillUnknownPlayerDistances.
void AIManager::updatePlayerDistance(uint8_t a, uint8_t b)
{
    const PlayersManager& players = services_.players;
    const long index = triangleIndex(a, b, players.playerCount());
    // Also turns away a player paired with itself and ids beyond the player count, such as a
    // former owner that is no player, before any player is looked up.
    if (index < 0 || size_t(index) >= playerDistances_.size())
        return;
    uint8_t best = 255;
    const Player* p = players.playerById(GameData::PlayerId(a));
    const Player* q = players.playerById(GameData::PlayerId(b));
    for (const City* x : p->cities())
        for (const City* y : q->cities())
            best = std::min(best, cityDistance(x->index(), y->index()));
    playerDistances_[size_t(index)] = best;
    // Read back through playerDistance, which answers 255 for a dead player, so that only pairs of
    // living players can raise the maximum. This method never lowers it;
    // recomputeMaxPlayerDistance does.
    const uint8_t readBack = playerDistance(a, b);
    if (readBack != 255 && readBack > maxPlayerDistance_)
        maxPlayerDistance_ = readBack;
}

// Unknown pairs count as being as far apart as the farthest known pair, which gives them a
// proximity of 0 under that maximum.
void AIManager::fillUnknownPlayerDistances()
{
    for (uint8_t& entry : playerDistances_)
        if (entry == 255)
            entry = maxPlayerDistance_;
}

// Starts from zero so that the maximum can also shrink, for instance when the two players farthest
// apart come closer. Pairs with a dead player read as 255 and are left out.
void AIManager::recomputeMaxPlayerDistance()
{
    const uint8_t count = services_.players.playerCount();
    maxPlayerDistance_ = 0;
    for (uint8_t i = 1; i < count; ++i)
        for (uint8_t j = 0; j < i; ++j) {
            const uint8_t d = playerDistance(i, j);
            if (d != 255)
                maxPlayerDistance_ = std::max(maxPlayerDistance_, d);
        }
}

void AIManager::updatePlayerDistancesOf(uint8_t id)
{
    const uint8_t count = services_.players.playerCount();
    for (uint8_t other = 0; other < count; ++other)
        updatePlayerDistance(id, other);
    fillUnknownPlayerDistances();
}

// Gives 255 not only for a missing entry but also for a player with itself and whenever either
// player is dead, whatever the table still holds.
uint8_t AIManager::playerDistance(uint8_t a, uint8_t b) const
{
    const PlayersManager& players = services_.players;
    const long index = triangleIndex(a, b, players.playerCount());
    if (index < 0 || size_t(index) >= playerDistances_.size() || !players.isAliveById(a) ||
        !players.isAliveById(b))
        return 255;
    return playerDistances_[size_t(index)];
}

// Scales closeness to 0..1 against the largest distance: with a maximum of 20, a distance of 5
// gives (20 - 5) / 20 = 0.75, and the farthest pair gives 0.
float AIManager::proximity(uint8_t a, uint8_t b) const
{
    const PlayersManager& players = services_.players;
    if (!players.isAliveById(a) || !players.isAliveById(b))
        return 0.0f;
    const uint8_t d = playerDistance(a, b);
    // A living player compared with itself has no table cell and ends here, as close as can be.
    if (d == 255)
        return 1.0f;
    // Guards the division below when no distance above zero is known.
    if (maxPlayerDistance_ == 0)
        return 0.0f;
    const float span = float(maxPlayerDistance_);
    const float gap = span - float(d);
    return gap / span;
}

City* AIManager::nearestOwnCity(uint8_t playerId, const City* city) const
{
    const Player* player = services_.players.playerById(GameData::PlayerId(playerId));
    if (!player || !city)
        return nullptr;
    City* best = nullptr;
    uint8_t bestDistance = 255;
    for (City* other : player->cities()) {
        if (other == city)
            continue;
        const uint8_t d = cityDistance(other->index(), city->index());
        // The strict comparison against a start of 255 means a city at unknown distance is never
        // chosen, and of equally near cities the first in the player's list wins. The result is
        // null when nothing qualifies.
        if (d < bestDistance) {
            bestDistance = d;
            best = other;
        }
    }
    return best;
}

// --- Threat records.

CityThreatRecord* AIManager::recordOf(const City* city)
{
    // The index alone is not enough: the record must also hold this very city, so a city the table
    // was not built for finds nothing instead of another city's account.
    if (!city || city->index() >= cityRecords_.size() || cityRecords_[city->index()].city != city)
        return nullptr;
    return &cityRecords_[city->index()];
}

const CityThreatRecord* AIManager::cityRecord(const City* city) const
{
    return const_cast<AIManager*>(this)->recordOf(city);
}

float AIManager::cityThreat(const City* city) const
{
    const CityThreatRecord* record = cityRecord(city);
    return record ? record->threat : 0.0f;
}

float AIManager::cityOwnStrength(const City* city) const
{
    const CityThreatRecord* record = cityRecord(city);
    return record ? record->ownStrength : 0.0f;
}

// The city's own strength relative to the strongest city: 80 against a maximum of 200 gives 0.4.
// The zero check covers the time before any strength is counted.
float AIManager::cityStrengthShare(const City* city) const
{
    if (maxCityStrength_ == 0.0f)
        return 0.0f;
    return cityOwnStrength(city) / maxCityStrength_;
}

// Falls in a straight line from 1 at the city to 0 at the range: with range 5, a hex 2 away gives
// 3 / 5 = 0.6. A missing map or hex counts as 255 away and so gives 0.
float AIManager::closenessToCity(const City& city, uint16_t position, uint8_t range) const
{
    const HexNode* node = hexMap_ ? hexMap_->nodeAtPos(position) : nullptr;
    const uint8_t d = node ? node->cityDistance(city) : 255;
    if (d > range || range == 0)
        return 0.0f;
    return float(range - d) / float(range);
}

void AIManager::recomputeMaxCityStrength()
{
    maxCityStrength_ = 0.0f;
    for (const CityThreatRecord& record : cityRecords_)
        maxCityStrength_ = std::max(maxCityStrength_, record.ownStrength);
}

// Swaps the city's old share in each linked point for the new one: a point at 12 whose city goes
// from 5 to 8 ends at 15. The caller must pass the threat last passed on as oldThreat, or the
// point's sum drifts.
void AIManager::propagateCityThreat(size_t cityIndex, float oldThreat, float newThreat)
{
    if (cityIndex >= cityPoints_.size() || cityIndex >= cityRecords_.size() || !cityRecords_[cityIndex].city)
        return;
    const int owner = cityRecords_[cityIndex].city->ownerKey();
    const StrategicPoints& table = points();
    for (uint16_t point : cityPoints_[cityIndex]) {
        const City* city = table.pointCity(point);
        // A city adds only to points whose own city has the same owner; a neighbouring point held
        // by another player is left alone.
        if (!city || city->ownerKey() != owner)
            continue;
        float& value = pointThreats_[point];
        const float less = value - oldThreat;
        value = less + newThreat;
    }
}

// Replaces the army's share in every city record: what it added last time comes off, then its
// present share goes on. Repeated reports of the same army therefore never count it twice. With
// removed set, only the first half happens and the entries are erased.
void AIManager::updateThreatRecords(const Army& army, bool removed)
{
    const TuningParams& tuning = TuningParams::current();
    const HexNode* node = hexMap_ ? hexMap_->nodeAtPos(army.position()) : nullptr;
    const uint8_t armyOwner = ownerIdOf(army);
    float strength = army.strength();
    if (!removed)
        strength = strengthOf(const_cast<Army&>(army));
    for (size_t c = 0; c < cityRecords_.size(); ++c) {
        CityThreatRecord& record = cityRecords_[c];
        const float old = record.threat;
        auto enemy = record.enemyContributions.find(&army);
        // Takes off the stored amount instead of working it out again, because the army's
        // strength, place or owner may have changed since it was added.
        if (enemy != record.enemyContributions.end())
            record.threat -= enemy->second;
        auto own = record.ownContributions.find(&army);
        if (own != record.ownContributions.end())
            record.ownStrength -= own->second;
        if (removed || !record.city) {
            if (enemy != record.enemyContributions.end())
                record.enemyContributions.erase(enemy);
            if (own != record.ownContributions.end())
                record.ownContributions.erase(own);
        } else {
            const City& city = *record.city;
            const uint8_t cityOwner = city.ownerIndex();
            const bool ownArmy = cityOwner == armyOwner;
            const uint8_t d = node ? node->cityDistance(city) : 255;
            float factor = 0.0f;
            // Weight falls with distance and is 0 at the radius itself. With farHexRadius 10, an
            // army 4 hexes away weighs 0.6, so a strength of 50 counts as 30.
            if (d <= tuning.farHexRadius && tuning.farHexRadius > 0)
                factor = float(tuning.farHexRadius - d) / float(tuning.farHexRadius);
            if (factor > 0.0f) {
                // The city owner's armies enter with a minus sign and lower the threat, which can
                // go below zero. So enemyContributions holds own armies as well; others are scaled
                // by the hostility the city's owner has for them.
                const float side = ownArmy ? -1.0f : hostility(cityOwner, armyOwner);
                const float scaled = factor * strength;
                const float w = scaled * side;
                record.enemyContributions[&army] = w;
                record.threat += w;
            } else if (enemy != record.enemyContributions.end()) {
                // Out of reach, the old entry must go: its amount was already taken off above, and
                // leaving it would take it off again at the next report.
                record.enemyContributions.erase(enemy);
            }
            float near = 0.0f;
            // A separate sum with its own radius, for the owner's armies only. Such an army
            // therefore counts twice in the record, once as lowered threat and once as own
            // strength.
            if (ownArmy && d <= tuning.ownStrengthRadius && tuning.ownStrengthRadius > 0)
                near = float(tuning.ownStrengthRadius - d) / float(tuning.ownStrengthRadius);
            if (near > 0.0f) {
                const float v = strength * near;
                record.ownContributions[&army] = v;
                record.ownStrength += v;
            } else if (own != record.ownContributions.end()) {
                record.ownContributions.erase(own);
            }
        }
        // Compared after both halves, so the points see one net change per city, and none when the
        // threat ends where it began.
        if (record.threat != old)
            propagateCityThreat(c, old, record.threat);
    }
    recomputeMaxCityStrength();
}

// Restarts the account from the garrison alone. Other armies near the city count again only from
// their next report.
void AIManager::resetCityRecord(const City& city)
{
    CityThreatRecord* record = recordOf(&city);
    if (!record)
        return;
    record->enemyContributions.clear();
    record->ownContributions.clear();
    record->threat = 0.0f;
    record->ownStrength = 0.0f;
    Army& garrison = const_cast<City&>(city).garrison();
    garrison.updateStrength();
    updateThreatRecords(garrison, false);
}

Army* AIManager::nearestHostileArmy(uint16_t position, uint8_t playerId, uint8_t reach) const
{
    HexNode* start = hexMap_ ? hexMap_->nodeAtPos(position) : nullptr;
    if (!start)
        return nullptr;
    const PlayersManager& players = services_.players;
    CampaignPathExplorer& explorer = hexMap_->explorer();
    // One per step again, so reach is a number of hexes around the start.
    explorer.explore(*start, reach, ConstCostAlg(1), false);
    Army* best = nullptr;
    float bestHostility = 0.0f;
    for (const HexNode* node : explorer.reachedNodes()) {
        Army* army = node->army();
        // Only armies of human players are considered; those of other computer players are passed
        // over.
        if (!army || !players.isHumanId(ownerIdOf(*army)))
            continue;
        const float h = hostility(playerId, ownerIdOf(*army));
        // Among the armies in reach, the owner's hostility decides, not the distance; with equal
        // hostility the one met first in the explorer's order stays. The first one found is taken
        // even when its hostility is zero.
        if (!best || h > bestHostility) {
            best = army;
            bestHostility = h;
        }
    }
    // Only after the loop, which still reads the explorer's reached nodes.
    explorer.reset();
    return best;
}

// --- World hooks.

namespace {

// Hands each of the world's reports to the AIManager of the moment, made on first use.
class AIWorldObserver final : public WorldObserver {
public:
    ~AIWorldObserver() override
    {
        // Withdraws itself only while it is still the current observer, so one set in the meantime
        // stays in place.
        if (current() == this)
            setCurrent(nullptr);
    }
    void onArmyPlaced(Army* army, const std::vector<uint16_t>& hexes) override
    {
        AIManager::instance()->onArmyPlaced(army, hexes);
    }
    void onArmyMoveEnded() override { AIManager::instance()->markReady(AIManager::kReadyMoveEnded); }
    void onArmyMoveStarted() override { AIManager::instance()->setWorldIdle(false); }
    void onCityOwnerChanged(City* city, uint8_t oldOwnerId) override
    {
        AIManager::instance()->onCityOwnerChanged(city, oldOwnerId);
    }
    void onArmyCreated(Army* army) override { AIManager::instance()->onArmyCreated(army); }
    void onArmyRemoved(Army* army) override { AIManager::instance()->onArmyRemoved(army); }
    void onArmyChanged(Army* army) override { AIManager::instance()->onArmyChanged(army); }
    void onArmyUnitsChanged(Army* army) override { AIManager::instance()->onArmyUnitsChanged(army); }
    void onSpyCaught(uint8_t spy, uint8_t spied, bool wide) override
    {
        // A computer whose army or city a human spied on holds it against the spy. The registry
        // is asked first, so that a spy among humans alone does not make the AI.
        const PlayersManager* players = PlayersManager::instance();
        if (players->isHumanId(spy) && players->aiPlayerById(spied))
            AIManager::instance()->onSpyCaught(spy, spied, wide);
    }
};

PlayersManager::ComputerPlayer makeComputerPlayer(GameData::PlayerId id, GameData::TribeKey tribeKey)
{
    // The registry makes its computer players without the AI's manager, which a program with
    // players alone never makes: the player takes the services as they are.
    auto computer = std::make_unique<AIPlayer>(AIServices::fromSingletons(), id, tribeKey);
    // The plain pointer has to be fetched before the move: the braces are evaluated left to right,
    // so computer would already be empty when the second member is set.
    AIPlayer* listed = computer.get();
    return {std::move(computer), listed};
}

}  // namespace

void AIManager::observeWorld()
{
    // Static, so the registered pointer stays valid after this call, and calling again registers
    // the same observer.
    static AIWorldObserver observer;
    WorldObserver::setCurrent(&observer);
    registerComputerPlayers();
}

void AIManager::registerComputerPlayers() { PlayersManager::setComputerPlayerMaker(&makeComputerPlayer); }

void AIManager::onArmyPlaced(Army* army, const std::vector<uint16_t>& hexes)
{
    // Counted before the null check, here and in the other hooks, so the counters show every
    // report and not only those acted on.
    ++hooks_.armyPlaced;
    hooks_.lastPlacedHexes = hexes;
    if (!army)
        return;
    applyTrespass(*army, hexes);
    updateThreatRecords(*army, false);
}

void AIManager::onCityOwnerChanged(City* city, uint8_t oldOwnerId)
{
    ++hooks_.cityOwnerChanged;
    hooks_.lastCityOldOwnerId = oldOwnerId;
    if (!city)
        return;
    PlayersManager& players = services_.players;
    const uint8_t newOwner = city->ownerIndex();
    // Taking a city from a living player means war, unless the two are at war already.
    if (players.isAliveById(oldOwnerId) && !atWar(newOwner, oldOwnerId))
        declareWar(newOwner, oldOwnerId, true);
    // The record starts again from the garrison; the points see the threat move from its old
    // value to the garrison's once.
    if (CityThreatRecord* record = recordOf(city)) {
        const float old = record->threat;
        record->enemyContributions.clear();
        record->ownContributions.clear();
        record->threat = 0.0f;
        record->ownStrength = 0.0f;
        // The fields are zeroed first and the points told of the drop to zero here;
        // updateThreatRecords then starts from zero and reports the garrison's part as a fresh
        // change.
        if (old != 0.0f)
            propagateCityThreat(city->index(), old, 0.0f);
        city->garrison().updateStrength();
        updateThreatRecords(city->garrison(), false);
    }
    // Both owners' distances may change: the loser's can grow and the winner's shrink. The maximum
    // is recomputed last, because updating single pairs can only raise it.
    updatePlayerDistancesOf(oldOwnerId);
    updatePlayerDistancesOf(newOwner);
    recomputeMaxPlayerDistance();
    // Walks a copy, so that a player's reaction may change the list without breaking the loop.
    for (AIPlayer* ai : std::vector<AIPlayer*>(players.aiPlayers()))
        ai->onCityOwnerChanged(city, oldOwnerId);
}

// Only the owner is told. The army enters the threat records later, when it is placed or reported
// as changed.
void AIManager::onArmyCreated(Army* army)
{
    ++hooks_.armyCreated;
    if (!army)
        return;
    if (AIPlayer* ai = services_.players.aiPlayerById(ownerIdOf(*army)))
        ai->onArmyCreated(army);
}

void AIManager::onArmyRemoved(Army* army)
{
    ++hooks_.armyRemoved;
    if (!army)
        return;
    ArmyGroups::instance().onArmyRemoved(*army, services_.armies);
    // Has to happen while the army still exists, since the records are keyed by its address and
    // would otherwise keep an entry for a deleted army.
    updateThreatRecords(*army, true);
    PlayersManager& players = services_.players;
    // A dead computer player forgets the army too, without replanning: nothing it keeps may point
    // at a deleted army.
    for (AIPlayer* ai : std::vector<AIPlayer*>(players.aiPlayers())) {
        if (players.isAlive(ai))
            ai->onArmyRemoved(army);
        else
            ai->forgetRemovedArmy(army);
    }
}

void AIManager::onArmyChanged(Army* army)
{
    ++hooks_.armyChanged;
    if (!army)
        return;
    updateThreatRecords(*army, false);
}

void AIManager::onArmyUnitsChanged(Army* army)
{
    ++hooks_.armyUnitsChanged;
    if (!army)
        return;
    updateThreatRecords(*army, false);
}
