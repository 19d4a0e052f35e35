// The game's rules "schema.rules": building kinds with their levels, unit types and battlegrounds,
// compiled into the schema "test.sch" and the costs and requirements file "schema.cfg".
#pragma once
#include "game/data/CostsFile.h"
#include "game/data/SchemaRecords.h"
#include "tools/content/ContentModule.h"

namespace Content {

// The rules as the source gives them: every value is the one the game plays with.
struct RulesSource {
    struct Level {
        uint16_t gold = 0;
        uint8_t turns = 0;
        uint8_t population = 0;
        std::vector<BuildingLevel> needs;
    };
    struct Building {
        int kind = 0;  // 0-14, or GameData::Costs::kWonders for the seven wonders
        std::vector<Level> levels;
    };
    struct Unit {
        int type = 0;
        int unitClass = 0;
        std::array<uint8_t, StatCount> stats{};
        uint16_t gold = 0;
        uint8_t population = 0;
        uint8_t turns = 0;
        std::vector<BuildingLevel> needs;
    };
    std::vector<Building> buildings;
    std::vector<Unit> units;
    std::vector<SchemaBattleGround> battleGrounds;
};

// Reads and checks a rules text (see data/schema.rules for the format and what is refused).
// Problems go to `report` under `path`; false on any.
bool parseRules(const std::string& path, const std::string& text, RulesSource& rules, Report& report);

// The schema records of "test.sch": class-1 melee and second attack one lower, the wonders as
// seven records, in kind and type order.
SchemaData schemaOf(const RulesSource& rules);
// The document "schema.cfg": every building level and unit with its cost, population and turns,
// and the buildings each unit needs (the wonders under id 15).
std::string costsOf(const RulesSource& rules);

class SchemaModule : public ContentModule {
public:
    static constexpr const char* kSource = "schema.rules";

    std::string_view name() const override { return "schema"; }
    bool handles(std::string_view path) const override { return path == kSource; }
    // Makes "test.sch" and "schema.cfg" and reads both back through the game's own readers: the
    // tables they give must be the source's.
    bool compile(const ContentFile& source, std::vector<ContentFile>& out,
                 Report& report) const override;
};

}  // namespace Content
