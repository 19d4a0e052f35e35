// The rule tables the game data fills: building levels with their costs and prerequisites, unit
// statistics and costs, the unit-type classes, and the builder that turns schema records into them.
#pragma once
#include "game/data/DSSchemaSerializer.h"

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace GameData {

// Building kinds 0 to 23: 15 is an empty slot, 16 none, 17 to 23 the wonders.
inline constexpr int kBuildingKindCount = 24;
inline constexpr int kEmptySlot = 15;
inline constexpr int kNoBuilding = 16;
inline constexpr int kFirstWonder = 17;
inline constexpr int kLastWonder = 23;
inline constexpr size_t kMaxBuildingLevels = 3;
// The code name of a kind ("TownHall" ... "Palace"), or null outside 0 to 23.
const char* buildingKindName(int kind);

inline constexpr int kUnitTypeCount = 28;
inline constexpr int kNoClass = 100;
// 0 for types 1, 3, 6, 7, 11, 12; 3 for 13, 14, 17-19; 2 for 15, 16, 20, 21; 4 for 22-27; 1 for
// the other types up to 27; 100 above.
int unitClassOfType(int type);

// Battle terrains a battleground quota may paint: 0 to 4 and 8 to 11 (they have modifiers, tiles
// and names; 5 is impassable, 6 the river the generator carves, 7 nothing).
constexpr bool isQuotaTerrain(int terrain)
{
    return (terrain >= 0 && terrain <= 4) || (terrain >= 8 && terrain <= 11);
}

}  // namespace GameData

// A building kind at a level; {16, 0} is nothing.
struct BuildingLevel {
    int32_t kind = GameData::kNoBuilding;
    uint8_t level = 0;
    auto operator<=>(const BuildingLevel&) const = default;
};

// What one level of a building needs: a least city population and other buildings, in file order.
struct BuildingRequirements {
    uint16_t population = 0;
    std::vector<BuildingLevel> prerequisites;
    bool operator==(const BuildingRequirements&) const = default;
};

// One building kind: up to three levels, each with its gold, turns and requirements (none for a
// level the schema did not give).
struct BuildingSpec {
    uint8_t levelCount = 0;
    std::array<uint16_t, GameData::kMaxBuildingLevels> gold{};
    std::array<uint8_t, GameData::kMaxBuildingLevels> turns{};
    std::array<std::optional<BuildingRequirements>, GameData::kMaxBuildingLevels> requirements;
    bool operator==(const BuildingSpec&) const = default;
};

struct UnitCost {
    uint16_t gold = 0;
    uint16_t population = 0;  // taken from the recruiting city
    uint8_t turns = 0;
    bool operator==(const UnitCost&) const = default;
};

// A unit type's class and battle statistics.
struct UnitTypeStats {
    int unitClass = GameData::kNoClass;
    uint8_t movement = 0;
    uint8_t meleeAttack = 0;   // against classes 0, 1 and 4
    uint8_t secondAttack = 0;  // against classes 2 and 3
    uint8_t defence = 0;
    uint8_t rangedAttack = 0;
    uint8_t range = 0;
    uint8_t ammunition = 0;
    bool operator==(const UnitTypeStats&) const = default;
};

using BuildingSpecTable = std::map<int, BuildingSpec>;
using UnitCostTable = std::map<int, UnitCost>;
using UnitStatsTable = std::map<int, UnitTypeStats>;

// Appends the prerequisites a building level needs, directly and through theirs, each once and
// after the ones it needs itself; TownHall level 0 (every city has it) is left out, as are kinds
// and levels the table does not hold. A prerequisite that leads back to a level being collected
// is not followed again.
void collectRequirements(const BuildingSpecTable& specs, int kind, uint8_t level,
                         std::vector<BuildingLevel>& list);

// The buildings a unit type needs: the list as given, and that list closed over its
// prerequisites (every prerequisite before the entries that need it).
class UnitRequirements {
public:
    void add(BuildingLevel requirement, const BuildingSpecTable& specs);
    const std::vector<BuildingLevel>& direct() const { return direct_; }
    const std::vector<BuildingLevel>& closed() const { return closed_; }
    bool operator==(const UnitRequirements&) const = default;

private:
    std::vector<BuildingLevel> direct_;
    std::vector<BuildingLevel> closed_;
};

// By unit type; a type named twice keeps its first record.
using UnitRequirementsTable = std::map<int, UnitRequirements>;

// The fixed corrections the game makes to the schema's prerequisite lists once they are loaded
// (Houses out of the Inn's and Market's levels, {Houses, 0} for TownHall level 2, and so on).
void applyPrerequisiteCorrections(BuildingSpecTable& specs);

// Why the game cannot generate from a battleground record (no quota, a terrain outside
// isQuotaTerrain, percentages above 100 in sum), or null when it can.
const char* battleGroundFault(const SchemaBattleGround& battleGround);

// Turns schema records into the rule tables: at most three levels per building, melee and second
// attack one higher for units of class 1 (kept at 255), and the first record of a kind, type or
// battleground key kept when one comes twice (a later one is dropped and logged).
class RuleTablesBuilder : public SchemaBuilder {
public:
    void begin() override;
    bool end() override { return true; }
    void addUnit(const SchemaUnit& unit) override;
    void addBuilding(const SchemaBuilding& building) override;
    void addBattleGround(const SchemaBattleGround& battleGround) override;

    BuildingSpecTable buildingSpecs;
    UnitStatsTable unitStats;
    UnitCostTable unitCosts;
    // In file order.
    std::vector<SchemaBattleGround> battleGrounds;
};
