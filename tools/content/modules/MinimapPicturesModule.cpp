// Painting the minimap pictures from the world's terrain.
#include "tools/content/modules/MinimapPicturesModule.h"

#include "game/data/AtlasNames.h"
#include "game/data/CampaignTypes.h"
#include "game/data/MinimapPictures.h"
#include "tools/content/modules/AtlasModule.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace Content {

namespace {

// Terrains are 0 to 5; the count itself, 6, doubles as the marker for frame texels in
// paintMinimapPicture.
constexpr int kMinimapTerrains = 6;
// Design units to reference pixels (480 x 320 units span 1024 x 600 pixels).
constexpr double kDesignX = 1024.0 / 480.0;
constexpr double kDesignY = 600.0 / 320.0;
// Must stay apart from the terrain numbers and the frame marker, which share the same byte.
constexpr uint8_t kClosedCell = 0xFE;

// Reads into an int because extracting into a uint8_t would take a single character instead of a
// number. On failure the colour may be partly overwritten.
bool readCellColour(std::istringstream& in, std::array<uint8_t, 3>& colour)
{
    for (uint8_t& c : colour) {
        int v = -1;
        if (!(in >> v) || v < 0 || v > 255)
            return false;
        c = uint8_t(v);
    }
    return true;
}

// Without the clamp a shaded channel would wrap: 250 + 24 = 274 would turn into 18, not 255.
uint8_t cellShade(int value) { return uint8_t(std::clamp(value, 0, 255)); }

}  // namespace

// Carries on after a bad record so that one run reports every problem. A repeated record replaces
// the earlier colour.
bool MinimapPainting::parse(const std::string& path, const std::string& text, Report& report)
{
    std::array<bool, kMinimapTerrains> given{};
    bool closedGiven = false, frameGiven = false, ok = true;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream in(line.substr(0, line.find('#')));
        std::string word, rest;
        if (!(in >> word))
            continue;
        const std::string where = path + ":" + std::to_string(number);
        if (word == "terrain") {
            int t = -1;
            std::array<uint8_t, 3> colour{};
            // The last test must fail to read: a further word after the colour makes the record an
            // error.
            if (!(in >> t) || t < 0 || t >= kMinimapTerrains || !readCellColour(in, colour) || (in >> rest)) {
                report.error(where, "terrain takes a terrain 0 to 5 and a colour R G B (0 to 255 each)");
                ok = false;
                continue;
            }
            terrain[size_t(t)] = colour;
            given[size_t(t)] = true;
        } else if (word == "closed" || word == "frame") {
            std::array<uint8_t, 3>& colour = word == "closed" ? closed : frame;
            if (!readCellColour(in, colour) || (in >> rest)) {
                report.error(where, word + " takes a colour R G B (0 to 255 each)");
                ok = false;
                continue;
            }
            (word == "closed" ? closedGiven : frameGiven) = true;
        } else {
            report.error(where, "unknown record \"" + word + "\"");
            ok = false;
        }
    }
    for (int t = 0; t < kMinimapTerrains; ++t)
        if (!given[size_t(t)]) {
            report.error(path, "gives no colour for terrain " + std::to_string(t));
            ok = false;
        }
    if (!closedGiven || !frameGiven) {
        report.error(path, "gives no colour for closed hexes or for the frame");
        ok = false;
    }
    return ok;
}

// Works in two passes, because the darker lines need the neighbours' kinds: the first decides what
// each texel shows, the second colours it. An empty size or map yields an image of width 0, which
// the caller tests for.
RgbaImage paintMinimapPicture(const CompiledCampaign& campaign, const MinimapPainting& painting)
{
    const GameData::DesignSize size =
        GameData::minimapPictureSize(GameData::minimapPictureAtlas(campaign.campaignType));
    const int w = size.width, h = size.height;
    const int columns = campaign.map.width(), rows = campaign.map.height();
    RgbaImage image;
    if (w <= 0 || h <= 0 || columns <= 0 || rows <= 0)
        return image;
    // The margin in texels (a texel is a design unit), and the inner area it leaves.
    const double bx = GameData::kMinimapBorderPixels / kDesignX, by = GameData::kMinimapBorderPixels / kDesignY;
    const double innerW = w - 2 * bx, innerH = h - 2 * by;
    // What each texel shows: a terrain, a closed hex, or the frame (kMinimapTerrains).
    std::vector<uint8_t> cell(size_t(w) * size_t(h), uint8_t(kMinimapTerrains));
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            // Texels are sampled at their centres. With a margin of 4 screen pixels bx is 4 /
            // 2.133 = 1.875, so px 1 (centre 1.5) stays frame and px 2 (centre 2.5) lies inside.
            const double fx = (px + 0.5 - bx) / innerW, fy = (py + 0.5 - by) / innerH;
            if (fx < 0 || fx >= 1 || fy < 0 || fy >= 1)
                continue;
            // Both fractions are in [0, 1), so truncation rounds down and c and r stay inside the
            // map: 0.26 of 40 columns is 10.4, column 10.
            const double cu = fx * columns, rv = fy * rows;
            const int c = int(cu), r = int(rv);
            uint8_t& out = cell[size_t(py) * size_t(w) + size_t(px)];
            // Odd rows are one hex shorter. With 40 columns, column 39 of an odd row fails the
            // first test, so no hex is looked up there. A closed hex that is also an opening is
            // painted as terrain.
            if (c + (r & 1) < columns && campaign.map.hex(c, r).closed && !campaign.map.hex(c, r).opening) {
                out = kClosedCell;
                continue;
            }
            // On an odd row of 40 columns the index is capped at 38, the last hex. Terrain numbers
            // above 5 are drawn as 5, which keeps them off the frame marker and within the
            // painting's colours.
            out = uint8_t(std::min<int>(campaign.map.hex(std::min(c, columns - 1 - (r & 1)), r).terrain, kMinimapTerrains - 1));
        }
    image.width = w;
    image.height = h;
    image.pixels.resize(size_t(w) * size_t(h) * 4);
    // Coordinates beyond the picture repeat its border texel, so the outer edge never counts as a
    // change of terrain.
    auto at = [&](int x, int y) {
        return cell[size_t(std::clamp(y, 0, h - 1)) * size_t(w) + size_t(std::clamp(x, 0, w - 1))];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t t = at(x, y);
            std::array<uint8_t, 3> c{};
            int d = 0;
            if (t == kMinimapTerrains) {
                c = painting.frame;
            } else if (t == kClosedCell) {
                c = painting.closed;
                // x + y is constant along a diagonal, which makes stripes two texels wide: sums 0
                // and 1 are lightened, 2 and 3 are not.
                d = ((x + y) / 2) % 2 == 0 ? 24 : 0;
            } else {
                c = painting.terrain[t];
                // Each side darkens its own texels, so a line between two terrains is two texels
                // wide. Terrain next to a lake or the frame is darkened too, but those keep their
                // own colour.
                if (at(x - 1, y) != t || at(x + 1, y) != t || at(x, y - 1) != t || at(x, y + 1) != t)
                    d = -36;
            }
            uint8_t* p = &image.pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = cellShade(c[0] + d), p[1] = cellShade(c[1] + d), p[2] = cellShade(c[2] + d), p[3] = 255;
        }
    return image;
}

bool MinimapPicturesModule::compile(const ContentFile& source, std::vector<ContentFile>& out, Report& report) const
{
    return compileWithSources(source, {source}, out, report);
}

// All campaigns are compiled and chosen before anything is painted. A failure while painting can
// leave the pictures of earlier atlases in out.
bool MinimapPicturesModule::compileWithSources(const ContentFile& source, const std::vector<ContentFile>& sources,
                                               std::vector<ContentFile>& out, Report& report) const
{
    MinimapPainting painting;
    if (!painting.parse(source.path, std::string(source.bytes.begin(), source.bytes.end()), report))
        return false;
    WorldTerrain world;
    if (!worldOf(sources, world, report, source.path))
        return false;
    std::vector<std::pair<std::string, CompiledCampaign>> campaigns;
    const bool ok = compileEveryCampaign(sources, source.path, "picture", campaigns, report);
    // The lowest campaign type of each picture.
    std::map<uint8_t, CompiledCampaign> byAtlas;
    for (auto& entry : campaigns) {
        CompiledCampaign& campaign = entry.second;
        // Read before the campaign is moved from. Types with atlas 0 are passed over.
        const uint8_t atlas = GameData::minimapPictureAtlas(campaign.campaignType);
        if (atlas == 0)
            continue;
        auto known = byAtlas.find(atlas);
        // The result does not depend on the campaigns' order: if types 3 and 7 share an atlas, 3
        // is kept whichever comes first.
        if (known == byAtlas.end() || campaign.campaignType < known->second.campaignType)
            byAtlas[atlas] = std::move(campaign);
    }
    if (!ok)
        return false;
    for (const auto& [atlas, campaign] : byAtlas) {
        RgbaImage picture = paintMinimapPicture(campaign, painting);
        const std::string atl = GameData::atlasFile(atlas);
        // The length test keeps the removal of the four-character suffix below from underflowing.
        if (picture.width == 0 || atl.size() < 4) {
            report.error(source.path, campaign.name + " has no picture to paint");
            return false;
        }
        RgbaImage page;
        std::vector<Kestra::FrameRect> rects;
        std::vector<Kestra::FrameSize> sizes;
        if (!packAtlas({AtlasFrame{0, std::move(picture)}}, page, rects, sizes)) {
            report.error(source.path, "the picture of " + campaign.name + " cannot be packed");
            return false;
        }
        Kestra::Atlas::Contents contents;
        // "atlas/X.atl" names "atlas/X.tex", and the page is stored under this same string, so the
        // reference and the file agree.
        contents.textureName = atl.substr(0, atl.size() - 4) + ".tex";
        contents.frames = rects;
        contents.sizes = sizes;
        out.push_back({atl, writeAtlas(contents)});
        out.push_back({contents.textureName, writePng(page)});
    }
    return true;
}

}  // namespace Content
