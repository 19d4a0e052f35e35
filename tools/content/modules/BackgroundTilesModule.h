// The campaign background tiles "Main/mapa_N.tex": every 512 x 512 tile of the world picture that a
// shipped campaign's window touches on a display 600 or 768 pixels high, painted from the world's
// terrain ("maps/world.terrain") so that the tiles and the hexes line up: hex (x, y) of a campaign
// whose window starts at (x0, y0) covers the picture's cell of 76 x 66 pixels at
// (x0 + 76x + 38(y & 1), y0 + 66y), and its terrain is the picture's at the cell's centre.
//
// The source "maps/background.tiles" gives the painting, one record a line ("#" starts a comment):
//   heights H ...            the display heights whose windows are painted
//   terrain T R G B          the colour of terrain T (0 to 5, every one given)
//   closed R G B             the colour of a campaign's closed hexes
// Each terrain is painted in its colour with a grain of its own (ridges, terrain 5, hatched), a
// darker line where two terrains meet and each campaign's closed hexes as dark hatched cells.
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
#include <vector>

namespace Content {

struct BackgroundPainting {
    static constexpr const char* kSource = "maps/background.tiles";
    std::vector<int> heights;
    std::array<std::array<uint8_t, 3>, 6> terrain{};
    std::array<uint8_t, 3> closed{};

    bool parse(const std::string& path, const std::string& text, Report& report);
};

// A hex a campaign closes, in picture pixels: its cell's top-left corner.
struct ClosedCell {
    int x = 0;
    int y = 0;
};

// The closed hexes painted: those of campaigns whose cells no campaign with another window covers
// (campaigns sharing a window share their land; a mark in another window would not match its hexes).
std::vector<ClosedCell> shownClosedCells(const std::vector<CompiledCampaign>& campaigns);

// The tile numbers a campaign's window touches at the given display heights; false (reported
// under `path`) when the window runs past the picture's seventh tile column.
bool backgroundTilesOf(const std::string& path, int campaignType, int columns, int rows,
                       const std::vector<int>& heights, std::set<int>& tiles, Report& report);

// Tile n of the world picture.
RgbaImage paintBackgroundTile(int number, const WorldTerrain& world, const BackgroundPainting& painting,
                              const std::vector<ClosedCell>& closed);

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
