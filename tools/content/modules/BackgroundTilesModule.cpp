// Painting the campaign background tiles from the world's terrain.
#include "tools/content/modules/BackgroundTilesModule.h"

#include "game/data/BackgroundTiles.h"
#include "game/data/CampaignTypes.h"
#include "tools/content/modules/CampaignMapModule.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <sstream>
#include <thread>

namespace Content {

namespace {

// Terrain codes run from 0 to 5, and a painting file must give a colour for each. Higher codes in
// the world are capped to 5 when a tile is painted.
constexpr int kTileTerrains = 6;
// The terrain code that paint() sends to paintHeights; no other kind gets ridge bits.
constexpr int kRidge = 5;

// Reads through an int because extracting into a uint8_t would take a single character, so "238"
// would give the code of '2'. On failure value keeps its old content.
bool readByte(std::istringstream& in, uint8_t& value)
{
    int v = -1;
    if (!(in >> v) || v < 0 || v > 255)
        return false;
    value = uint8_t(v);
    return true;
}

// Stops at the first bad channel, so a failed read can leave colour partly overwritten.
bool readColour(std::istringstream& in, std::array<uint8_t, 3>& colour)
{
    return readByte(in, colour[0]) && readByte(in, colour[1]) && readByte(in, colour[2]);
}

// One past the last terrain, so it is also the index of the seventh entry of Palette::kinds.
constexpr int kLake = 6;  // a closed hex, painted as water

uint8_t shade(int value) { return uint8_t(std::clamp(value, 0, 255)); }

// Each shift folds high bits into low ones and each multiplication spreads them upwards again, so
// separate bit ranges of one result can serve as separate random numbers. The arithmetic is
// unsigned, so overflow simply wraps.
uint32_t scramble(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// Depends on nothing but its arguments. Since callers pass world coordinates, two tiles painted on
// different threads get the same pattern along their common border.
uint32_t hashOf(int x, int y, uint32_t seed) { return scramble(uint32_t(x) * 0x9E3779B1u ^ scramble(uint32_t(y) ^ seed)); }

// Uses the low 24 bits, which a float holds exactly, so the result reaches 0 but never 1.
float unitOf(uint32_t h) { return float(h & 0xFFFFFFu) / float(0x1000000); }

// Smooth value noise from 0 to 1 with features about `scale` pixels across.
float noise(double x, double y, double scale, uint32_t seed)
{
    x /= scale, y /= scale;
    // floor rather than a plain cast keeps the cells equally wide across zero, where a cast would
    // round both -0.5 and 0.5 to cell 0.
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const float tx = float(x - fx), ty = float(y - fy);
    // The smoothstep weights have zero slope at both ends of a cell, which hides the creases that
    // linear blending would leave on the lattice.
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const float a = unitOf(hashOf(ix, iy, seed)), b = unitOf(hashOf(ix + 1, iy, seed));
    const float c = unitOf(hashOf(ix, iy + 1, seed)), d = unitOf(hashOf(ix + 1, iy + 1, seed));
    // Bilinear blending, multiplied out: sx = 1, sy = 0 leaves b, and sx = sy = 1 leaves d.
    return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}

// Channels use the 0 to 255 scale but are not limited to it: lighting may push them higher, and
// shade() clamps them when the pixel is written.
struct Colour {
    float r = 0, g = 0, b = 0;
};

Colour operator*(Colour c, float k) { return {c.r * k, c.g * k, c.b * k}; }
Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Colour mixed(Colour a, Colour b, float t) { return a * (1 - t) + b * t; }
Colour colourOf(const std::array<uint8_t, 3>& c) { return {float(c[0]), float(c[1]), float(c[2])}; }

// Goes from 0 at edge0 to 1 at edge1 and stays flat outside. The edges must differ, as their
// distance is the divisor. With edges -9 and 9, x = 0 gives 0.5 and x = 4.5 gives 0.84.
float smooth(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A world hex as the painter sees it: its kind (a terrain, or kLake), its centre and its own
// random numbers; `ridges` has bit k set when neighbour k (WorldTerrain::neighbours' order) is
// heights too.
struct HexView {
    int kind = 0;
    double cx = 0, cy = 0;
    // Derived from the hex's column and row alone, so a hex that spans several tiles has the same
    // shapes in each.
    uint32_t seed = 0;
    uint8_t ridges = 0;
};

// The directions of the six neighbours, as WorldTerrain::neighbours orders them (unit vectors).
constexpr double kSlant = 0.49867;  // 38 / 76.2
constexpr double kRise = 0.86617;   // 66 / 76.2
// Entry k belongs to bit k of HexView::ridges, so this order must change together with the
// neighbours' order. y grows downwards: entry 2 points up and to the right.
const double kDirections[6][2] = {{1, 0}, {-1, 0}, {kSlant, -kRise}, {-kSlant, -kRise}, {kSlant, kRise}, {-kSlant, kRise}};

// A little light from the upper left on a shape's slope (u, v both -1 to 1 across it).
float lit(float u, float v) { return -0.55f * u - 0.85f * v; }

// Woods: round crowns, lit from the upper left, over a dark floor.
Colour paintWoods(const HexView& h, Colour base, double x, double y)
{
    // Crown centres relative to the hex centre, before each is moved by up to 3 pixels either way.
    static const int slots[8][2] = {{0, -21}, {-19, -12}, {19, -12}, {-24, 5}, {0, -1}, {24, 5}, {-12, 20}, {12, 20}};
    const double dx = x - h.cx, dy = y - h.cy;
    Colour floor = base * (0.55f + 0.12f * noise(x, y, 6, 11));
    bool shadow = false;
    // Runs from the last slot to the first and returns at the first crown that holds the pixel, so
    // later slots cover earlier ones.
    for (int k = 7; k >= 0; --k) {
        const uint32_t r = hashOf(int(h.seed), k, 0x7eee5);
        const double tx = slots[k][0] + (unitOf(r) - 0.5) * 6, ty = slots[k][1] + (unitOf(r >> 8) - 0.5) * 6;
        const double radius = 8.5 + unitOf(r >> 16) * 1.8;
        const double ux = (dx - tx) / radius, uy = (dy - ty) / radius, d2 = ux * ux + uy * uy;
        if (d2 <= 1.0) {
            float l = 0.86f + 0.3f * lit(float(ux), float(uy)) + 0.16f * (noise(x, y, 2.5, 12) - 0.5f);
            // Darkens the outer ring, from about 0.89 of the radius, so that touching crowns stay
            // distinct.
            if (d2 > 0.8)
                l *= 0.72f;
            return base * l;
        }
        // The crown's disc moved 3 right and 4 down, away from the light. The result is used only
        // when no crown covers the pixel, so shadows fall on the floor and not on other crowns.
        const double sx = (dx - tx - 3) / radius, sy = (dy - ty - 4) / radius;
        shadow = shadow || sx * sx + sy * sy <= 1.0;
    }
    return shadow ? floor * 0.7f : floor;
}

// Hills: three rounded humps standing on the ground, lit from the left.
Colour paintHills(const HexView& h, Colour base, double x, double y)
{
    // The middle of each hump's foot, its half width and its height; the front one last.
    static const int humps[3][4] = {{-13, 0, 19, 17}, {13, 6, 19, 17}, {-1, 25, 22, 19}};
    const double dx = x - h.cx, dy = y - h.cy;
    // The front hump is tried first and the first hit returns, so it hides the ones behind it.
    for (int k = 2; k >= 0; --k) {
        const uint32_t r = hashOf(int(h.seed), k, 0x4111);
        const double mx = humps[k][0] + (unitOf(r) - 0.5) * 5, my = humps[k][1] + (unitOf(r >> 8) - 0.5) * 3;
        const double u = (dx - mx) / humps[k][2], v = (dy - my) / humps[k][3];
        // v is 0 at the foot and -1 at the top, which keeps only the upper half of the ellipse.
        // The front hump, with its foot at 25 and height 19, tops out 6 pixels below the hex
        // centre before its random shift.
        if (v > 0 || u * u + v * v > 1.0)
            continue;
        float l = 1.04f - 0.26f * float(u) + 0.1f * float(v) + 0.08f * (noise(x, y, 4, 13) - 0.5f);
        // A dark outline along the foot and the curved rim separates overlapping humps.
        if (v > -0.1 || u * u + v * v > 0.9)
            l *= 0.74f;
        return base * l;
    }
    return base * (0.86f + 0.12f * noise(x, y, 9, 14));
}

// Heights: a snow-capped peak between two lower ones, and a ridge towards every neighbour that is
// heights too.
Colour paintHeights(const HexView& h, Colour base, double x, double y)
{
    const double dx = x - h.cx, dy = y - h.cy;
    const Colour snowLit{238, 240, 246}, snowShade{182, 192, 210};
    // apex x, apex y, base y, half width at the base; the front one last.
    static const int peaks[3][4] = {{-19, -14, 23, 16}, {19, -10, 23, 16}, {0, -35, 20, 33}};
    for (int k = 2; k >= 0; --k) {
        // Only the front peak moves sideways, by up to 3 pixels; the two behind it stay fixed.
        const double ax = peaks[k][0] + (k == 2 ? (unitOf(h.seed) - 0.5) * 6 : 0), ay = peaks[k][1];
        // t runs from 0 at the apex to 1 at the base. For the front peak, dy = -7.5 gives (-7.5 +
        // 35) / 55 = 0.5, hence a half width of 16.5 before the noise roughens it by up to a
        // pixel.
        const double t = (dy - ay) / (peaks[k][2] - ay);
        if (t < 0 || t > 1)
            continue;
        const double half = t * peaks[k][3] + (noise(x, y, 3, 15) - 0.5) * 2.0;
        const double across = dx - ax;
        if (std::abs(across) > half)
            continue;
        // The crest runs from the apex down to the right: the face towards the light is the larger.
        const bool lit = across < t * 0.45 * peaks[k][3] + (noise(x, y, 5, 16) - 0.5) * 3.0 * t;
        // The snow line wavers between 0.22 and 0.32 of the way down, roughly the top 15 of the
        // front peak's 55 pixels.
        if (t < 0.27 + 0.1 * (noise(x, y, 4, 17) - 0.5))
            return lit ? snowLit : snowShade;
        // Doubling x and shrinking y stretches the noise into streaks that run down the slope.
        Colour c = base * (lit ? 1.06f : 0.7f) * (0.93f + 0.14f * noise(x * 2.0, y * 0.6, 4, 18));
        if (std::abs(across) > half - 1.2)
            c = c * 0.75f;
        return c;
    }
    // Reached only where no peak covers the pixel. Each hex draws its ridge from its centre
    // outwards; the neighbour has the opposite bit set and draws the other half, so the two meet
    // at the shared edge.
    for (int k = 0; k < 6; ++k) {
        if (!(h.ridges & (1 << k)))
            continue;
        const double ux = kDirections[k][0], uy = kDirections[k][1];
        // The pixel's offset split into a part along the ridge and a part square to it. For the
        // ridge to the right (ux = 1, uy = 0) side equals dy, and the lit side is the one with dy
        // below 0, above the crest.
        const double along = dx * ux + dy * uy, side = -dx * uy + dy * ux;
        if (along < 0 || along > 40)
            continue;
        const double width = 8 + 2 * noise(x, y, 7, 19);
        if (std::abs(side) > width)
            continue;
        // The side that faces the upper left is lit.
        const bool litSide = side * (uy - ux) > 0;
        return base * (std::abs(side) < 1.0 ? 1.2f : litSide ? 1.04f : 0.72f) *
               (0.93f + 0.14f * noise(x * 2.0, y * 0.6, 4, 18));
    }
    return base * (0.9f + 0.14f * noise(x, y, 6, 20));
}

// Marsh: wet ground with pools and tufts of reeds.
Colour paintMarsh(Colour base, Colour water, double x, double y)
{
    // Dividing by the summed weights, 1 + 0.6, keeps n between 0 and 1. The same n sets both the
    // pools and, just below their threshold, the dark bank around them.
    const float n = (noise(x, y, 11, 21) + 0.6f * noise(x, y, 4, 22)) / 1.6f;
    if (n > 0.6f)
        return water * (0.92f + 0.16f * noise(x, y, 3, 23));
    Colour ground = base * (0.9f + 0.16f * noise(x, y, 8, 24));
    if (n > 0.56f)
        return ground * 0.75f;
    // Cells of 6 by 8 world pixels, about half of them with one tuft, placed by the cell's own
    // hash.
    const int cx = int(std::floor(x / 6)), cy = int(std::floor(y / 8));
    const uint32_t r = hashOf(cx, cy, 0x5eed);
    if (unitOf(r) < 0.5f) {
        const int rx = cx * 6 + int(r >> 24) % 5, ry = cy * 8 + 1 + int(r >> 16) % 2;
        const int px = int(std::floor(x)), py = int(std::floor(y));
        // Two blades that start at the same row: the one at rx is 5 pixels long and the one at rx
        // + 2 is 3 long.
        if ((px == rx || px == rx + 2) && py >= ry && py < ry + 5 - (px - rx))
            return Colour{48, 72, 36};
    }
    return ground;
}

// Open plain: dry ground with faint drifts, stones and a few tufts.
Colour paintPlain(Colour base, double x, double y)
{
    float k = 0.93f + 0.1f * noise(x, y, 40, 31) + 0.05f * noise(x, y, 10, 32);
    // Slanting waves whose phase is bent by noise, so the drifts do not look like regular stripes.
    k += 0.03f * std::sin(float(x * 0.16 + y * 0.34) + 6.0f * noise(x, y, 30, 33));
    const int px = int(std::floor(x)), py = int(std::floor(y));
    // About one pixel in a hundred becomes a dark stone.
    if (unitOf(hashOf(px, py, 0x570e)) < 0.01f)
        k *= 0.78f;
    const int cx = int(std::floor(x / 11)), cy = int(std::floor(y / 11));
    const uint32_t r = hashOf(cx, cy, 0x706f);
    if (unitOf(r) < 0.22f) {
        // The offsets run from 2 to 8 and a tuft reaches 2 pixels to each side, so it always fits
        // in its 11-pixel cell. A pixel therefore needs to look only at its own cell.
        const int rx = cx * 11 + 2 + int(r >> 24) % 7, ry = cy * 11 + 2 + int(r >> 16) % 7;
        // Three pixels in the lower row and one at each end a row higher, a shallow V.
        if ((py == ry && std::abs(px - rx) <= 1) || (py == ry - 1 && std::abs(px - rx) == 2))
            return Colour{150, 146, 82};
    }
    return base * k;
}

// Grassland: mottled green with short blades.
Colour paintGrass(Colour base, double x, double y)
{
    const float k = 0.9f + 0.14f * noise(x, y, 24, 41) + 0.06f * noise(x, y, 7, 42);
    const int px = int(std::floor(x)), py = int(std::floor(y));
    const int cx = int(std::floor(x / 5)), cy = int(std::floor(y / 5));
    const uint32_t r = hashOf(cx, cy, 0x6a55);
    // A blade starts at most 2 rows down and is 3 long, so it stays in its 5-pixel cell. Its top
    // pixel is light and the rest dark.
    const int rx = cx * 5 + int(r >> 24) % 4, ry = cy * 5 + int(r >> 16) % 3;
    if (unitOf(r) < 0.6f && px == rx && py >= ry && py < ry + 3)
        return base * (k * (py == ry ? 1.18f : 0.74f));
    return base * k;
}

// A lake: deep water, darker away from the shore, with light ripples.
Colour paintLake(const HexView& h, Colour base, double x, double y)
{
    // Measured from this hex's own centre, so each closed hex is darkest in its middle, even
    // inside a larger lake.
    const double d = std::hypot(x - h.cx, y - h.cy) / 40.0;
    float k = 0.8f + 0.25f * float(std::min(d, 1.0)) + 0.1f * noise(x, y, 14, 51);
    const int px = int(std::floor(x)), py = int(std::floor(y));
    const int cx = int(std::floor(x / 12)), cy = int(std::floor(y / 7));
    const uint32_t r = hashOf(cx, cy, 0x1a4e);
    const int rx = cx * 12 + int(r >> 24) % 6, ry = cy * 7 + int(r >> 16) % 5;
    if (unitOf(r) < 0.35f && py == ry && px >= rx && px < rx + 5)
        k *= 1.3f;
    return base * k;
}

struct Palette {
    std::array<Colour, 7> kinds;  // terrains 0 to 5, then lakes
    Colour marshWater;
};

Colour paint(const HexView& h, const Palette& palette, double x, double y)
{
    // The kind is used as an index without a check, so it must lie between 0 and kLake.
    const Colour base = palette.kinds[size_t(h.kind)];
    switch (h.kind) {
    case 0:
        return paintPlain(base, x, y);
    case 1:
        return paintGrass(base, x, y);
    case 2:
        return paintWoods(h, base, x, y);
    case 3:
        return paintHills(h, base, x, y);
    case 4:
        return paintMarsh(base, palette.marshWater, x, y);
    case 5:
        return paintHeights(h, base, x, y);
    default:
        return paintLake(h, base, x, y);
    }
}

}  // namespace

// Reports every fault it finds instead of stopping at the first. Heights are appended to the list,
// so start from a fresh object; a repeated terrain or closed record replaces the earlier colour.
bool BackgroundPainting::parse(const std::string& path, const std::string& text, Report& report)
{
    std::array<bool, kTileTerrains> given{};
    bool closedGiven = false;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool ok = true;
    while (std::getline(lines, line)) {
        ++number;
        // Without a '#', find returns npos and substr keeps the whole line.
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
            // The loop ends at the end of the line or at something that is not a number, and eof
            // tells them apart: "600 768" ends at eof, while "600 x" stops before the x and is an
            // error.
            if (!in.eof() || heights.empty()) {
                report.error(where, "heights takes one display height or more");
                ok = false;
            }
        } else if (word == "terrain") {
            int t = -1;
            std::array<uint8_t, 3> colour{};
            // The last test must fail to read: any word after the colour makes the record wrong.
            if (!(in >> t) || t < 0 || t >= kTileTerrains || !readColour(in, colour) || (in >> rest)) {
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
    for (int t = 0; t < kTileTerrains; ++t)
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

// Adds the tiles seen at each display height to a set that all campaigns share, so overlapping
// windows name a tile once. On failure, tiles of earlier heights may already be in the set.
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
                              const std::set<WorldTerrain::Hex>& lakes)
{
    using Hex = WorldTerrain::Hex;
    const int size = GameData::kBackgroundTileSize;
    // Tile numbers start at 1 and run along the rows of the world picture: number 1 is its top
    // left corner, and kBackgroundPictureColumns + 1 starts the second row.
    const int x0 = ((number - 1) % GameData::kBackgroundPictureColumns) * size;
    const int y0 = ((number - 1) / GameData::kBackgroundPictureColumns) * size;
    Palette palette;
    for (int t = 0; t < kTileTerrains; ++t)
        palette.kinds[size_t(t)] = colourOf(painting.terrain[size_t(t)]);
    palette.kinds[kLake] = colourOf(painting.closed);
    palette.marshWater = mixed(palette.kinds[4], palette.kinds[kLake], 0.55f);

    // Every hex that reaches the tile, and their neighbours.
    const int firstColumn = x0 / WorldTerrain::kCellWidth - 2, firstRow = y0 / WorldTerrain::kCellHeight - 2;
    // The grid starts two cells before the tile and ends beyond it, because border pixels may
    // belong to hexes centred outside and blending looks at their neighbours too. viewOf does not
    // check its range, so this margin must not shrink.
    const int columns = size / WorldTerrain::kCellWidth + 5, rows = size / WorldTerrain::kCellHeight + 5;
    // A lake overrides the terrain beneath it, and codes above 5 are painted as heights.
    auto kindOf = [&](Hex h) { return lakes.count(h) ? kLake : std::min(world.terrainOf(h), kTileTerrains - 1); };
    std::vector<HexView> views(size_t(columns) * size_t(rows));
    auto viewOf = [&](Hex h) -> const HexView& {
        return views[size_t(h.row - firstRow) * size_t(columns) + size_t(h.column - firstColumn)];
    };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const Hex h{firstColumn + c, firstRow + r};
            HexView& v = views[size_t(r) * size_t(columns) + size_t(c)];
            v.kind = kindOf(h);
            v.cx = WorldTerrain::centreX(h), v.cy = WorldTerrain::centreY(h);
            v.seed = hashOf(h.column, h.row, 0x4e8);
            const std::array<Hex, 6> around = WorldTerrain::neighbours(h);
            for (int k = 0; k < 6; ++k)
                if (v.kind == kRidge && kindOf(around[size_t(k)]) == kRidge)
                    v.ridges = uint8_t(v.ridges | (1 << k));
        }

    // Terrains meet over a band on either side of the hex edge that wanders a little.
    const float band = 9.0f, wander = 5.0f;
    RgbaImage image;
    image.width = image.height = size;
    image.pixels.resize(size_t(size) * size * 4);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            // Samples the middle of the pixel, in world coordinates, so neighbouring tiles
            // continue each other.
            const double x = x0 + px + 0.5, y = y0 + py + 0.5;
            const Hex a = WorldTerrain::hexContaining(x, y);
            const HexView& own = viewOf(a);
            Colour sum = paint(own, palette, x, y);
            float total = 1.0f, edge = 1e9f;
            const std::array<Hex, 6> around = WorldTerrain::neighbours(a);
            for (size_t k = 0; k < 6; ++k) {
                const HexView& other = viewOf(around[k]);
                const double ex = other.cx - own.cx, ey = other.cy - own.cy, length = std::hypot(ex, ey);
                // Distance from the pixel to the line halfway between the two centres, positive on
                // the own side. With centres 76 apart, a pixel 30 of the way towards the neighbour
                // has e = 38 - 30 = 8.
                const float e = float(length / 2 - ((x - own.cx) * ex + (y - own.cy) * ey) / length);
                // Comes before the skip below so that edges between hexes of the same kind get
                // their line too.
                edge = std::min(edge, e);
                // Beyond 9 + 5 = 14 pixels even the strongest wander leaves the own hex with its
                // full weight, so skipping changes nothing.
                if (other.kind == own.kind || e > band + wander)
                    continue;
                // Both sides must measure from the same hex. Otherwise the wander would push the
                // border in opposite directions and leave a seam along the edge. With e = 0 and a
                // wander of 5, the first hex weighs 0.87 seen from either side.
                const bool ownFirst = a < around[k];
                const float z = (ownFirst ? e : -e) + wander * (2 * noise(x, y, 9, 77) - 1);
                const float first = smooth(-band, band, z);
                const float wOwn = ownFirst ? first : 1 - first;
                // The neighbour's weight relative to the own weight of 1. The lower limit of 0.02
                // avoids dividing by zero and caps the ratio at 50.
                const float ratio = (1 - wOwn) / std::max(wOwn, 0.02f);
                sum = sum + paint(other, palette, x, y) * ratio;
                total += ratio;
            }
            // Near a corner several neighbours contribute, and dividing by the total keeps the
            // brightness level.
            Colour c = sum * (1.0f / total);
            // A faint line along every hex edge.
            if (edge < 1.2f)
                c = c * (0.86f + 0.1f * edge);
            uint8_t* p = &image.pixels[(size_t(py) * size + size_t(px)) * 4];
            // Adding 0.5 rounds to the nearest value; a channel lit to 300 is stored as 255.
            p[0] = shade(int(c.r + 0.5f)), p[1] = shade(int(c.g + 0.5f)), p[2] = shade(int(c.b + 0.5f)), p[3] = 255;
        }
    return image;
}

// Gathers every campaign's view of each world hex before judging any, since a conflict can only be
// seen once all are known.
bool lakesOf(const std::vector<std::pair<std::string, CompiledCampaign>>& campaigns,
             std::set<WorldTerrain::Hex>& lakes, Report& report)
{
    struct Seen {
        // Points into campaigns, which outlives the map.
        const std::string* path;
        int x, y;
        bool closed;
    };
    std::map<WorldTerrain::Hex, std::vector<Seen>> seen;
    for (const auto& [path, campaign] : campaigns) {
        const GameData::PictureOrigin origin = GameData::pictureOrigin(campaign.campaignType);
        // Odd rows have one hex fewer: with a width of 10, x runs to 9 in even rows and to 8 in
        // odd ones.
        for (int y = 0; y < campaign.map.height(); ++y)
            for (int x = 0; x + (y & 1) < campaign.map.width(); ++x)
                seen[WorldTerrain::worldHexOf(origin.x, origin.y, x, y)].push_back(
                    {&path, x, y, !campaign.map.hex(x, y).isOpen()});
    }
    bool ok = true;
    for (const auto& [hex, all] : seen) {
        auto closed = std::find_if(all.begin(), all.end(), [](const Seen& s) { return s.closed; });
        if (closed == all.end())
            continue;
        auto open = std::find_if(all.begin(), all.end(), [](const Seen& s) { return !s.closed; });
        if (open != all.end()) {
            report.error(*closed->path, "closes hex (" + std::to_string(closed->x) + ", " + std::to_string(closed->y) +
                                            "), which " + *open->path + " keeps open as its hex (" +
                                            std::to_string(open->x) + ", " + std::to_string(open->y) +
                                            "): campaigns on the same land close the same hexes");
            ok = false;
            // A disputed hex does not become a lake, and the loop goes on so that the remaining
            // conflicts are reported too.
            continue;
        }
        lakes.insert(hex);
    }
    return ok;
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
    // The call stands before "&& ok" so that it runs, and reports, for every campaign even after
    // one has failed.
    for (auto& [path, campaign] : compiled)
        ok = backgroundTilesOf(path, campaign.campaignType, campaign.map.width(), campaign.map.height(),
                               painting.heights, tiles, report) &&
             ok;
    std::set<WorldTerrain::Hex> lakes;
    ok = lakesOf(compiled, lakes, report) && ok;
    if (!ok)
        return false;
    // The tiles are painted side by side.
    const std::vector<int> numbers(tiles.begin(), tiles.end());
    // One slot per tile, sized beforehand. Each slot is written only by the thread that claimed
    // its index, so the results need no lock.
    std::vector<std::vector<uint8_t>> pngs(numbers.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // next++ hands each index to exactly one thread, and a thread that finishes early simply
        // takes another tile.
        for (size_t i = next++; i < numbers.size(); i = next++)
            pngs[i] = writePng(paintBackgroundTile(numbers[i], world, painting, lakes));
    };
    // hardware_concurrency may return 0, hence the minimum of 1. There are never more threads than
    // tiles.
    const size_t threads = std::min<size_t>(numbers.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    // Counts from 1 because the calling thread does its share of the work as well.
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    // The workers use local variables by reference, so all must finish before the images are read
    // or the function returns.
    for (std::thread& worker : workers)
        worker.join();
    // The numbers came from a sorted set, so the output order is ascending whichever thread
    // finished first.
    for (size_t i = 0; i < numbers.size(); ++i)
        out.push_back({GameData::backgroundTilePath(numbers[i]), std::move(pngs[i])});
    return true;
}

}  // namespace Content
