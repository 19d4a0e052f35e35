// The campaign background without a window: the tiles of the window by campaign type, their places
// after a scroll, blank squares for missing pictures (logged once), reloading after a detach.
#include "game/campaign/MapBackground.h"
#include "game/framework/SpriteHandle.h"
#include "tests/game/framework/PresentationFixture.h"

namespace {

class MapBackgroundTest : public Presentation::Fixture {};

TEST_F(MapBackgroundTest, NamesTheTilesOfTheCampaignsWindow)
{
    // VictoryofDefeated (959, 460): picture columns 1-4, rows 0-2.
    MapBackground bg(16, 12, 9, 1024, 768);
    EXPECT_EQ(bg.width(), 1421);
    EXPECT_EQ(bg.height(), 808);
    ASSERT_EQ(bg.tiles().columnCount, 4);
    ASSERT_EQ(bg.tiles().rowCount, 3);
    EXPECT_EQ(bg.tile(0, 0).name(), "mapa_2");
    EXPECT_EQ(bg.tile(3, 2).name(), "mapa_19");
    // An unknown type shows the picture from (0, 0).
    MapBackground unknown(4, 3, 40, 1024, 600);
    EXPECT_EQ(unknown.width(), 1208);
    EXPECT_EQ(unknown.height(), 600);
    EXPECT_EQ(unknown.tile(0, 0).name(), "mapa_1");
    EXPECT_EQ(unknown.tiles().columnCount, 3);
    EXPECT_EQ(unknown.tiles().rowCount, 2);
}

TEST_F(MapBackgroundTest, PlacesEveryTileByTheScrollAndTheWindowsOffset)
{
    layers().createLayers(1);
    MapBackground bg(16, 12, 9, 1024, 768);
    bg.attach();
    bg.setScroll(100, 50);
    EXPECT_EQ(bg.scrollX(), 100 + 447);
    EXPECT_EQ(bg.scrollY(), 50 + 460);
    bg.placeVisibleTiles();
    const BackgroundTile& tile = bg.tile(1, 0);
    ASSERT_NE(tile.sprite(), nullptr);
    EXPECT_FLOAT_EQ(tile.sprite()->x(), layers().leftEdge() + layers().toCameraX(512 - (100 + 447)));
    EXPECT_FLOAT_EQ(tile.sprite()->y(), layers().topEdge() + layers().toCameraY(-(50 + 460)));
    EXPECT_FLOAT_EQ(tile.sprite()->width(), layers().toCameraX(512));
    EXPECT_EQ(layers().layer(0)->children().size(), 12u);
}

TEST_F(MapBackgroundTest, AMissingPictureIsABlankSquareLoggedOnceAndADetachLoadsAgain)
{
    layers().createLayers(1);
    MapBackground bg(4, 3, 4, 1024, 768);
    EXPECT_EQ(bg.textureLoads(), 0u);
    bg.attach();
    EXPECT_EQ(bg.textureLoads(), 6u);
    bg.attach();  // already attached: nothing loads
    bg.placeVisibleTiles();
    bg.placeVisibleTiles();
    EXPECT_EQ(bg.textureLoads(), 6u);
    ASSERT_NE(bg.tile(0, 0).sprite(), nullptr);
    EXPECT_FALSE(bg.tile(0, 0).textureReady());
    EXPECT_EQ(bg.tile(0, 0).sprite()->textureMaterial(), nullptr);
    bg.detach();
    EXPECT_EQ(bg.tile(0, 0).sprite(), nullptr);
    EXPECT_TRUE(layers().layer(0)->children().empty());
    bg.setScroll(0, 0);  // attaches again
    EXPECT_EQ(bg.textureLoads(), 12u);
    size_t lines = 0;
    for (size_t at = log.error.find("mapa_1.tex"); at != std::string::npos; at = log.error.find("mapa_1.tex", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u);
}

}  // namespace
