// The minimap's pictures and markers as the game reads them: each shipped campaign's picture shows
// its hexes' terrain where the minimap puts their markers, the markers carry the players' colours,
// and bad colour records or missing sources are refused.
#include "engine/graphics2d/AtlasFormat.h"
#include "engine/platform/ImageDecoder.h"
#include "game/data/AtlasNames.h"
#include "game/data/CampaignTypes.h"
#include "game/data/MinimapPictures.h"
#include "tools/content/ContentCompiler.h"
#include "tools/content/modules/AtlasModule.h"
#include "tools/content/modules/MinimapPicturesModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace Content;

namespace {

// A frame of an atlas as the game reads it: the ".atl" through the game's parser, its texture
// through the engine's decoder.
struct ReadAtlas {
    Kestra::Atlas::Contents contents;
    Kestra::DecodedImage image;

    // Returns the texel at (x, y) counted from the frame's own top left corner. Neither coordinate
    // is checked against the frame, so callers must stay within its size. The pointer leads into
    // image and lasts only as long as its pixels are left alone.
    const uint8_t* pixel(uint32_t frame, int x, int y) const
    {
        // Frame edges are stored as fractions of the texture. With left at 0.25 of a 512 texel
        // wide image, x = 8 gives column 128 + 8 = 136.
        const Kestra::FrameRect& r = contents.frames.at(frame);
        const int px = int(r.left * float(image.width)) + x, py = int(r.top * float(image.height)) + y;
        return &image.pixels[(size_t(py) * size_t(image.width) + size_t(px)) * 4];
    }
};

::testing::AssertionResult readAtlas(const std::map<std::string, const ContentFile*>& files, uint8_t id,
                                     ReadAtlas& out)
{
    // Follows the chain a reader needs: the atlas file by its id, then the texture by the name
    // written inside that atlas. A name matching no compiled file is therefore reported as a
    // failure too.
    auto atl = files.find(GameData::atlasFile(id));
    if (atl == files.end())
        return ::testing::AssertionFailure() << GameData::atlasFile(id) << " is not made";
    if (!Kestra::Atlas::parse(atl->second->bytes.data(), atl->second->bytes.size(), out.contents))
        return ::testing::AssertionFailure() << atl->first << " does not parse";
    auto tex = files.find(out.contents.textureName);
    if (tex == files.end())
        return ::testing::AssertionFailure() << out.contents.textureName << " is not made";
    std::string error;
    Kestra::ImageDecodeOptions options;
    // pixel() steps four bytes per texel, so the decoded image must be in that layout.
    options.rgba = true;
    if (!Kestra::decodeImage(tex->second->bytes.data(), tex->second->bytes.size(), options, out.image, error))
        return ::testing::AssertionFailure() << tex->first << ": " << error;
    return ::testing::AssertionSuccess();
}

// The players' colours by registry index, as the game's tribeColour gives them.
const std::array<uint8_t, 3> kPlayerColours[16] = {
    {56, 101, 182}, {226, 71, 71}, {207, 182, 1}, {86, 253, 77}, {45, 132, 49},  {125, 115, 1},
    {116, 94, 73},  {194, 83, 1},  {1, 155, 150}, {97, 97, 97},  {61, 61, 61},   {175, 84, 44},
    {121, 66, 32},  {95, 56, 134}, {2, 144, 120}, {77, 114, 70},
};

// Sum of the channel differences, from 0 to 765, with alpha ignored. Between the first two player
// colours it is 170 + 30 + 111 = 311.
int distance(const uint8_t* p, const std::array<uint8_t, 3>& c)
{
    return std::abs(p[0] - c[0]) + std::abs(p[1] - c[1]) + std::abs(p[2] - c[2]);
}

// Loads the whole data folder and parses the painting's colour script before each test, so that
// the expected colours come from the same source as the pictures.
class MinimapPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        Report report(false);
        ASSERT_TRUE(readSourceTree(MERIDAN_DATA_DIR, sources, report));
        for (const ContentFile& f : sources)
            if (f.path == MinimapPainting::kSource)
                script = &f;
        // Stops the set-up here when the script is not in the folder, because the next line
        // dereferences the pointer.
        ASSERT_NE(script, nullptr);
        ASSERT_TRUE(painting.parse(script->path, std::string(script->bytes.begin(), script->bytes.end()), report));
    }

    std::vector<ContentFile> sources;
    // Points into sources, so that vector must not grow or be reordered once this is set.
    const ContentFile* script = nullptr;
    MinimapPainting painting;
};

// Paints all pictures in one run, compiles the campaigns separately from the same sources, then
// compares sampled texels with the hexes of the campaign each picture belongs to.
TEST_F(MinimapPictures, EachShippedCampaignsPictureShowsItsHexesWhereTheMinimapPutsTheirMarkers)
{
    const MinimapPicturesModule module;
    std::vector<ContentFile> out;
    Report report(false);
    ASSERT_TRUE(module.compileWithSources(*script, sources, out, report))
        << (report.errors().empty() ? "" : report.errors().front());
    // The map holds pointers into out, which must stay unchanged while the map is in use.
    std::map<std::string, const ContentFile*> files;
    for (const ContentFile& f : out)
        files[f.path] = &f;
    // The pictures of the shipped types 0 to 14 and 28, and no other.
    const std::vector<uint8_t> painted = {46, 47, 48, 50, 54, 55, 56, 57, 59, 60};
    // Each picture gives two files, the atlas and its texture, so ten ids make twenty files.
    EXPECT_EQ(out.size(), 2 * painted.size());

    const CampaignMapModule maps;
    std::map<uint8_t, int> lowestType;
    std::vector<CompiledCampaign> campaigns;
    for (const ContentFile& source : sources)
        if (source.path != "maps/world.terrain" && maps.handles(source.path)) {
            campaigns.emplace_back();
            ASSERT_TRUE(compileCampaignSource(source, sources, campaigns.back(), report));
            // Several campaign types may share one picture, and the lowest type is the one it must
            // show. If types 3 and 7 shared an atlas, 3 would be kept whichever was compiled
            // first.
            const uint8_t atlas = GameData::minimapPictureAtlas(campaigns.back().campaignType);
            if (!lowestType.count(atlas) || campaigns.back().campaignType < lowestType[atlas])
                lowestType[atlas] = campaigns.back().campaignType;
        }
    // Guards the comparison below: an id that no campaign maps to would otherwise go unchecked
    // without a failure.
    for (uint8_t id : painted)
        EXPECT_TRUE(lowestType.count(id)) << int(id);

    for (const CompiledCampaign& campaign : campaigns) {
        const uint8_t id = GameData::minimapPictureAtlas(campaign.campaignType);
        // The loop above entered an id for every campaign, so this lookup adds nothing. Campaigns
        // that are not the lowest of their atlas are skipped, as the picture shows another map.
        if (lowestType[id] != campaign.campaignType)
            continue;
        SCOPED_TRACE(campaign.name);
        ReadAtlas atlas;
        ASSERT_TRUE(readAtlas(files, id, atlas));
        ASSERT_EQ(atlas.contents.frames.size(), 1u);
        const GameData::DesignSize size = GameData::minimapPictureSize(id);
        // The frame must have one texel per design unit, which lets the positions computed below
        // serve directly as texel offsets.
        ASSERT_EQ(atlas.contents.sizes.at(0).width, uint32_t(size.width));
        ASSERT_EQ(atlas.contents.sizes.at(0).height, uint32_t(size.height));
        // The margin is the frame; each even-row hex, at the middle of its marker's cell of the
        // inner area, shows its terrain (or, closed, the lakes' colour), bar where a line between
        // terrains runs.
        EXPECT_LE(distance(atlas.pixel(0, 0, 0), painting.frame), 6);
        // A distance of 6 allows, for example, each channel to be off by 2.
        EXPECT_LE(distance(atlas.pixel(0, size.width - 1, size.height / 2), painting.frame), 6);
        // The margin is scaled separately for each axis: bx = 4 / 2.1333 = 1.875 and by = 4 /
        // 1.875, about 2.13. It is taken off both sides, hence 2 * bx and 2 * by below.
        const double bx = 4 / (1024.0 / 480.0), by = 4 / (600.0 / 320.0);
        const int columns = campaign.map.width(), rows = campaign.map.height();
        int checked = 0, exact = 0, near = 0, closed = 0;
        for (int r = 0; r < rows; r += 2)
            for (int c = 0; c < columns; ++c) {
                // The 0.5 aims at the middle of the cell. With a width of 200 and 40 columns,
                // column 0 gives 1.875 + 196.25 * 0.5 / 40 = 4.33, so texel 4, and column 39 gives
                // texel 195.
                const int px = int(bx + (size.width - 2 * bx) * (c + 0.5) / columns);
                const int py = int(by + (size.height - 2 * by) * (r + 0.5) / rows);
                const uint8_t* p = atlas.pixel(0, px, py);
                const MapHexRecord& hex = campaign.map.hex(c, r);
                // A closed hex that has an opening is not treated as closed here: it must show its
                // terrain like the others.
                if (hex.closed && !hex.opening) {
                    // The colour must be strictly closer to the closed colour than to each of the
                    // six terrains. The hex then leaves the loop early, so it doesn't count in the
                    // percentages.
                    for (size_t t = 0; t < 6; ++t)
                        EXPECT_LT(distance(p, painting.closed), distance(p, painting.terrain[t])) << c << "," << r;
                    ++closed;
                    continue;
                }
                // Gives the terrain whose colour is closest. The comparison is strict, so on a tie
                // the lower index stays.
                auto nearest = [&](const uint8_t* q) {
                    int best = 0;
                    for (int t = 1; t < 6; ++t)
                        if (distance(q, painting.terrain[size_t(t)]) < distance(q, painting.terrain[size_t(best)]))
                            best = t;
                    return best;
                };
                // Searches the 3 x 3 block around the middle. The middle itself is included, so
                // near can't be smaller than exact.
                bool beside = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        beside = beside || nearest(atlas.pixel(0, px + dx, py + dy)) == hex.terrain;
                near += beside;
                exact += nearest(p) == hex.terrain;
                ++checked;
            }
        // Without a minimum the percentage checks would pass on nothing, as 0 >= 0 holds.
        EXPECT_GT(checked, 40);
        // A texel beside the hex's middle shows its terrain for nearly every hex (a line between
        // terrains may run through the middle itself); a picture off by a column would not.
        EXPECT_GE(near * 100, checked * 95) << near << " of " << checked;
        // Multiplying instead of dividing avoids rounding: of 50 checked hexes, 40 must match
        // exactly and 48 must match nearby.
        EXPECT_GE(exact * 100, checked * 80) << exact << " of " << checked;
    }
}

// Compiles the marker atlas from its description and samples one texel per marker, comparing it
// with the table of player colours or, for the neutral markers, with each other.
TEST_F(MinimapPictures, TheMarkersCarryThePlayersColoursAndNeutralOnes)
{
    const ContentFile* description = nullptr;
    for (const ContentFile& f : sources)
        if (f.path == "atlas/Minimap.atlas")
            description = &f;
    ASSERT_NE(description, nullptr);
    const AtlasModule module;
    std::vector<ContentFile> out;
    Report report(false);
    ASSERT_TRUE(module.compileWithSources(*description, sources, out, report));
    std::map<std::string, const ContentFile*> files;
    for (const ContentFile& f : out)
        files[f.path] = &f;
    ReadAtlas atlas;
    ASSERT_TRUE(readAtlas(files, GameData::kMinimapMarkersAtlas, atlas));
    // Sixteen players and one neutral owner make 17 markers, once for armies and once for cities.
    ASSERT_EQ(atlas.contents.frames.size(), 34u);
    std::vector<std::array<uint8_t, 3>> seen;
    for (uint32_t frame = 0; frame <= GameData::kNeutralCityMarker; ++frame) {
        const bool city = frame >= GameData::kFirstCityMarker;
        // City frames repeat the owner order of the army frames, so subtracting the first city
        // frame gives the same owner numbers. Owner 16 is the neutral one.
        const int owner = int(city ? frame - GameData::kFirstCityMarker : frame);
        // Army frames are drawn 8 x 8 design units, cities 8 x 9 (at two texels a unit).
        EXPECT_EQ(atlas.contents.sizes.at(frame).height, city ? 18u : 16u) << frame;
        // Samples inside the marker's body: (8, 8) is the middle of a 16 texel army frame, while a
        // city is read at row 10 of its 18.
        const uint8_t* p = atlas.pixel(frame, 8, city ? 10 : 8);
        if (owner < 16) {
            EXPECT_LE(distance(p, kPlayerColours[owner]), 6) << "frame " << frame;
        } else {
            seen.push_back({p[0], p[1], p[2]});
        }
    }
    // The two neutral markers share a colour that is no player's.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_LE(distance(seen[0].data(), seen[1]), 6);
    // Twice the tolerance used for players. As seen[1] is within 6 of seen[0], it too stays more
    // than 6 from every player's colour and can't pass for one.
    for (int owner = 0; owner < 16; ++owner)
        EXPECT_GT(distance(seen[0].data(), kPlayerColours[owner]), 12) << owner;
}

TEST_F(MinimapPictures, BadColourRecordsAndMissingSourcesAreRefused)
{
    // A complete script: terrains 0 to 5, closed and frame. The cases below remove or add one
    // record, so each has one cause for its refusal.
    const std::string good = "terrain 0 1 2 3\nterrain 1 1 2 3\nterrain 2 1 2 3\nterrain 3 1 2 3\n"
                             "terrain 4 1 2 3\nterrain 5 1 2 3\nclosed 0 0 0\nframe 9 9 9\n";
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // Cutting at "terrain 5" also drops the two records after it, so they are put back, while
    // frame is last and can simply be cut off. The record with 256 repeats terrain 2, yet the
    // first message must be about the colour.
    const Case cases[] = {
        {"no terrain 5", good.substr(0, good.find("terrain 5")) + "closed 0 0 0\nframe 9 9 9\n", "terrain 5"},
        {"colour past 255", good + "terrain 2 1 256 3\n", "R G B"},
        {"no frame", good.substr(0, good.find("frame")), "frame"},
        {"unknown record", good + "sea 1 2 3\n", "unknown record"},
    };
    for (const Case& c : cases) {
        MinimapPainting p;
        Report report(false);
        EXPECT_FALSE(p.parse(MinimapPainting::kSource, c.text, report)) << c.what;
        ASSERT_FALSE(report.errors().empty()) << c.what;
        EXPECT_NE(report.errors().front().find(c.message), std::string::npos) << c.what << ": " << report.errors().front();
    }
    // Alone, without the world and the maps, nothing is painted.
    const ContentFile alone{MinimapPainting::kSource, std::vector<uint8_t>(good.begin(), good.end())};
    std::vector<ContentFile> out;
    Report report(false);
    // The script itself is valid, so this refusal comes from the absent map sources. The first
    // message must name the world file.
    EXPECT_FALSE(MinimapPicturesModule().compile(alone, out, report));
    EXPECT_TRUE(out.empty());
    ASSERT_FALSE(report.errors().empty());
    EXPECT_NE(report.errors().front().find("world.terrain"), std::string::npos);
}

}  // namespace
