// The cities manager's prices and prerequisites: building and unit costs, a computer player's
// scaled prices and the queries of what a city may build.
#include "game/world/CitiesManager.h"

#include "game/framework/GameModeSettings.h"
#include "game/framework/TuningParams.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Building.h"
#include "game/world/CampaignRules.h"
#include "game/world/City.h"
#include "game/world/PlayersManager.h"
#include "game/world/Quantity.h"

#include <algorithm>
#include <cmath>

// Works out what buildings and units cost and whether a city meets the conditions for them. Prices
// start from the table's gold; where a city is given, only a computer player's owner key sends
// them through scaleCost, which applies the campaign years' factor and then the difficulty's
// multiplier. The price methods lift a result of zero to 1. canBuild joins the building price with
// population and prerequisites, while the last methods only follow the prerequisite records.
uint16_t CitiesManager::scaleCost(uint16_t gold) const
{
    const TuningParams& tuning = TuningParams::current();
    const Difficulty difficulty = GameModeSettings::instance()->difficultyLevel();
    uint32_t scaled = gold;
    // Without campaign rules there are no years to count, so only the difficulty multiplier below
    // applies.
    if (rules_) {
        const int16_t years = int16_t(rules_->yearsElapsed());
        const int start = tuning.CS_BPCR_START_TURN, end = tuning.CS_BPCR_END_TURN;
        float endFactor = 1.0f;
        switch (difficulty) {
        case Difficulty::Easy: endFactor = tuning.CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_EASY; break;
        case Difficulty::Normal: endFactor = tuning.CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_NORMAL; break;
        case Difficulty::Hard: endFactor = tuning.CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_HARD; break;
        default: break;
        }
        // From the end turn on the full factor holds; between start and end it moves evenly from 1
        // towards it. With start 10, end 30 and a factor of 0.5, year 20 gives 1 - 10 x 0.5 / 20 =
        // 0.75, so 200 gold becomes 150.
        if (years >= end)
            scaled = truncatedProduct(scaled, endFactor);
        else if (years > start && end > start)
            // The factor is worked out exactly and rounded to single precision once: rounded at
            // every step it lands a little low and some prices come out a gold below.
            scaled = truncatedProduct(scaled, float(1.0 - double(years - start) * (1.0 - double(endFactor)) / double(end - start)));
    }
    // This multiplies the result already truncated above; merging the two products into one could
    // change a price by a gold.
    switch (difficulty) {
    case Difficulty::Easy: scaled = truncatedProduct(scaled, tuning.CS_CFLOAT_BUILDING_COST_MULTIPLIER_EASY); break;
    case Difficulty::Normal: scaled = truncatedProduct(scaled, tuning.CS_CFLOAT_BUILDING_COST_MULTIPLIER_NORMAL); break;
    case Difficulty::Hard: scaled = truncatedProduct(scaled, tuning.CS_CFLOAT_BUILDING_COST_MULTIPLIER_HARD); break;
    default: break;
    }
    // A multiplier above 1 can pass the 16-bit range, so the price stops at 65535 instead of
    // wrapping round to a small one.
    return uint16_t(std::min<uint32_t>(scaled, 0xFFFF));
}

CitiesManager::Price CitiesManager::buildingCost(int kind, uint8_t level, bool scaled) const
{
    const BuildingSpec* spec = buildingSpec(kind);
    if (!spec || level >= GameData::kMaxBuildingLevels)
        return {};
    // No city is known here, so the caller decides on scaling; the turns stay as the table has
    // them.
    uint16_t gold = spec->gold[level];
    if (scaled)
        gold = scaleCost(gold);
    return {gold == 0 ? uint16_t(1) : gold, spec->turns[level]};
}

bool CitiesManager::isComputerKey(int tribeKey) const
{
    const PlayersManager& players = services().players;
    return players.isAIId(players.idOfKey(GameData::TribeKey(tribeKey)));
}

uint16_t CitiesManager::buildingGoldCost(const City& city, int kind, uint8_t level) const
{
    // A level past the table starts from the highest price, 65535, while an unknown kind starts
    // from 0 and ends as 1.
    uint16_t gold = 65535;
    if (level < GameData::kMaxBuildingLevels) {
        const BuildingSpec* spec = buildingSpec(kind);
        gold = spec ? spec->gold[level] : 0;
    }
    if (isComputerKey(city.ownerKey()))
        gold = scaleCost(gold);
    return gold == 0 ? 1 : gold;
}

uint16_t CitiesManager::requiredPopulation(int kind, uint8_t level) const
{
    const BuildingRequirements* requirements = buildingRequirements(kind, level);
    return requirements ? requirements->population : 0;
}

namespace {

// The IronMine's discount: the gold less the ceiling of gold x the level's factor.
uint32_t discounted(uint32_t gold, int ironMineLevel)
{
    static const float kFactors[3] = {0.15f, 0.3f, 0.5f};
    if (ironMineLevel < 0 || ironMineLevel > 2)
        return gold;
    // The amount taken off is rounded up, in the buyer's favour: 50 gold at level 0 gives 7.5, so
    // 8 comes off and 42 remains.
    const float discount = float(double(gold) * double(kFactors[ironMineLevel]));
    const uint32_t off = uint32_t(std::ceil(discount));
    // The unsigned subtraction must not go below zero. One gold at level 2 loses its whole 1 and
    // gives 0, which the callers lift back to 1.
    return gold > off ? gold - off : 0;
}

}  // namespace

UnitCost CitiesManager::unitCost(const City* city, int type) const
{
    const UnitCost* row = unitCostRow(type);
    UnitCost cost = row ? *row : UnitCost{};
    // Without a city there is no mine, well or owner to ask, so the price is the computer player's
    // scaled one.
    if (!city) {
        cost.gold = scaleCost(cost.gold);
    } else {
        // The discount comes before the scaling, and each step rounds, so their order affects the
        // price.
        cost.gold = uint16_t(discounted(cost.gold, city->buildingLevel(KindIronMine)));
        // Levels count from 0, so this is the Well's third level. It saves one turn for units of
        // grade 3 and up, but never brings the turns below 1.
        if (city->buildingLevel(KindWell) == 2 && ArmiesManager::unitGrade(type) >= 3 && cost.turns > 1)
            --cost.turns;
        if (isComputerKey(city->ownerKey()))
            cost.gold = scaleCost(cost.gold);
    }
    if (cost.gold == 0)
        cost.gold = 1;
    return cost;
}

// Repeats the gold steps of unitCost for a given city; a change to one must be made in the other,
// or the price shown and the price checked will differ.
bool CitiesManager::canAffordUnit(const City& city, int type) const
{
    const UnitCost* row = unitCostRow(type);
    const UnitCost base = row ? *row : UnitCost{};
    uint16_t gold = uint16_t(discounted(base.gold, city.buildingLevel(KindIronMine)));
    if (isComputerKey(city.ownerKey()))
        gold = scaleCost(gold);
    if (gold == 0)
        gold = 1;
    return city.ownerGold() >= gold && city.population() >= base.population;
}

// With checkCosts off, gold and population are ignored, but a recent capture, the kind's number of
// levels and the prerequisites still count.
bool CitiesManager::canBuild(const City& city, int kind, uint8_t level, bool checkCosts) const
{
    if (city.isRecentlyCaptured() || level >= levelCount(kind))
        return false;
    if (checkCosts && city.ownerGold() < buildingGoldCost(city, kind, level))
        return false;
    const BuildingRequirements* requirements = buildingRequirements(kind, level);
    if (!requirements)
        return true;
    if (checkCosts && city.population() < requirements->population)
        return false;
    return std::all_of(requirements->prerequisites.begin(), requirements->prerequisites.end(),
                       [&](const BuildingLevel& b) { return city.hasBuildingLevel(b); });
}

void CitiesManager::collectRequirements(int kind, uint8_t level, std::vector<BuildingLevel>& list) const
{
    ::collectRequirements(buildingSpecs_, kind, level, list);
}

// Returns the first entry of the collected list that the city lacks, then the target itself if
// only that is lacking, and a default BuildingLevel when nothing is.
BuildingLevel CitiesManager::firstMissingRequirement(const City& city, BuildingLevel target) const
{
    std::vector<BuildingLevel> list;
    collectRequirements(target.kind, target.level, list);
    for (const BuildingLevel& b : list)
        if (!city.hasBuildingLevel(b))
            return b;
    if (!city.hasBuildingLevel(target))
        return target;
    return {};
}

// Tells whether the given building needs the kind, not the reverse. An exact query looks for that
// kind and level in the one record; otherwise the level is ignored and the building's lower levels
// are searched too.
bool CitiesManager::isRequiredBy(BuildingLevel building, int kind, uint8_t level, bool exact) const
{
    const BuildingSpec* spec = buildingSpec(building.kind);
    if (!spec || building.level >= GameData::kMaxBuildingLevels)
        return false;
    if (exact) {
        const auto& record = spec->requirements[building.level];
        if (!record)
            return false;
        const BuildingLevel wanted{kind, level};
        return std::find(record->prerequisites.begin(), record->prerequisites.end(), wanted) != record->prerequisites.end();
    }
    for (int n = building.level; n >= 0; --n) {
        const auto& record = spec->requirements[size_t(n)];
        // The search ends at the first level without a record, so levels below such a gap are not
        // looked at.
        if (!record)
            break;
        for (const BuildingLevel& b : record->prerequisites)
            if (b.kind == kind)
                return true;
    }
    return false;
}
