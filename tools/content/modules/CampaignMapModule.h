// The map tool: one text source per campaign, "maps/<Name>.campaign", compiled into the campaign
// map file "<Name>.dsm" and its distance tables "<Name>.dist", with the terrain of every hex taken
// from the world picture "maps/world.terrain" at the campaign's window.
//
// The source, one record a line ("#" starts a comment, names in double quotes, hexes as x,y):
//   campaign NAME                 the campaign's base name (one of the set-up lists' campaigns)
//   years START END               counting up when START < END, else down (B.C.)
//   size W H                      columns and rows, 1 to 63 each
//   closed x,y ...                closed hexes (no army enters, no territory)
//   opening x,y ...               closed hexes that are open again
//   city "NAME" owner K at x,y [gold G] build KIND:LEVEL ...   the TownHall (kind 0) first
//   territory x,y ...             the last city's territory hexes (more lines add more)
//   territory columns A B         ... every hex of columns A to B
//   points x,y ...                the last city's strategic points
//   garrison at x,y units TYPE:EXPERIENCE ... [owner K]   the units in the city there
//   army "NAME" owner K at x,y units TYPE:EXPERIENCE ...
//   objective city_taken x,y | survive YEAR | most_cities YEAR | defeat_tribe K year YEAR
//           | hold_cities turns N at x,y ... | control_territory percent P at x,y ... | code N
//   parameter army_appearance V A B | wage_war V A B | city_conquered V A x,y | code N
// A passable hex no city lists goes to the nearest city (hex steps over passable hexes, the first
// city in the cities' order on a tie). Distances are hex steps by breadth-first search: blocked
// and closed hexes 255, a city's or point's own hex 0, at most 254.
//
// A source is refused when it breaks a rule of maps (game/data/CampaignMapFormat.h, checked as
// the map tool checks: the game's rules and the authoring ones) or of the source itself.
#pragma once
#include "game/data/CampaignMapFormat.h"
#include "game/data/DistanceTablesFormat.h"
#include "tools/content/ContentModule.h"
#include "tools/content/modules/WorldTerrain.h"

#include <array>
#include <string>
#include <utility>

namespace Content {

// A compiled campaign: its type, its file and its tables.
struct CompiledCampaign {
    std::string name;
    int campaignType = -1;
    CampaignMapFile map;
    DistanceTables::Tables tables;
};

// Compiles one source against the world's terrain and the building kinds' level counts.
bool compileCampaign(const std::string& path, const std::string& text, const WorldTerrain& world,
                     const std::array<uint8_t, CampaignMap::kBuildingKinds>& levelCounts, CompiledCampaign& out,
                     Report& report);

// Compiles a campaign source against the world and the rules found among the build's sources.
// The world's terrain from the build's sources; an error under `path` when it is missing or does
// not read.
bool worldOf(const std::vector<ContentFile>& sources, WorldTerrain& world, Report& report, const std::string& path);
// The sources a campaign map is compiled from besides its own: the world's terrain and the rules.
std::vector<std::string> campaignReads();
// The same for a picture painted from every campaign: those two and every campaign source.
std::vector<std::string> allCampaignsReads(const std::vector<ContentFile>& sources);
// Every campaign source of the build compiled, with its path. A campaign that does not compile is
// an error under `needer`, whose `what` it leaves unknown; false then.
bool compileEveryCampaign(const std::vector<ContentFile>& sources, const std::string& needer, const std::string& what,
                          std::vector<std::pair<std::string, CompiledCampaign>>& out, Report& report);

bool compileCampaignSource(const ContentFile& source, const std::vector<ContentFile>& sources, CompiledCampaign& out,
                           Report& report);

// Hex-step distances from a source hex over a map's passable hexes (255 where none).
std::vector<uint8_t> stepDistances(const CampaignMapFile& map, int fromX, int fromY);

class CampaignMapModule : public ContentModule {
public:
    std::string_view name() const override { return "campaign maps"; }
    bool handles(std::string_view path) const override;
    // A campaign needs the world and "schema.rules": refused alone.
    bool compile(const ContentFile& source, std::vector<ContentFile>& out, Report& report) const override;
    // The world script is checked and makes no file; a campaign makes "<Name>.dsm" and
    // "<Name>.dist".
    bool compileWithSources(const ContentFile& source, const std::vector<ContentFile>& sources,
                            std::vector<ContentFile>& out, Report& report) const override;
    std::vector<std::string> reads(const ContentFile& source, const std::vector<ContentFile>& sources) const override;
};

}  // namespace Content
