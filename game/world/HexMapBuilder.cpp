// The campaign's builder.
#include "game/world/HexMapBuilder.h"

#include "game/framework/GameModeSettings.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/PlayersManager.h"
#include "game/world/WorldReport.h"

#include <algorithm>
#include <cstdio>

namespace {

// createArmy gives this strength to each unit it makes; from the record it takes just the type and
// the experience.
constexpr uint8_t kMen = 10;
// The prefix's length, 5, and its text are written out again in createArmy's test and its sscanf
// format, so all three must change together.
constexpr const char* kSandboxArmy = "Army_";

}  // namespace

// The map slot, registries, rules and point list are held by reference and filled directly, so
// they must outlive the builder.
TamarokMapBuilder::TamarokMapBuilder(std::string campaignName, std::unique_ptr<HexMap>& mapSlot,
                                     const MapGeometry& geometry, PlayersManager& players, CitiesManager& cities,
                                     ArmiesManager& armies, CampaignRules& rules, std::vector<StrategicPoint>& points)
    : campaignName_(std::move(campaignName)), mapSlot_(mapSlot), geometry_(geometry), players_(players),
      cities_(cities), armies_(armies), rules_(rules), points_(points)
{
}

TamarokMapBuilder::~TamarokMapBuilder() = default;

void TamarokMapBuilder::createMap(uint8_t width, uint8_t height)
{
    // Filling the slot destroys a map it already held. This has to come before the first addHex,
    // which drops its record while the slot is empty.
    mapSlot_ = std::make_unique<HexMap>(width, height, geometry_, world());
    cities_.setHexMap(mapSlot_.get());
}

void TamarokMapBuilder::splitCityHexes(MapCityRecord& record, std::vector<uint16_t>& territory,
                                       std::vector<uint16_t>& points)
{
    const HexMap* map = mapSlot_.get();
    for (const MapHexEntry& e : record.sortedHexEntries()) {
        // The range test must come before the casts to a byte below: an x of 300 would otherwise
        // turn into 44 and name another hex of the map.
        if (!map || e.x > 0xFF || e.y > 0xFF || !map->nodeAt(e.x, e.y))
            continue;
        const uint16_t position = CampaignMap::pack(uint8_t(e.x), uint8_t(e.y));
        if (e.kind == CampaignMap::kTerritoryEntry)
            territory.push_back(position);
        else if (e.kind == CampaignMap::kPointEntry)
            points.push_back(position);
    }
}

std::unique_ptr<City> TamarokMapBuilder::createCity(MapCityRecord& record)
{
    std::array<City::Slot, City::kSlotCount> slots;
    bool open6 = false, open7 = false;
    // Pairs beyond the last slot are ignored; with fewer pairs than slots, the second loop fills
    // the rest.
    const size_t filled = std::min<size_t>(record.buildings.size(), City::kSlotCount);
    for (size_t i = 0; i < filled; ++i) {
        const MapCityRecord::Building& b = record.buildings[i];
        slots[i] = {b.kind, b.level};
        if (b.kind == CampaignMap::kTownHall) {
            // The earlier result is kept, so a later town hall of a lower level closes nothing.
            // Level 1 opens slot 6 alone, level 2 opens both.
            open6 = open6 || b.level >= 1;
            open7 = open7 || b.level >= 2;
        }
    }
    for (size_t i = filled; i < City::kSlotCount; ++i) {
        // Only slots without a pair in the record come here. With six pairs, among them a town
        // hall of level 1, slot 6 becomes empty and slot 7 gets no building.
        const bool open = i < CampaignMap::kOpenSlots || (i == 6 && open6) || (i == 7 && open7);
        slots[i] = {uint8_t(open ? GameData::kEmptySlot : GameData::kNoBuilding), 0};
    }
    std::vector<uint16_t> territory, points;
    splitCityHexes(record, territory, points);
    auto city = std::make_unique<City>(record.name, record.owner, slots, std::move(territory), world());
    // The city must exist first, because each point carries a plain pointer to it. The pointer
    // still names the same object after the unique_ptr is moved into the registry.
    for (uint16_t point : points)
        points_.push_back({city.get(), point});
    WorldReport::deal({WorldReport::Deal::MapGold, record.owner, nullptr, 0, 0, int(record.gold)});
    // The gold goes to the owner's key, not to the city, so an owner is credited once for each of
    // its cities.
    cities_.addGold(record.owner, int16_t(record.gold), true);
    return city;
}

std::unique_ptr<Army> TamarokMapBuilder::createArmy(const MapArmyRecord& record)
{
    int arrival = 0;
    // Asking for more than 5 characters means that something has to follow the prefix; a bare
    // "Army_" counts as having no number.
    if (GameModeSettings::instance()->isSandboxMode() && record.name.size() > 5 &&
        record.name.compare(0, 5, kSandboxArmy) == 0) {
        // "Army_3" reads 3, while "Army_x" converts nothing and falls back to 0, which means no
        // wait.
        if (std::sscanf(record.name.c_str(), "Army_%d", &arrival) != 1)
            arrival = 0;
    }
    // The name counts from 1 and the army's wait from 0: "Army_3" passes 2, "Army_1" passes 0, and
    // zero or a negative number passes 0 too.
    auto army = std::make_unique<Army>(record.owner, false, uint8_t(arrival > 0 ? arrival - 1 : 0), world());
    for (const MapArmyRecord::Unit& unit : record.units)
        army->addUnit(std::make_unique<UnitLite>(record.owner, unit.type, unit.experience, kMen), true);
    return army;
}

void TamarokMapBuilder::addHex(uint8_t x, uint8_t y, MapHexRecord& record)
{
    HexNode* node = mapSlot_ ? mapSlot_->nodeAt(x, y) : nullptr;
    if (!node)
        return;
    node->setTerrain(record.terrain);
    std::unique_ptr<City> city;
    if (record.hasCity) {
        city = createCity(record.city);
        // The node gets a plain pointer while this function still owns the city; ownership passes
        // to the registry further down.
        node->setCity(city.get());
    }
    std::unique_ptr<Army> army;
    if (record.hasArmy) {
        army = createArmy(record.army);
        // The owner counts even if the army is about to be merged into a garrison, so finish makes
        // a player for it as well.
        owners_.insert(army->owner());
    }
    // Stays null on a hex without a city, which decides below whether the army joins a garrison or
    // takes the field.
    City* placed = nullptr;
    if (city) {
        owners_.insert(record.city.owner);
        placed = cities_.addCity(record.city.owner, std::move(city), node->position());
    }
    if (army) {
        // The units are copied, and the army itself is never registered: it is destroyed when this
        // function returns.
        if (placed) {
            // The army's units become the garrison (the AI is not told: nothing is playing yet).
            for (const auto& unit : army->units())
                placed->garrison().addUnit(std::make_unique<UnitLite>(*unit), true);
        } else {
            Army* added = armies_.addArmy(std::move(army), node->position(), false);
            added->startTurn();
        }
    }
    // Both flags are written either way, so a record without them clears bits that were set
    // before.
    node->setFlag(HexNode::FlagClosed, record.closed);
    node->setFlag(HexNode::FlagOpening, record.opening);
}

void TamarokMapBuilder::setNameTableHeader(uint16_t a, uint16_t b)
{
    headerA_ = a;
    headerB_ = b;
}

void TamarokMapBuilder::addName(const std::string& name, uint8_t a, uint8_t b)
{
    largestNameA_ = std::max(largestNameA_, a);
    largestNameB_ = std::max(largestNameB_, b);
    names_.push_back({a, b, name});
}

void TamarokMapBuilder::setCampaignRules(uint16_t startYear, uint16_t endYear, const std::set<int>& playable,
                                         std::vector<std::unique_ptr<CampaignParameter>> parameters,
                                         std::vector<std::unique_ptr<CampaignObjective>> objectives)
{
    rules_.setYears(startYear, endYear);
    rules_.setParameters(std::move(parameters));
    rules_.setObjectives(std::move(objectives));
    // finish looks up each owner here, so the rules must arrive before it runs.
    playable_ = playable;
}

void TamarokMapBuilder::finish()
{
    HexMap* map = mapSlot_.get();
    // The set runs in ascending key order and holds each owner once. A playable key that owns
    // neither a city nor an army gets no player.
    for (int key : owners_)
        players_.addPlayer(key, playable_.count(key) != 0);
    // This can't be done in createCity, which adds the points before addCity is given the city's
    // hex. Points without a city are kept.
    points_.erase(std::remove_if(points_.begin(), points_.end(),
                                 [](const StrategicPoint& p) { return p.city && p.city->position() == p.position; }),
                  points_.end());
    // Two cities may list the same hex; the stable sort leaves such equal points in the order in
    // which they were added.
    std::stable_sort(points_.begin(), points_.end(),
                     [](const StrategicPoint& a, const StrategicPoint& b) { return hexPositionLess(a.position, b.position); });
    armies_.initStrengthRanking();
    cities_.initWealthRanking();
    names_.clear();
    largestNameA_ = largestNameB_ = 0;
    // From here on owners() is empty, so whoever needs the set must read it before finish.
    owners_.clear();
    cities_.initPlayerRecords();
    // Comes last because the tables are sized by the registered cities and by the points left
    // after the removal above. The map is null if createMap was never called.
    if (map)
        map->buildDistanceTables(uint8_t(cities_.allCities().size()), points_.size());
}
