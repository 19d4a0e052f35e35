// The campaign background tiles "Main/mapa_N.tex": every 512 x 512 tile of the world picture that a
// shipped campaign's window touches on a display 600 or 768 pixels high, painted hex by hex from the
// world's hexes ("maps/world.terrain", see WorldTerrain.h), so that the picture under each hex of a
// campaign is its hex's terrain: open plain as dry ground, grassland with blades of grass, woods
// as trees, hills as rounded mounds, marsh with pools and reeds, the blocked heights as snowy
// peaks joined by ridges across the edges they share, and the hexes the campaigns close as lakes.
// Neighbouring terrains blend over a band along their edge, and a faint line marks every edge.
//
// The source "maps/background.tiles" gives the painting, one record a line ("#" starts a comment):
//   heights H ...            the display heights whose windows are painted
//   terrain T R G B          the colour of terrain T (0 to 5, every one given)
//   closed R G B             the colour of the lakes, the closed hexes
// A world hex is a lake when a campaign closes it; a campaign that closes a hex another campaign
// on the same land keeps open is refused, since the one picture cannot show both.
//
// A campaign whose window runs past the picture's seventh tile column is refused: the tile numbers
// would wrap into the next picture row.
#pragma once
#include "tools/content/ContentModule.h"
#include "tools/content/Png.h"
#include "tools/content/modules/CampaignMapModule.h"
#include "tools/content/modules/WorldTerrain.h"

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Content {

struct BackgroundPainting {
    static constexpr const char* kSource = "maps/background.tiles";
    std::vector<int> heights;
    std::array<std::array<uint8_t, 3>, 6> terrain{};
    std::array<uint8_t, 3> closed{};

    bool parse(const std::string& path, const std::string& text, Report& report);
};

// The world hexes painted as lakes: those the campaigns close (closed and not opening). False,
// with an error under the closing campaign's path, when a campaign on the same land keeps one open.
bool lakesOf(const std::vector<std::pair<std::string, CompiledCampaign>>& campaigns,
             std::set<WorldTerrain::Hex>& lakes, Report& report);

// The tile numbers a campaign's window touches at the given display heights; false (reported
// under `path`) when the window runs past the picture's seventh tile column.
bool backgroundTilesOf(const std::string& path, int campaignType, int columns, int rows,
                       const std::vector<int>& heights, std::set<int>& tiles, Report& report);

// Tile n of the world picture.
RgbaImage paintBackgroundTile(int number, const WorldTerrain& world, const BackgroundPainting& painting,
                              const std::set<WorldTerrain::Hex>& lakes);

class BackgroundTilesModule : public ContentModule {
public:
    std::string_view name() const override { return "background tiles"; }
    bool handles(std::string_view path) const override { return path == BackgroundPainting::kSource; }
    // Needs the world and the campaigns: refused alone.
    bool compile(const ContentFile& source, std::vector<ContentFile>& out, Report& report) const override;
    bool compileWithSources(const ContentFile& source, const std::vector<ContentFile>& sources,
                            std::vector<ContentFile>& out, Report& report) const override;
    std::vector<std::string> reads(const ContentFile&, const std::vector<ContentFile>& sources) const override
    {
        return allCampaignsReads(sources);
    }
};

}  // namespace Content
