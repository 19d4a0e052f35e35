// The background tiles: which tiles the shipped campaigns' windows touch, painted so that each hex's
// cell shows its terrain, closed hexes marked, windows past the picture and bad scripts refused.
#include "game/data/BackgroundTiles.h"
#include "game/data/CampaignMapFormat.h"
#include "game/data/CampaignTypes.h"
#include "tools/content/ContentCompiler.h"
#include "tools/content/modules/BackgroundTilesModule.h"
#include "tools/content/modules/CampaignMapModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace Content;

namespace {

ContentFile fileOf(const std::string& path, const std::string& text)
{
    return ContentFile{path, std::vector<uint8_t>(text.begin(), text.end())};
}

const ContentFile* find(const std::vector<ContentFile>& files, const std::string& path)
{
    for (const ContentFile& f : files)
        if (f.path == path)
            return &f;
    return nullptr;
}

// The terrain whose colour is nearest the pixel.
int nearestTerrain(const BackgroundPainting& painting, const uint8_t* p)
{
    int best = -1, bestDistance = 1 << 30;
    for (int t = 0; t < 6; ++t) {
        int d = 0;
        for (int k = 0; k < 3; ++k)
            d += std::abs(int(p[k]) - int(painting.terrain[size_t(t)][size_t(k)]));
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

TEST(BackgroundTiles, TheShippedCampaignsGetTilesWhoseCellsShowTheirHexesTerrain)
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

    // Each hex's cell centre shows its terrain's colour (but where a line between two terrains
    // runs through it, then a pixel beside it does), unless another campaign's closed hex is
    // painted there; the closed hexes painted are dark at their centres.
    const std::vector<ClosedCell> shown = shownClosedCells(campaigns);
    auto inShownCell = [&](int px, int py) {
        for (const ClosedCell& c : shown)
            if (px >= c.x && px < c.x + 76 && py >= c.y && py < c.y + 66)
                return true;
        return false;
    };
    int closedShown = 0;
    for (const CompiledCampaign& campaign : campaigns) {
        const GameData::PictureOrigin origin = GameData::pictureOrigin(campaign.campaignType);
        int checked = 0, closed = 0, exact = 0;
        for (int y = 0; y < campaign.map.height(); ++y)
            for (int x = 0; x + (y & 1) < campaign.map.width(); ++x) {
                const int px = origin.x + 76 * x + 38 * (y & 1) + 38, py = origin.y + 66 * y + 33;
                const int number = GameData::backgroundTileNumber(px / 512, py / 512);
                const RgbaImage& image = images.at(GameData::backgroundTilePath(number));
                // A neighbour past the tile's edge is taken at the edge.
                auto pixel = [&](int dx, int dy) {
                    const int ix = std::clamp(px % 512 + dx, 0, 511), iy = std::clamp(py % 512 + dy, 0, 511);
                    return &image.pixels[(size_t(iy) * 512 + size_t(ix)) * 4];
                };
                const uint8_t* p = pixel(0, 0);
                const MapHexRecord& hex = campaign.map.hex(x, y);
                if (inShownCell(px, py)) {
                    EXPECT_LT(p[0] + p[1] + p[2], 3 * 80) << campaign.name << " closed " << x << "," << y;
                    closed += hex.closed && !hex.opening;
                    continue;
                }
                bool near = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        near = near || nearestTerrain(painting, pixel(dx, dy)) == hex.terrain;
                EXPECT_TRUE(near) << campaign.name << " " << x << "," << y;
                exact += nearestTerrain(painting, p) == hex.terrain;
                ++checked;
            }
        EXPECT_GT(checked, 100) << campaign.name;
        EXPECT_GE(exact * 100, checked * 95) << campaign.name;
        closedShown += closed;
    }
    EXPECT_FALSE(shown.empty());
    EXPECT_GE(size_t(closedShown), shown.size());  // each painted closed hex is some campaign's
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
