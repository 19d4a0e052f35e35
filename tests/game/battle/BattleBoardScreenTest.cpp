// A screenshot of the battle board over the presentation test data: tiles where the painting drew
// them, both sides' units with their men plates, the selected unit's reach highlighted and its path
// marked with dots and an arrow; then tints, markers, losses and the result banner on the same
// pictures. The board's frame is also written under "screenshots/" to be looked at.
#include "engine/base/Base.h"
#include "engine/render/RendererWin.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "tests/game/battle/BattleBoardScreen.h"
#include "tests/game/framework/PresentationData.h"
#include "tests/support/ArchivesSuite.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

using TestSupport::pixelIs;
using TestSupport::Rgb;
namespace Data = PresentationData;

Rgb rgb(uint32_t colour)
{
    return {int(colour >> 16 & 0xff), int(colour >> 8 & 0xff), int(colour & 0xff)};
}

// Camera units to the frame's pixels.
int px(float x)
{
    const LayersManager& layers = *LayersManager::instance();
    return int(std::floor((x - layers.leftEdge()) / layers.viewWidth() * 1024.0f));
}

int py(float y, int height)
{
    const LayersManager& layers = *LayersManager::instance();
    return int(std::floor((y - layers.topEdge()) / layers.viewHeight() * float(height)));
}

class BattleBoardShot : public TestSupport::ArchivesSuite<Data::Archives> {
protected:
    void TearDown() override { game.shutdown(); }

    // The board at 1024 x 768 over the test data.
    void start()
    {
        ASSERT_TRUE(data->ok());
        ASSERT_TRUE(screen_->ok());
        screen_->renderer().setDisplayMode(1024, 768, false);
        data->use();
        game.init();
    }

    TestSupport::LogCapture log;
    BattleBoardGame game;
};

TEST_F(BattleBoardShot, ABoardWithBothArmiesAndASelectedUnitsReachAndPath)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const TestSupport::Frame frame = screen_->run(game, 3);
    std::filesystem::create_directories("screenshots");
    frame.savePng("screenshots/battle-board-1024x768.png");

    BattleController& controller = game.screen.controller();
    BattleBoard& board = controller.board();
    const BattleUnit* selected = game.screen.selected();
    const BattleHex* destination = game.screen.destination();
    ASSERT_NE(destination, nullptr) << board.dump();
    const auto at = [&](const BattleHex& hex, int dx, int dy) { return frame.at(px(hex.x) + dx, py(hex.y, 768) + dy); };
    const auto failed = [&] { return "board:\n" + board.dump() + "frame: " + TestSupport::saveFailedFrame(frame); };

    // Every empty hex away from the selection shows its painted tile (or river piece); a
    // reachable one the mark over it at 76 / 255.
    int tiles = 0, highlights = 0;
    for (int r = 0; r < BattleBoard::kRows; ++r)
        for (int c = 0; c < BattleBoard::rowSize(r); ++c) {
            const BattleHex& hex = *board.hexAt(r, c);
            if (hex.unit || !hex.pathMarks.empty() || &hex == board.selection().cursorHex() ||
                hex.terrain == kTerrainBridge)
                continue;
            const Rgb tile = rgb(Data::hexColour(hex.hasEdge ? hex.edgeFrame : hex.tileFrame));
            const Rgb mark = rgb(Data::kMark);
            const auto mix = [](int over, int under) { return (over * 76 + under * 179 + 127) / 255; };
            const Rgb expected = hex.highlighted ? Rgb{mix(mark.r, tile.r), mix(mark.g, tile.g), mix(mark.b, tile.b)} : tile;
            // Right of the plate and the path mark that the row above may reach down over.
            const Rgb seen = at(hex, 58, 10);
            EXPECT_TRUE(pixelIs(frame, px(hex.x) + 58, py(hex.y, 768) + 10, expected, 3))
                << "hex " << r << "," << c << " highlighted " << int(hex.highlighted) << " seen " << seen.r << " "
                << seen.g << " " << seen.b << "; " << failed();
            ++(hex.highlighted ? highlights : tiles);
        }
    EXPECT_GT(highlights, 0);
    EXPECT_GT(tiles, 10);

    // Units: the first army takes side A's atlas (Army0) when the computer plays side 0, else side
    // B's (Army1), the second army the other; each has its plate under the men label.
    int seenUnits = 0;
    for (const BattleUnit* unit : board.allUnits()) {
        if (unit == selected)
            continue;
        const bool first = unit->side != controller.computerSide;
        const bool sideA = first == (controller.computerSide == 0);
        EXPECT_TRUE(pixelIs(frame, px(unit->x) + 45, py(unit->y, 768) + 3, rgb(sideA ? Data::kArmy0 : Data::kArmy1), 2))
            << failed();
        const LayersManager& layers = *LayersManager::instance();
        EXPECT_TRUE(pixelIs(frame, px(unit->x + layers.toCameraX(40)) + 2, py(unit->y + layers.toCameraY(75), 768) + 2,
                            rgb(Data::kInterfaceBox), 2))
            << "the plate; " << failed();
        ++seenUnits;
    }
    EXPECT_EQ(seenUnits, 2 * BattleBoardLayout::kUnitsPerSide - 1);

    // The path: a white dot centred on each hex before the destination, an arrow on it.
    const LayersManager& layers = *LayersManager::instance();
    for (const BattleHex* hex = destination; hex && hex != selected->hex; hex = hex->previous) {
        ASSERT_EQ(hex->pathMarks.size(), 1u);
        const float cx = hex->x + 0.5f * layers.toCameraX(47) * LayersManager::kDesignScaleX;
        const float cy = hex->y + 0.5f * layers.toCameraY(60) * LayersManager::kDesignScaleY;
        EXPECT_TRUE(pixelIs(frame, px(cx), py(cy, 768), {255, 255, 255}, 2)) << failed();
    }
}

TEST_F(BattleBoardShot, ABridgeLiesInTheMiddleOfItsRiverTile)
{
    ASSERT_NO_FATAL_FAILURE(start());
    BattleController& controller = game.screen.controller();
    BattleBoard& board = controller.board();
    // A hex that nothing else draws over: no unit, path mark, highlight or cursor on it, and no
    // unit's plate reaching down from the row above.
    const LayersManager& layers = *LayersManager::instance();
    const auto free = [&](const BattleHex& hex) {
        if (hex.unit || !hex.pathMarks.empty() || hex.highlighted || &hex == board.selection().cursorHex())
            return false;
        for (const BattleUnit* unit : board.allUnits())
            if (unit->hex && unit->hex->row + 1 == hex.row && std::fabs(unit->x - hex.x) < layers.toCameraX(80))
                return false;
        return true;
    };
    BattleHex* bridge = nullptr;
    for (int r = 1; r < BattleBoard::kRows && !bridge; ++r)
        for (int c = 0; c < BattleBoard::rowSize(r) && !bridge; ++c)
            if (free(*board.hexAt(r, c)))
                bridge = board.hexAt(r, c);
    ASSERT_NE(bridge, nullptr) << board.dump();
    controller.setHexEdge(bridge->row, bridge->column, 0, 2, 1);
    game.screen.boardSprites()->paintHexes();
    const TestSupport::Frame frame = screen_->run(game, 1);

    // The tile is 64 x 56 pixels, the bridge 32 x 40: it starts 16 pixels in and 8 down.
    using Data::kBridgeHeight, Data::kBridgeWidth, Data::kTileHeight, Data::kTileWidth;
    const int x = px(bridge->x), y = py(bridge->y, 768);
    const int left = x + (kTileWidth - kBridgeWidth) / 2, top = y + (kTileHeight - kBridgeHeight) / 2;
    const Rgb river = rgb(Data::hexColour(bridge->edgeFrame)), planks = rgb(Data::kBridge);
    const struct {
        const char* where;
        int x, y;
        Rgb colour;
    } points[] = {
        {"the river piece's upper left", x + 4, y + 4, river},
        {"the river piece's lower right", x + kTileWidth - 5, y + kTileHeight - 5, river},
        {"the bridge's upper left", left + 4, top + 4, planks},
        {"the bridge's lower right", left + kBridgeWidth - 5, top + kBridgeHeight - 5, planks},
    };
    for (const auto& p : points)
        EXPECT_TRUE(pixelIs(frame, p.x, p.y, p.colour, 2)) << p.where << "; " << TestSupport::saveFailedFrame(frame);
}

TEST_F(BattleBoardShot, EachBoardLayerDrawsWithTheLookOfItsAtlas)
{
    ASSERT_NO_FATAL_FAILURE(start());
    screen_->run(game, 1);
    // What the renderer sets once around each layer's items: the atlas texture, the colour (the
    // marks at 153 / 255, 60 %) and whether the items' own tints still apply. Side A's army (Army0)
    // stands on side 1's layer 4, side B's (Army1) on layer 5.
    AtlasesManager& atlases = *AtlasesManager::instance();
    const struct {
        uint8_t layer;
        uint8_t atlas;
        uint8_t alpha;
        bool ownTints;
    } rows[] = {
        {0, 28, 255, false}, {1, 27, 255, false}, {2, 29, 153, true},
        {4, 8, 255, true},   {5, 9, 255, true},   {7, 30, 255, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("layer " + std::to_string(row.layer));
        const Kestra::Graphics2D::Scene2D& layer = *LayersManager::instance()->layer(row.layer);
        ASSERT_TRUE(layer.useSharedAppearance);
        ASSERT_NE(layer.sharedAppearance.get(), nullptr);
        EXPECT_EQ(layer.materialFromLayer, !row.ownTints);
        EXPECT_EQ(layer.sharedAppearance->textureUnits.at(0)->texture.get(), atlases.atlasTexture(row.atlas).get());
        EXPECT_EQ(layer.sharedAppearance->material->colour.a, row.alpha);
    }
    EXPECT_FALSE(LayersManager::instance()->layer(3)->useSharedAppearance) << "the hover marker keeps its own";
}

TEST_F(BattleBoardShot, MarksLossesAndTheResultReachThePictures)
{
    ASSERT_NO_FATAL_FAILURE(start());
    screen_->run(game, 1);
    BattleController& controller = game.screen.controller();
    BattleBoard& board = controller.board();
    ArmySpriteProvider& armies = *board.spriteProvider();
    BattleUnit& own = *controller.firstUnits.back();
    BattleUnit& enemy = *controller.secondUnits.front();
    ASSERT_NE(own.picture, nullptr);
    const auto colour = [](const BattleUnit& unit) { return unit.picture->material()->colour; };

    own.setSpent(true);
    EXPECT_EQ(colour(own).r, 100) << "a spent unit is grey";
    own.setSpent(false);
    EXPECT_EQ(colour(own).r, 255);

    enemy.markRangedTarget();
    EXPECT_NE(armies.movedMarker(&enemy), nullptr) << "the computer's target shows its marker";
    enemy.resetMarks();
    EXPECT_EQ(armies.movedMarker(&enemy), nullptr);

    const int men = enemy.men;
    enemy.applyLosses(2, {.quiet = false, .visual = true});
    EXPECT_EQ(enemy.label->text(), std::to_wstring(men - 2));
    EXPECT_TRUE(armies.hitEffect(0)->isActive()) << "the hit flashes over the hex";
    enemy.applyLosses(enemy.men, {.quiet = false, .visual = true});
    EXPECT_FALSE(enemy.picture->isVisible()) << "a destroyed unit leaves the board's picture";

    board.showResult(true);
    ASSERT_NE(armies.resultBanner(), nullptr);
    EXPECT_TRUE(armies.resultBanner()->isVisible());
    const TestSupport::Frame frame = screen_->run(game, 1);
    const SpriteHandle& banner = *armies.resultBanner();
    EXPECT_TRUE(pixelIs(frame, px(banner.x()) + 6, py(banner.y(), 768) + 6, rgb(Data::kVictory), 2))
        << TestSupport::saveFailedFrame(frame);
}

TEST_F(BattleBoardShot, AMissileFliesOnThePathLayerAndLeavesItOnLanding)
{
    ASSERT_NO_FATAL_FAILURE(start());
    screen_->run(game, 1);
    BattleBoard& board = game.screen.controller().board();
    BattleSprites& sprites = *game.screen.boardSprites();
    ASSERT_NE(sprites.missile(), nullptr);
    // From the top-left hex to the bottom-right one, 16 ms a frame: mid-flight after a few frames.
    bool landed = false;
    board.missile().start(*board.hexAt(0, 0), *board.hexAt(5, 6), 0.1f, [&] { landed = true; });
    screen_->setFrameDelta(16.0f);
    TestSupport::Frame frame{};
    for (int i = 0; i < 6; ++i) {
        board.missile().update(board.clock());
        frame = screen_->run(game, 1);
    }
    ASSERT_FALSE(board.missile().idle());
    EXPECT_TRUE(sprites.missileShown());
    frame.savePng("screenshots/battle-missile.png");
    // The picture (white, centred on the flight's point a hex's middle further on) at its place.
    const SpriteHandle& missile = *sprites.missile();
    EXPECT_NEAR(missile.node()->rotation(), board.missile().rotation(), 0.001f);
    const LayersManager& layers = *LayersManager::instance();
    const float cx = board.missile().x() + 0.5f * layers.toCameraX(47) * LayersManager::kDesignScaleX;
    const float cy = board.missile().y() + 0.5f * layers.toCameraY(60) * LayersManager::kDesignScaleY;
    EXPECT_NEAR(missile.x(), cx, 1e-5f);
    EXPECT_TRUE(pixelIs(frame, px(cx), py(cy, 768), {255, 255, 255}, 2)) << TestSupport::saveFailedFrame(frame);
    for (int i = 0; i < 40 && !landed; ++i) {
        board.missile().update(board.clock());
        screen_->run(game, 1);
    }
    EXPECT_TRUE(landed);
    EXPECT_FALSE(sprites.missileShown()) << "the picture leaves the layer on landing";
}

}  // namespace

// A unit destroyed leaves nothing of its own on the board: the ring over the hex it was struck on
// goes with it, and its nation's banner stays down when a unit later selected on its old hex
// blinks there and walks on, leaving the hex empty.
TEST_F(BattleBoardShot, ADestroyedUnitLeavesNoRingAndNoBannerOnItsEmptyHex)
{
    ASSERT_NO_FATAL_FAILURE(start());
    screen_->run(game, 1);
    BattleController& controller = game.screen.controller();
    BattleBoard& board = controller.board();
    ArmySpriteProvider& armies = *board.spriteProvider();
    BattleUnit& own = *controller.firstUnits.back();
    BattleUnit& enemy = *controller.secondUnits.front();
    ASSERT_NE(enemy.banner, nullptr);
    BattleHex& struck = *enemy.hex;
    // A frame as the board's update makes it, with time passing for the blink.
    const auto frameWithBlink = [&] {
        for (BattleUnit* unit : board.allUnits())
            unit->updatePulse(300.0f);
        return screen_->run(game, 1);
    };

    // The player's unit strikes the enemy down; the exchange ends as the board ends it.
    board.selectPair(own.hex, &struck);
    enemy.applyLosses(enemy.men, {.quiet = false, .visual = true});
    board.onUnitDied(own.hex);
    board.onUnitDied(&struck);
    board.unmarkHex(own.hex);
    board.unmarkHex(&struck);
    board.selection().setTargetHex(nullptr);
    board.selection().setSelectedHex(nullptr);
    frameWithBlink();
    EXPECT_FALSE(armies.hoverMarker()->isVisible()) << "the ring stays over the empty hex of the unit struck down";

    // Another unit walks onto the hex, is selected there and blinks, then walks on to an empty hex.
    BattleHex* onward = nullptr;
    for (BattleHex* hex : board.neighbours(struck))
        if (hex && !hex->unit && !hex->impassable)
            onward = hex;
    ASSERT_NE(onward, nullptr);
    board.moveUnitTo(own, struck);
    board.selectUnit(&own, true);
    frameWithBlink();
    frameWithBlink();
    board.moveUnitTo(own, *onward);
    board.selectUnit(&own, true);
    frameWithBlink();
    const TestSupport::Frame seen = frameWithBlink();
    EXPECT_FALSE(enemy.banner->isVisible()) << "the fallen unit's banner is up";
    // What is drawn where the banner stands is the board without it.
    const SpriteHandle& banner = *enemy.banner;
    ASSERT_GT(banner.width(), 0.0f);
    enemy.banner->setVisible(false);
    const TestSupport::Frame without = screen_->run(game, 1);
    int differing = 0;
    for (int y = py(banner.y(), 768); y < py(banner.y() + banner.height(), 768); ++y)
        for (int x = px(banner.x()); x < px(banner.x() + banner.width()); ++x)
        {
            const Rgb a = seen.at(x, y), b = without.at(x, y);
            differing += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_EQ(differing, 0) << TestSupport::saveFailedFrame(seen);
}
