// The background tiles: which tiles the shipped campaigns' windows touch, painted so that the picture
// under every hex of every shipped campaign is its terrain (closed hexes lakes), closed hexes that
// campaigns on the same land disagree on, windows past the picture and bad scripts refused.
#include "game/data/BackgroundTiles.h"
#include "game/data/CampaignMapFormat.h"
#include "game/data/CampaignTypes.h"
#include "tests/tools/content/ContentSources.h"
#include "tools/content/ContentCompiler.h"
#include "tools/content/modules/BackgroundTilesModule.h"
#include "tools/content/modules/CampaignMapModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <set>

using namespace Content;

namespace {

using ContentSources::fileOf;

const ContentFile* find(const std::vector<ContentFile>& files, const std::string& path)
{
    for (const ContentFile& f : files)
        if (f.path == path)
            return &f;
    return nullptr;
}

// What the painting shows as each kind of hex: terrains 0 to 5, then 6 for a lake.
constexpr int kLakeKind = 6;
std::array<std::array<int, 3>, 7> kindColours(const BackgroundPainting& painting)
{
    std::array<std::array<int, 3>, 7> colours{};
    for (size_t t = 0; t < 6; ++t)
        for (size_t k = 0; k < 3; ++k)
            colours[t][k] = painting.terrain[t][k];
    for (size_t k = 0; k < 3; ++k)
        colours[kLakeKind][k] = painting.closed[k];
    return colours;
}

// The kind whose colour is nearest the colour (squared distance).
int nearestKind(const std::array<std::array<int, 3>, 7>& colours, const std::array<double, 3>& c)
{
    int best = -1;
    double bestDistance = 1e18;
    for (int t = 0; t < 7; ++t) {
        double d = 0;
        for (size_t k = 0; k < 3; ++k)
            d += (c[k] - colours[size_t(t)][k]) * (c[k] - colours[size_t(t)][k]);
        if (d < bestDistance)
            best = t, bestDistance = d;
    }
    return best;
}

TEST(BackgroundTiles, GridAndNamesFollowTheWindowAndTheDisplay)
{
    struct Case {
        int type, columns, rows, height;
        uint16_t width, bgHeight;
        int firstColumn, firstRow, gridColumns, gridRows;
    };
    const Case cases[] = {
        // VictoryofDefeated (959, 460), 16 x 12: tiles 2-5, 9-12, 16-19 at either height.
        {9, 16, 12, 768, 1421, 808, 1, 0, 4, 3},
        {9, 16, 12, 600, 1421, 808, 1, 0, 4, 3},
        // Main (0, 0): remainder 0 needs no extra column or row.
        {4, 16, 12, 768, 1421, 808, 0, 0, 3, 2},
        // A small map gets the screen plus 184: 1208 x 768 or x 600.
        {4, 4, 3, 768, 1208, 768, 0, 0, 3, 2},
        {4, 4, 3, 600, 1208, 600, 0, 0, 3, 2},
        // An unknown type lies at (0, 0).
        {40, 16, 12, 768, 1421, 808, 0, 0, 3, 2},
        // UPersian (2661, 1061) reaches column 7, past the picture.
        {15, 16, 12, 768, 1421, 808, 5, 2, 3, 2},
    };
    for (const Case& c : cases) {
        const GameData::BackgroundGrid g = GameData::backgroundGrid(c.type, c.columns, c.rows, 1024, c.height);
        SCOPED_TRACE(c.type);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.bgHeight);
        EXPECT_EQ(g.firstColumn, c.firstColumn);
        EXPECT_EQ(g.firstRow, c.firstRow);
        EXPECT_EQ(g.columns, c.gridColumns);
        EXPECT_EQ(g.rows, c.gridRows);
    }
    EXPECT_EQ(GameData::backgroundTilePath(GameData::backgroundTileNumber(1, 0)), "Main/mapa_2.tex");
    EXPECT_EQ(GameData::backgroundTileNumber(6, 1), 14);
    // Past column 6 the numbering runs on into the next row, as the data defines it.
    EXPECT_EQ(GameData::backgroundTileNumber(7, 1), GameData::backgroundTileNumber(0, 2));

    std::set<int> tiles;
    Report report(false);
    EXPECT_TRUE(backgroundTilesOf("maps/VictoryofDefeated.campaign", 9, 16, 12, {600, 768}, tiles, report));
    EXPECT_EQ(tiles, (std::set<int>{2, 3, 4, 5, 9, 10, 11, 12, 16, 17, 18, 19}));
    EXPECT_FALSE(backgroundTilesOf("maps/UPersian.campaign", 15, 16, 12, {768}, tiles, report));
    ASSERT_EQ(report.errors().size(), 1u);
    EXPECT_NE(report.errors()[0].find("UPersian"), std::string::npos);
    EXPECT_NE(report.errors()[0].find("column 7"), std::string::npos);
}

TEST(BackgroundTiles, TheShippedCampaignsGetTilesThatShowEachHexsTerrainUnderIt)
{
    std::vector<ContentFile> sources;
    Report report(false);
    ASSERT_TRUE(readSourceTree(MERIDAN_DATA_DIR, sources, report));
    const ContentFile* script = find(sources, BackgroundPainting::kSource);
    ASSERT_NE(script, nullptr);
    const BackgroundTilesModule module;
    std::vector<ContentFile> out;
    ASSERT_TRUE(module.compileWithSources(*script, sources, out, report))
        << (report.errors().empty() ? "" : report.errors().front());
    BackgroundPainting painting;
    ASSERT_TRUE(painting.parse(script->path, std::string(script->bytes.begin(), script->bytes.end()), report));

    // Every tile of every campaign's window, and no other.
    std::set<int> expected;
    const CampaignMapModule maps;
    std::vector<CompiledCampaign> campaigns;
    for (const ContentFile& source : sources) {
        if (source.path == "maps/world.terrain" || !maps.handles(source.path))
            continue;
        campaigns.emplace_back();
        ASSERT_TRUE(compileCampaignSource(source, sources, campaigns.back(), report));
        ASSERT_TRUE(backgroundTilesOf(source.path, campaigns.back().campaignType, campaigns.back().map.width(),
                                      campaigns.back().map.height(), {600, 768}, expected, report));
    }
    ASSERT_EQ(campaigns.size(), 16u);
    ASSERT_EQ(out.size(), expected.size());
    std::map<std::string, RgbaImage> images;
    for (const ContentFile& tile : out) {
        RgbaImage image;
        std::string error;
        ASSERT_TRUE(readPng(tile.bytes, image, error)) << tile.path << ": " << error;
        EXPECT_EQ(image.width, 512);
        EXPECT_EQ(image.height, 512);
        images[tile.path] = std::move(image);
    }
    for (int number : expected)
        EXPECT_TRUE(images.count(GameData::backgroundTilePath(number))) << number;

    // Around the centre of every hex of every campaign (the middle of the 76 x 88 hexagon the map
    // draws from the hex's corner) the picture's mean colour is nearest the colour of the hex's
    // terrain, as the game reads it from the map file, or of a lake where the hex is closed.
    const auto colours = kindColours(painting);
    auto pixel = [&](int px, int py) {
        const RgbaImage& image = images.at(GameData::backgroundTilePath(GameData::backgroundTileNumber(px / 512, py / 512)));
        return &image.pixels[(size_t(py % 512) * 512 + size_t(px % 512)) * 4];
    };
    std::array<int, 7> seen{};
    for (const CompiledCampaign& compiled : campaigns) {
        CampaignMapFile campaign;
        std::string error;
        const std::vector<uint8_t> bytes = CampaignMap::write(compiled.map);
        ASSERT_TRUE(CampaignMap::read(bytes.data(), bytes.size(), campaign, error)) << compiled.name << ": " << error;
        const GameData::PictureOrigin origin = GameData::pictureOrigin(compiled.campaignType);
        int checked = 0;
        for (int y = 0; y < campaign.height(); ++y)
            for (int x = 0; x + (y & 1) < campaign.width(); ++x) {
                const int cx = origin.x + 76 * x + 38 * (y & 1) + 38, cy = origin.y + 66 * y + 44;
                std::array<double, 3> mean{};
                int count = 0;
                for (int dy = -10; dy <= 10; ++dy)
                    for (int dx = -10; dx <= 10; ++dx)
                        if (dx * dx + dy * dy <= 100) {
                            const uint8_t* p = pixel(cx + dx, cy + dy);
                            for (size_t k = 0; k < 3; ++k)
                                mean[k] += p[k];
                            ++count;
                        }
                for (double& m : mean)
                    m /= count;
                const MapHexRecord& hex = campaign.hex(x, y);
                const int kind = hex.isOpen() ? hex.terrain : kLakeKind;
                EXPECT_EQ(nearestKind(colours, mean), kind)
                    << compiled.name << " hex (" << x << ", " << y << ") shows " << int(mean[0]) << " " << int(mean[1])
                    << " " << int(mean[2]);
                ++seen[size_t(kind)];
                ++checked;
            }
        EXPECT_GT(checked, 100) << compiled.name;
    }
    // Every kind of hex is shown somewhere.
    for (int kind = 0; kind < 7; ++kind)
        EXPECT_GT(seen[size_t(kind)], 0) << kind;
}

TEST(BackgroundTiles, ClosedHexesAreLakesThatCampaignsOnTheSameLandShare)
{
    // Main's window lies on the world's grid, LandofSaints' 13 pixels right of it: their hex
    // (x, y) is one world hex.
    auto campaign = [](int type) {
        std::pair<std::string, CompiledCampaign> c{"maps/" + GameData::campaignName(type) + ".campaign", {}};
        c.second.name = GameData::campaignName(type);
        c.second.campaignType = type;
        c.second.map.widthWord = 8;
        c.second.map.heightWord = 6;
        c.second.map.hexes.resize(48);
        return c;
    };
    std::vector<std::pair<std::string, CompiledCampaign>> shared = {campaign(4), campaign(5)};
    shared[0].second.map.hex(3, 2).closed = true;
    shared[1].second.map.hex(3, 2).closed = true;
    shared[1].second.map.hex(5, 4).closed = true;  // closed and opening: open
    shared[1].second.map.hex(5, 4).opening = true;
    std::set<WorldTerrain::Hex> lakes;
    Report report(false);
    EXPECT_TRUE(lakesOf(shared, lakes, report));
    EXPECT_EQ(lakes, (std::set<WorldTerrain::Hex>{{3, 2}}));

    shared[0].second.map.hex(5, 4).closed = true;
    lakes.clear();
    EXPECT_FALSE(lakesOf(shared, lakes, report));
    ASSERT_EQ(report.errors().size(), 1u);
    EXPECT_NE(report.errors()[0].find("maps/Main.campaign"), std::string::npos) << report.errors()[0];
    EXPECT_NE(report.errors()[0].find("closes hex (5, 4), which maps/LandofSaints.campaign keeps open as its hex (5, 4)"),
              std::string::npos)
        << report.errors()[0];
}

TEST(BackgroundTiles, RefusesBadScriptsAndAScriptWithoutItsSources)
{
    const std::string good = "heights 768\nterrain 0 1 2 3\nterrain 1 1 2 3\nterrain 2 1 2 3\nterrain 3 1 2 3\n"
                             "terrain 4 1 2 3\nterrain 5 1 2 3\nclosed 0 0 0\n";
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"no terrain 5", "heights 768\nterrain 0 1 2 3\nterrain 1 1 2 3\nterrain 2 1 2 3\nterrain 3 1 2 3\n"
                         "terrain 4 1 2 3\nclosed 0 0 0\n", "terrain 5"},
        {"colour past 255", good + "terrain 2 1 256 3\n", "R G B"},
        {"terrain 6", good + "terrain 6 1 2 3\n", "terrain 0 to 5"},
        {"no heights", good.substr(12), "no display height"},
        {"unknown record", good + "sea 1 2 3\n", "unknown record"},
    };
    for (const Case& c : cases) {
        BackgroundPainting painting;
        Report report(false);
        EXPECT_FALSE(painting.parse("maps/background.tiles", c.text, report)) << c.what;
        ASSERT_FALSE(report.errors().empty()) << c.what;
        EXPECT_NE(report.errors().front().find(c.message), std::string::npos) << c.what << ": " << report.errors().front();
    }
    BackgroundPainting painting;
    Report report(false);
    EXPECT_TRUE(painting.parse("maps/background.tiles", good, report));
    std::vector<ContentFile> out;
    EXPECT_FALSE(BackgroundTilesModule().compile(fileOf(BackgroundPainting::kSource, good), out, report));
    EXPECT_TRUE(out.empty());
    ASSERT_FALSE(report.errors().empty());
    EXPECT_NE(report.errors().back().find("world.terrain"), std::string::npos);
}

}  // namespace
