// Painting the campaign background tiles from the world's terrain.
#include "tools/content/modules/BackgroundTilesModule.h"

#include "game/data/BackgroundTiles.h"
#include "game/data/CampaignTypes.h"
#include "tools/content/modules/CampaignMapModule.h"

#include <algorithm>
#include <sstream>

namespace Content {

namespace {

constexpr int kTerrains = 6;
constexpr int kRidge = 5;

bool readByte(std::istringstream& in, uint8_t& value)
{
    int v = -1;
    if (!(in >> v) || v < 0 || v > 255)
        return false;
    value = uint8_t(v);
    return true;
}

bool readColour(std::istringstream& in, std::array<uint8_t, 3>& colour)
{
    return readByte(in, colour[0]) && readByte(in, colour[1]) && readByte(in, colour[2]);
}

// A small fixed grain per pixel, -5 to 5.
int grain(int x, int y)
{
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return int(h % 11) - 5;
}

uint8_t shade(int value) { return uint8_t(std::clamp(value, 0, 255)); }

}  // namespace

bool BackgroundPainting::parse(const std::string& path, const std::string& text, Report& report)
{
    std::array<bool, kTerrains> given{};
    bool closedGiven = false;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool ok = true;
    while (std::getline(lines, line)) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        const std::string where = path + ":" + std::to_string(number);
        std::string rest;
        if (word == "heights") {
            int h = 0;
            while (in >> h) {
                if (h < 1 || h > 4096) {
                    report.error(where, "a display height lies between 1 and 4096");
                    ok = false;
                }
                heights.push_back(h);
            }
            if (!in.eof() || heights.empty()) {
                report.error(where, "heights takes one display height or more");
                ok = false;
            }
        } else if (word == "terrain") {
            int t = -1;
            std::array<uint8_t, 3> colour{};
            if (!(in >> t) || t < 0 || t >= kTerrains || !readColour(in, colour) || (in >> rest)) {
                report.error(where, "terrain takes a terrain 0 to 5 and a colour R G B (0 to 255 each)");
                ok = false;
                continue;
            }
            terrain[size_t(t)] = colour;
            given[size_t(t)] = true;
        } else if (word == "closed") {
            if (!readColour(in, closed) || (in >> rest)) {
                report.error(where, "closed takes a colour R G B (0 to 255 each)");
                ok = false;
                continue;
            }
            closedGiven = true;
        } else {
            report.error(where, "unknown record \"" + word + "\"");
            ok = false;
        }
    }
    for (int t = 0; t < kTerrains; ++t)
        if (!given[size_t(t)]) {
            report.error(path, "gives no colour for terrain " + std::to_string(t));
            ok = false;
        }
    if (!closedGiven) {
        report.error(path, "gives no colour for closed hexes");
        ok = false;
    }
    if (heights.empty()) {
        report.error(path, "names no display height");
        ok = false;
    }
    return ok;
}

bool backgroundTilesOf(const std::string& path, int campaignType, int columns, int rows,
                       const std::vector<int>& heights, std::set<int>& tiles, Report& report)
{
    for (int height : heights) {
        const GameData::BackgroundGrid grid = GameData::backgroundGrid(campaignType, columns, rows, 1024, height);
        if (grid.lastPictureColumn() >= GameData::kBackgroundPictureColumns) {
            report.error(path, "its background window reaches tile column " + std::to_string(grid.lastPictureColumn()) +
                                   " of the world picture, which has only " +
                                   std::to_string(GameData::kBackgroundPictureColumns) +
                                   " (the tile numbers would wrap into the next row)");
            return false;
        }
        for (int i = 0; i < grid.columns; ++i)
            for (int j = 0; j < grid.rows; ++j)
                tiles.insert(GameData::backgroundTileNumber(grid.firstColumn + i, grid.firstRow + j));
    }
    return true;
}

RgbaImage paintBackgroundTile(int number, const WorldTerrain& world, const BackgroundPainting& painting,
                              const std::vector<ClosedCell>& closed)
{
    const int size = GameData::kBackgroundTileSize;
    const int x0 = ((number - 1) % GameData::kBackgroundPictureColumns) * size;
    const int y0 = ((number - 1) / GameData::kBackgroundPictureColumns) * size;
    // One pixel of margin all round, to find the edges between terrains.
    const std::vector<uint8_t> terrain = world.region(x0 - 1, y0 - 1, size + 2, size + 2);
    auto at = [&](int x, int y) { return terrain[size_t(y + 1) * size_t(size + 2) + size_t(x + 1)]; };

    RgbaImage image;
    image.width = image.height = size;
    image.pixels.resize(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int t = std::min<int>(at(x, y), kTerrains - 1);
            const auto& c = painting.terrain[size_t(t)];
            int d = grain(x0 + x, y0 + y);
            if (t == kRidge && ((x0 + x + y0 + y) / 6) % 2 == 0)
                d -= 12;
            if (at(x - 1, y) != t || at(x + 1, y) != t || at(x, y - 1) != t || at(x, y + 1) != t)
                d -= 40;
            uint8_t* p = &image.pixels[(size_t(y) * size + size_t(x)) * 4];
            p[0] = shade(c[0] + d), p[1] = shade(c[1] + d), p[2] = shade(c[2] + d), p[3] = 255;
        }
    // A closed hex: its cell's inscribed ellipse, hatched, inside a 4-pixel margin.
    const int cw = WorldTerrain::kCellWidth, ch = WorldTerrain::kCellHeight;
    for (const ClosedCell& cell : closed) {
        const float cx = float(cell.x) + cw / 2.0f, cy = float(cell.y) + ch / 2.0f;
        const float rx = cw / 2.0f - 4.0f, ry = ch / 2.0f - 4.0f;
        for (int py = std::max(cell.y, y0); py < std::min(cell.y + ch, y0 + size); ++py)
            for (int px = std::max(cell.x, x0); px < std::min(cell.x + cw, x0 + size); ++px) {
                const float u = (float(px) + 0.5f - cx) / rx, v = (float(py) + 0.5f - cy) / ry;
                if (u * u + v * v > 1.0f)
                    continue;
                const int d = ((px + py) / 4) % 2 == 0 ? 30 : 0;
                uint8_t* p = &image.pixels[(size_t(py - y0) * size + size_t(px - x0)) * 4];
                p[0] = shade(painting.closed[0] + d), p[1] = shade(painting.closed[1] + d);
                p[2] = shade(painting.closed[2] + d);
            }
    }
    return image;
}

std::vector<ClosedCell> shownClosedCells(const std::vector<CompiledCampaign>& campaigns)
{
    const int cw = WorldTerrain::kCellWidth, ch = WorldTerrain::kCellHeight;
    std::vector<ClosedCell> cells;
    for (const CompiledCampaign& campaign : campaigns) {
        const GameData::PictureOrigin origin = GameData::pictureOrigin(campaign.campaignType);
        for (int y = 0; y < campaign.map.height(); ++y)
            for (int x = 0; x < campaign.map.width(); ++x) {
                const MapHexRecord& hex = campaign.map.hex(x, y);
                if (!hex.closed || hex.opening)
                    continue;
                const ClosedCell cell{origin.x + x * cw + (y & 1) * (cw / 2), origin.y + y * ch};
                bool shared = false;
                for (const CompiledCampaign& other : campaigns) {
                    const GameData::PictureOrigin o = GameData::pictureOrigin(other.campaignType);
                    if (o.x == origin.x && o.y == origin.y)
                        continue;
                    const int right = o.x + other.map.width() * cw + cw / 2, bottom = o.y + other.map.height() * ch;
                    shared = shared || (cell.x < right && cell.x + cw > o.x && cell.y < bottom && cell.y + ch > o.y);
                }
                if (!shared)
                    cells.push_back(cell);
            }
    }
    return cells;
}

bool BackgroundTilesModule::compile(const ContentFile& source, std::vector<ContentFile>& out, Report& report) const
{
    return compileWithSources(source, {source}, out, report);
}

bool BackgroundTilesModule::compileWithSources(const ContentFile& source, const std::vector<ContentFile>& sources,
                                               std::vector<ContentFile>& out, Report& report) const
{
    BackgroundPainting painting;
    if (!painting.parse(source.path, std::string(source.bytes.begin(), source.bytes.end()), report))
        return false;
    WorldTerrain world;
    if (!worldOf(sources, world, report, source.path))
        return false;
    std::vector<std::pair<std::string, CompiledCampaign>> compiled;
    bool ok = compileEveryCampaign(sources, source.path, "window", compiled, report);
    std::set<int> tiles;
    std::vector<CompiledCampaign> campaigns;
    for (auto& [path, campaign] : compiled) {
        if (!backgroundTilesOf(path, campaign.campaignType, campaign.map.width(), campaign.map.height(),
                               painting.heights, tiles, report)) {
            ok = false;
            continue;
        }
        campaigns.push_back(std::move(campaign));
    }
    if (!ok)
        return false;
    const std::vector<ClosedCell> closed = shownClosedCells(campaigns);
    for (int number : tiles)
        out.push_back({GameData::backgroundTilePath(number), writePng(paintBackgroundTile(number, world, painting, closed))});
    return true;
}

}  // namespace Content
