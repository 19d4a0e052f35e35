// The costs and requirements file "schema.cfg": its loaders, which override the schema's building
// and unit costs and give each unit type the buildings it needs, and the writer the content
// compiler uses.
//
// <any root>
//   <buildings>
//     <building id="KIND"> <level0 cost="GOLD" time="TURNS" population="POP"/> <level1 .../> ...
//     </building>           (id 15 stands for the seven wonders, kinds 17 to 23)
//   </buildings>
//   <units>
//     <unit id="TYPE" cost="GOLD" population="POP" time="TURNS"> <building id="KIND" lvl="LEVEL"/> ...
//     </unit>
//   </units>
// </any root>
// Values are decimal; a missing attribute reads 0. Gold keeps 16 bits, turns and populations 8.
// The level count of a building is set by the last level element read, so levels come in
// ascending order.
#pragma once
#include "game/data/RuleTables.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestra {
class FilesystemManager;
}

namespace GameData::Costs {

inline constexpr const char* kFile = "schema.cfg";
// The building id that addresses every wonder.
inline constexpr int kWonders = 15;

// Applies the document's unit entries: each unit's cost row (types without a row are skipped)
// and its requirements, each building child added with UnitRequirements::add. A type given twice
// keeps its first requirements. False, with nothing applied, when the document is damaged; error
// then says why.
bool applyUnitCosts(const uint8_t* data, size_t size, UnitCostTable& costs, UnitRequirementsTable& requirements,
                    const BuildingSpecTable& specs, std::string& error);
// Applies the document's building entries to the kinds the table holds. False, with nothing
// applied, when the document is damaged.
bool applyBuildingCosts(const uint8_t* data, size_t size, BuildingSpecTable& specs, std::string& error);

// What became of the file.
enum class FileResult { Applied, Missing, Damaged };
// "schema.cfg" from the archives: a missing or empty file changes nothing (and is named in the
// log); a damaged one changes nothing and the reason goes to the log. `files` may be null (no
// file, nothing said).
FileResult loadUnitCosts(Kestra::FilesystemManager* files, UnitCostTable& costs,
                         UnitRequirementsTable& requirements, const BuildingSpecTable& specs);
FileResult loadBuildingCosts(Kestra::FilesystemManager* files, BuildingSpecTable& specs);

// What the writer puts in the file: the widths are those the loaders keep.
struct LevelCosts {
    uint16_t gold = 0;
    uint8_t turns = 0;
    uint8_t population = 0;
};
struct BuildingCosts {
    int id = 0;  // a kind, or kWonders
    std::vector<LevelCosts> levels;  // levels 0, 1, 2 in that order
};
struct UnitEntry {
    int id = 0;
    uint16_t gold = 0;
    uint8_t population = 0;
    uint8_t turns = 0;
    std::vector<BuildingLevel> needs;
};
// A document the loaders read back as given: every attribute written, levels ascending.
std::string writeCostsXml(const std::vector<BuildingCosts>& buildings, const std::vector<UnitEntry>& units);

}  // namespace GameData::Costs
