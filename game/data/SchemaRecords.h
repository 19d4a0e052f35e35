// The records of the game-data schema "test.sch" as they stand in the file, before any rule
// applies to them.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

// One prerequisite of a building level: a building kind at least at a level.
struct SchemaRequirement {
    uint8_t kind = 0;
    uint8_t level = 0;
    bool operator==(const SchemaRequirement&) const = default;
};

struct SchemaBuildingLevel {
    uint16_t population = 0;  // least city population to build it
    uint16_t gold = 0;
    uint8_t turns = 0;
    std::vector<SchemaRequirement> requirements;
    bool operator==(const SchemaBuildingLevel&) const = default;
};

struct SchemaBuilding {
    uint8_t kind = 0;
    std::vector<SchemaBuildingLevel> levels;
    bool operator==(const SchemaBuilding&) const = default;
};

// The seven statistics of a unit record, in file order.
enum SchemaStat : uint8_t {
    StatMovement,
    StatMeleeAttack,
    StatSecondAttack,
    StatDefence,
    StatRangedAttack,
    StatRange,
    StatAmmunition,
    StatCount
};

struct SchemaUnit {
    uint8_t type = 0;
    std::array<uint8_t, StatCount> stats{};
    uint16_t gold = 0;
    uint16_t population = 0;  // taken from the city that recruits it
    uint8_t turns = 0;
    bool operator==(const SchemaUnit&) const = default;
};

// One terrain of a battleground's mix.
struct SchemaQuota {
    uint16_t terrain = 0;  // battle terrain code
    uint16_t percent = 0;
    bool flagA = false;    // bit 0 of the flags byte
    bool blocked = false;  // bit 1: the quota's hexes cannot be entered
    bool operator==(const SchemaQuota&) const = default;
};

// The battlefield generator's descriptor for one campaign terrain.
struct SchemaBattleGround {
    uint8_t key = 0;     // campaign-hex terrain
    uint8_t mode = 0;    // 0 scattered patches, 1 grown regions
    uint8_t rivers = 0;  // non-zero: a river is carved
    std::vector<SchemaQuota> quotas;
    bool operator==(const SchemaBattleGround&) const = default;
};

// A whole file, records in file order.
struct SchemaData {
    std::vector<SchemaBuilding> buildings;
    std::vector<SchemaUnit> units;
    std::vector<SchemaBattleGround> battleGrounds;
    bool operator==(const SchemaData&) const = default;
};
