// The minimap pictures "atlas/<Name>.atl" and "atlas/<Name>.tex" (ids 45 to 60) of every shipped
// campaign type, painted from each campaign's hexes as the minimap maps them: inside a margin of 4
// screen pixels, hex column c of a map w columns wide lies at c / w of the inner width, row r of h
// rows at r / h of the inner height, and the area from there to the next column and row shows the
// terrain of hex (c, r) (on an odd row the last column shows the hex before it). Closed hexes are
// lakes (hatched), a darker line runs where terrains meet and the margin is a frame. Frame 0 is
// the picture, one texel a design unit of the size the minimap draws it at. A picture several
// types share is painted from the lowest of them with a map; ids no shipped campaign shows keep
// their atlas descriptions.
//
// The source "maps/minimap.pictures" gives the colours, one record a line ("#" starts a comment):
//   terrain T R G B     the colour of terrain T (0 to 5, every one given)
//   closed R G B        a campaign's closed hexes, its lakes
//   frame R G B         the margin
#pragma once
#include "tools/content/ContentModule.h"
#include "tools/content/Png.h"
#include "tools/content/modules/CampaignMapModule.h"
#include "tools/content/modules/WorldTerrain.h"

#include <array>

namespace Content {

struct MinimapPainting {
    static constexpr const char* kSource = "maps/minimap.pictures";
    std::array<std::array<uint8_t, 3>, 6> terrain{};
    std::array<uint8_t, 3> closed{};
    std::array<uint8_t, 3> frame{};

    bool parse(const std::string& path, const std::string& text, Report& report);
};

// The picture of one campaign, its size that of its atlas's frame in design units.
RgbaImage paintMinimapPicture(const CompiledCampaign& campaign, const MinimapPainting& painting);

class MinimapPicturesModule : public ContentModule {
public:
    std::string_view name() const override { return "minimap pictures"; }
    bool handles(std::string_view path) const override { return path == MinimapPainting::kSource; }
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
