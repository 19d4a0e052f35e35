// The rule tables and the schema builder that fills them.
#include "game/data/RuleTables.h"

#include "engine/platform/LogSink.h"

#include <algorithm>

using Kestra::Platform::LogStream;
using Kestra::Platform::logf;

namespace GameData {

// Checks the range before indexing, so a caller may pass an unchecked number but must handle null.
// The array is indexed by kind, so a new kind has to take the place in the list that its number
// gives it: 16 yields "None", 17 "Castle", 24 null.
const char* buildingKindName(int kind)
{
    static const char* const kNames[kBuildingKindCount] = {
        "TownHall", "Houses", "Well", "Inn", "Market", "Quarry", "Mine", "Vault",
        "Barracks", "IronMine", "Blacksmith", "Armoury", "Stables", "PractiseRange", "Fortification",
        "EmptyBuildingSlot", "None", "Castle", "IshtarGate", "Ziggurat", "Pyramid", "Tumulus", "Babel",
        "Palace",
    };
    return kind >= 0 && kind < kBuildingKindCount ? kNames[kind] : nullptr;
}

int unitClassOfType(int type)
{
    // The default case serves two purposes: the types below 28 that no case names (0, 2, 4, 5, 8,
    // 9 and 10) get class 1, while negative numbers and 28 upwards get kNoClass. Type 9 gives 1,
    // type 28 gives 100.
    switch (type) {
    case 1: case 3: case 6: case 7: case 11: case 12:
        return 0;
    case 13: case 14: case 17: case 18: case 19:
        return 3;
    case 15: case 16: case 20: case 21:
        return 2;
    case 22: case 23: case 24: case 25: case 26: case 27:
        return 4;
    default:
        return type >= 0 && type < kUnitTypeCount ? 1 : kNoClass;
    }
}

}  // namespace GameData

namespace {

bool holds(const std::vector<BuildingLevel>& list, BuildingLevel item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Null covers an unknown kind, a level of 3 or more and a level without a record alike. The level
// is compared before it indexes the array, so that order of tests has to stay. The pointer leads
// into the table and is good only while that entry stays in place.
const BuildingRequirements* requirementsOf(const BuildingSpecTable& specs, int kind, uint8_t level)
{
    auto found = specs.find(kind);
    if (found == specs.end() || level >= GameData::kMaxBuildingLevels || !found->second.requirements[level])
        return nullptr;
    return &*found->second.requirements[level];
}

// Walks depth first and appends a prerequisite only after its own have been appended. If X needs Y
// and Y needs Z, collecting X gives Z, then Y. The target itself is not appended; that is left to
// the caller.
void collect(const BuildingSpecTable& specs, BuildingLevel target, std::vector<BuildingLevel>& list,
             std::vector<BuildingLevel>& path)
{
    const BuildingRequirements* requirements = requirementsOf(specs, target.kind, target.level);
    if (!requirements)
        return;
    // The path holds the levels whose prerequisites are still being walked, and it must be popped
    // on the way out. With X needing Y and Y needing X, the walk from X skips the inner X because
    // it is on the path, so the recursion ends.
    path.push_back(target);
    for (const BuildingLevel& p : requirements->prerequisites) {
        // The list test keeps a prerequisite shared by two buildings from being added twice.
        if (p == BuildingLevel{0, 0} || holds(list, p) || holds(path, p))
            continue;
        collect(specs, p, list, path);
        if (!holds(list, p))
            list.push_back(p);
    }
    path.pop_back();
}

}  // namespace

// The list is extended, not cleared, so successive calls with one list build a joint closure
// without duplicates.
void collectRequirements(const BuildingSpecTable& specs, int kind, uint8_t level, std::vector<BuildingLevel>& list)
{
    std::vector<BuildingLevel> path;
    collect(specs, BuildingLevel{kind, level}, list, path);
}

void UnitRequirements::add(BuildingLevel requirement, const BuildingSpecTable& specs)
{
    // The direct list takes the requirement as it comes, even a repeated one, while the closed
    // list holds each entry once. The closure is computed from the table as it is now, so
    // corrections made to the table afterwards do not reach it.
    direct_.push_back(requirement);
    collectRequirements(specs, requirement.kind, requirement.level, closed_);
    if (!holds(closed_, requirement))
        closed_.push_back(requirement);
}

// Each kind and level is corrected by one call only, so the order of the calls below does not
// matter.
void applyPrerequisiteCorrections(BuildingSpecTable& specs)
{
    enum Kind { TownHall = 0, Houses = 1, Inn = 3, Market = 4, Mine = 6, Barracks = 8, IronMine = 9,
                Blacksmith = 10, Armoury = 11, Stables = 12, PractiseRange = 13, Fortification = 14 };
    // Erases the first entry of the given kind whatever its level. A building or level the table
    // lacks is passed over.
    auto remove = [&](int kind, uint8_t level, int prerequisite) {
        auto spec = specs.find(kind);
        if (spec == specs.end() || !spec->second.requirements[level])
            return;
        auto& list = spec->second.requirements[level]->prerequisites;
        auto found = std::find_if(list.begin(), list.end(), [&](const BuildingLevel& b) { return b.kind == prerequisite; });
        if (found != list.end())
            list.erase(found);
    };
    auto require = [&](int kind, uint8_t level, BuildingLevel prerequisite) {
        auto spec = specs.find(kind);
        if (spec == specs.end())
            return;
        // A level without a record gets one with population 0 and this single prerequisite. Where
        // the record already lists the kind, only the level of that entry changes, so {Blacksmith,
        // 1} on such a list ends as {Blacksmith, 0} after the call for Barracks level 2.
        auto& record = spec->second.requirements[level];
        if (!record) {
            record = BuildingRequirements{0, {prerequisite}};
            return;
        }
        for (BuildingLevel& b : record->prerequisites)
            if (b.kind == prerequisite.kind) {
                b.level = prerequisite.level;
                return;
            }
    };
    remove(TownHall, 1, Houses);
    require(TownHall, 2, {Houses, 0});
    for (int kind : {Inn, Market})
        for (uint8_t level = 0; level < 3; ++level)
            remove(kind, level, Houses);
    remove(Mine, 0, Houses);
    require(Mine, 1, {TownHall, 1});
    remove(Barracks, 1, Blacksmith);
    require(Barracks, 2, {Blacksmith, 0});
    remove(IronMine, 1, Blacksmith);
    require(IronMine, 2, {Blacksmith, 1});
    require(Blacksmith, 2, {Barracks, 1});
    for (int kind : {Armoury, Stables, PractiseRange})
        for (uint8_t level = 0; level < 2; ++level)
            remove(kind, level, Blacksmith);
    remove(Fortification, 1, TownHall);
    remove(Fortification, 2, TownHall);
    for (int kind = GameData::kFirstWonder; kind <= GameData::kLastWonder; ++kind)
        remove(kind, 0, Mine);
}

// Empties all four tables, so a builder can be used for another load without the earlier records
// counting as duplicates.
void RuleTablesBuilder::begin()
{
    buildingSpecs.clear();
    unitStats.clear();
    unitCosts.clear();
    battleGrounds.clear();
}

void RuleTablesBuilder::addBuilding(const SchemaBuilding& building)
{
    if (buildingSpecs.count(building.kind)) {
        logf(LogStream::Error, "test.sch: building kind %d comes twice; the first record stays\n", building.kind);
        return;
    }
    BuildingSpec spec;
    // The clamp keeps the loop inside the three-element arrays; with five levels in the record,
    // the last two are ignored.
    spec.levelCount = uint8_t(std::min(building.levels.size(), GameData::kMaxBuildingLevels));
    for (size_t i = 0; i < spec.levelCount; ++i) {
        const SchemaBuildingLevel& level = building.levels[i];
        spec.gold[i] = level.gold;
        spec.turns[i] = level.turns;
        // A record is created even when the level lists no prerequisites. That keeps "given, needs
        // nothing" apart from "not given", which stays an empty optional.
        BuildingRequirements& requirements = spec.requirements[i].emplace();
        requirements.population = level.population;
        for (const SchemaRequirement& r : level.requirements)
            requirements.prerequisites.push_back(BuildingLevel{r.kind, r.level});
    }
    buildingSpecs.emplace(building.kind, std::move(spec));
}

void RuleTablesBuilder::addUnit(const SchemaUnit& unit)
{
    // Statistics and costs are always stored together, so testing one table is enough for both.
    if (unitStats.count(unit.type)) {
        logf(LogStream::Error, "test.sch: unit type %d comes twice; the first record stays\n", unit.type);
        return;
    }
    UnitTypeStats stats;
    stats.unitClass = GameData::unitClassOfType(unit.type);
    stats.movement = unit.stats[StatMovement];
    stats.meleeAttack = unit.stats[StatMeleeAttack];
    stats.secondAttack = unit.stats[StatSecondAttack];
    stats.defence = unit.stats[StatDefence];
    stats.rangedAttack = unit.stats[StatRangedAttack];
    stats.range = unit.stats[StatRange];
    stats.ammunition = unit.stats[StatAmmunition];
    if (stats.unitClass == 1) {
        if (stats.meleeAttack == 255 || stats.secondAttack == 255)
            logf(LogStream::Error, "test.sch: unit type %d has an attack of 255, kept at 255\n", unit.type);
        // The sum is computed as int before the clamp: 254 becomes 255, and 255 becomes 256 and is
        // cut back to 255 instead of wrapping to 0.
        stats.meleeAttack = uint8_t(std::min(stats.meleeAttack + 1, 255));
        stats.secondAttack = uint8_t(std::min(stats.secondAttack + 1, 255));
    }
    unitStats.emplace(unit.type, stats);
    unitCosts.emplace(unit.type, UnitCost{unit.gold, unit.population, unit.turns});
}

// The result is a constant phrase without a subject, meant to follow the battleground's name in a
// message. The first fault found wins: quotas of 60 and 50 sum to 110 and are refused, exactly 100
// or less passes.
const char* battleGroundFault(const SchemaBattleGround& battleGround)
{
    if (battleGround.quotas.empty())
        return "has no quota";
    unsigned sum = 0;
    for (const SchemaQuota& quota : battleGround.quotas) {
        if (!GameData::isQuotaTerrain(quota.terrain))
            return "paints a battle terrain outside 0 to 4 and 8 to 11";
        sum += quota.percent;
    }
    return sum > 100 ? "asks for more than 100 %" : nullptr;
}

void RuleTablesBuilder::addBattleGround(const SchemaBattleGround& battleGround)
{
    // A linear search, since the records sit in a vector to keep file order. battleGroundFault is
    // not consulted here, so a stored record has not been checked by it.
    for (const SchemaBattleGround& known : battleGrounds)
        if (known.key == battleGround.key) {
            logf(LogStream::Error, "test.sch: battleground %d comes twice; the first record stays\n", battleGround.key);
            return;
        }
    battleGrounds.push_back(battleGround);
}
