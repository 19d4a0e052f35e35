// The army sprite provider over the test data set: side atlases, unit pictures and icons, battle
// tiles drawn from a fixed random sequence, edge and bridge pieces, appearances and decorations.
#include "engine/core/GameRandom.h"
#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/AtlasesManager.h"
#include "game/world/PlayersManager.h"
#include "tests/game/framework/PresentationFixture.h"
#include "tests/game/framework/PresentationScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Kestra::GameRandom;

// Gives the provider a unit at a fixed screen point. The tests also pass its address, which serves
// as the key under which a unit's markers are shown, looked up and removed.
struct Place : ScreenPlaced {
    Kestra::Vec2 at;
    Place(float x, float y) : at{x, y} {}
    Kestra::Vec2 screenPosition() const override { return at; }
};

// Runs each provider test on a hand-stepped clock, with ten layers and two players whose tribe
// keys are 5 and 9. The tests call the provider, then read the result back from the atlas
// registry, the children of the layers and the sprites themselves, so nothing has to be drawn.
class ArmySprites : public Presentation::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // A fatal assertion leaves only the function it stands in, so a failed base SetUp still
        // returns here and the steps below would run on a half-built screen.
        if (HasFatalFailure())
            return;
        // The clock belongs to the shared base object, so the old pointer is kept here before it
        // is replaced and put back at the end of TearDown.
        previousTimer = Kestra::getBase()->timer;
        Kestra::getBase()->timer = timer.get();
        layers().createLayers(10);
        PlayersManager::setComputerPlayerMaker(nullptr);  // plain computer players: no AI runs here
        // The order matters: key 5 becomes side 0 and key 9 side 1, and the tests rely on atlases
        // 8 and 9 following from that.
        PlayersManager::instance()->addPlayer(5, true);
        PlayersManager::instance()->addPlayer(9, true);
    }
    void TearDown() override
    {
        // The provider goes first, while the layers its sprites sit on still exist. Left to the
        // fixture's destructor, it would outlive the base TearDown.
        provider.reset();
        ScreenFixture::TearDown();
        Kestra::getBase()->timer = previousTimer;
    }
    static AtlasesManager& atlases() { return *AtlasesManager::instance(); }
    // The frame of the atlas whose rectangle the sprite shows, or -1.
    static int frameOf(const SpriteHandle* sprite, uint8_t atlas)
    {
        // An atlas that isn't loaded gives null, which ends the loop before its first pass.
        const Kestra::TextureAtlasData* data = atlases().atlas(atlas);
        for (size_t i = 0; data && i < data->frames.size(); ++i)
            if (*data->frame(i) == sprite->node()->textureRect)
                return int(i);
        return -1;
    }
    size_t on(uint8_t layer) const { return layers().layer(layer)->children().size(); }
    void frame(float ms)
    {
        // Time moves before the update, so the provider sees the full step in this very frame.
        timer.step(ms);
        provider->update();
    }

    Presentation::HandTimer timer;
    Kestra::Timer* previousTimer = nullptr;
    // Built together with the fixture, before SetUp has run, so constructing a provider can't
    // depend on the layers, the players or the replaced clock.
    std::unique_ptr<ArmySpriteProvider> provider = std::make_unique<ArmySpriteProvider>();
};

TEST(ArmySpriteFrames, UnitTypesToArmyAtlasFrames)
{
    // The position in the list is the unit type: type 10 maps to frame 0 and type 24 to frame 27,
    // two pairs used again further down. Each frame from 0 to 30 occurs once, so no two types
    // share a picture.
    const std::vector<uint16_t> expected{18, 3,  13, 4,  10, 1, 14, 26, 24, 12, 0,  25, 2,  6,  5,
                                         7,  19, 17, 16, 11, 9, 8,  15, 23, 27, 22, 20, 21, 28, 29, 30};
    std::vector<uint16_t> got;
    for (unsigned type = 0; type <= 30; ++type)
        got.push_back(ArmySpriteProvider::unitFrame(type));
    EXPECT_EQ(got, expected);
}

TEST_F(ArmySprites, SidesDrawFromTheirPlayersAtlasAndAnUnknownTribeFromTheNeutralOne)
{
    // The reset leaves the cursor atlas 7 with a load count of 1, the starting point for the
    // checks on it below.
    atlases().reset();
    provider->setSideA(PlayersManager::instance()->armySideOfKey(5));
    provider->setSideB(PlayersManager::instance()->armySideOfKey(9));
    EXPECT_EQ(provider->sideA(), 0);
    EXPECT_EQ(provider->sideB(), 1);
    EXPECT_TRUE(atlases().isLoaded(8));
    EXPECT_TRUE(atlases().isLoaded(9));

    // The old side is unloaded before the new one is set, so that side's load of its atlas is
    // given back first.
    provider->unloadSideB();
    provider->setSideB(PlayersManager::instance()->armySideOfKey(77));
    EXPECT_EQ(provider->sideB(), ArmySpriteProvider::kNeutralSide);
    EXPECT_TRUE(atlases().isLoaded(24));
    EXPECT_NE(log.error.find("No player has the tribe key 77"), std::string::npos);
    EXPECT_EQ(atlases().loadCount(7), 1u) << "the cursors are left alone";
    // Falling back to the neutral side took a load of atlas 24, and the ordinary unload must give
    // that one back without touching the cursors' atlas or their registered appearance.
    provider->unloadSideB();
    EXPECT_FALSE(atlases().isLoaded(24));
    EXPECT_TRUE(atlases().isLoaded(7));
    EXPECT_TRUE(atlases().appearance(7));

    provider->unloadSideA();
    provider->useNeutralSideA();
    // The neutral side can also be chosen directly for side A, with no player lookup, and leads to
    // the same atlas 24 as the failed lookup did for side B.
    EXPECT_EQ(ArmySpriteProvider::armyAtlas(provider->sideA()), 24);
    EXPECT_FALSE(atlases().isLoaded(8));
}

TEST_F(ArmySprites, SideBFacesTheOtherWayAndIconsCoverTheirBoxUnmirrored)
{
    provider->setSideA(PlayersManager::instance()->armySideOfKey(5));
    provider->setSideB(PlayersManager::instance()->armySideOfKey(9));
    auto a = provider->createUnitSprite(10, true);
    auto b = provider->createUnitSprite(10, false);
    // Type 10 is frame 0. Side B's sprite must show this rectangle with left and right swapped,
    // which flips the picture without a second image.
    const Kestra::FrameRect stored = *atlases().atlas(9)->frame(0);
    EXPECT_EQ(frameOf(a.get(), 8), 0);
    EXPECT_EQ(b->node()->textureRect, (Kestra::FrameRect{stored.right, stored.top, stored.left, stored.bottom}));
    EXPECT_EQ(a->textureMaterial()->envMode, 1) << "MODULATE: the material's colour tints it";
    EXPECT_EQ(b->textureMaterial()->texture.get(), atlases().atlas(9)->texture.get());

    for (bool side : {true, false}) {
        auto icon = provider->createUnitIcon(24, side);
        EXPECT_EQ(frameOf(icon.get(), side ? 8 : 9), 27) << "never mirrored";
        EXPECT_EQ(icon->textureMaterial()->envMode, 0);
        // With pixels of equal scale the height is 60 x 64 / 48 = 80 against a box of 75, so the
        // icon keeps its proportions and isn't squeezed to fit.
        const float boxWidth = layers().toCameraX(64), boxHeight = layers().toCameraY(75);
        // 48 x 60 pixels scaled by 64 / 48: the width reaches the box, the height passes it.
        EXPECT_FLOAT_EQ(icon->width(), boxWidth);
        EXPECT_FLOAT_EQ(icon->height(), layers().toCameraY(60) * boxWidth / layers().toCameraX(48));
        EXPECT_GT(icon->height(), boxHeight);
    }

    // A frame without a size stays empty rather than dividing by it.
    auto missing = provider->createUnitIcon(40, true);
    // Type 40 lies beyond the types 0 to 30. Scaling its zero width up to the box would divide by
    // zero and could leave a NaN in the height, hence the separate check.
    EXPECT_EQ(missing->width(), 0.0f);
    EXPECT_FALSE(std::isnan(missing->height()));
}

TEST_F(ArmySprites, TilesTakeOneDrawFromTheirTerrainsSet)
{
    provider->loadBattleAtlases();
    // Frame 3 stands twice on purpose: with five entries, remainders 0 and 2 both pick it, so it
    // turns up twice as often as 4, 5 or 6.
    const std::vector<int> firstPlains{3, 4, 3, 5, 6};
    const auto range = [](int first, int count) {
        std::vector<int> out;
        for (int i = 0; i < count; ++i)
            out.push_back(first + i);
        return out;
    };
    // Pairs such as 1 and 8 or 2 and 9 share their sets. Only terrains 0, 2 and 9 change with the
    // tile variant. Terrain 40 stands for a number outside the list and gets the same single frame
    // 46 as 5, 6, 7 and 12.
    const struct {
        unsigned terrain;
        std::vector<int> first;
        std::vector<int> alternative;
    } sets[] = {
        {0, range(0, 3), range(22, 5)},   {1, range(8, 6), range(8, 6)},   {8, range(8, 6), range(8, 6)},
        {2, firstPlains, range(14, 8)},   {9, firstPlains, range(14, 8)},  {3, range(54, 10), range(54, 10)},
        {10, range(54, 10), range(54, 10)}, {4, range(27, 7), range(27, 7)}, {11, range(27, 7), range(27, 7)},
        {5, {46}, {46}}, {6, {46}, {46}}, {7, {46}, {46}}, {12, {46}, {46}}, {40, {46}, {46}},
    };
    const uint16_t states[][4] = {{1, 2, 3, 4}, {40000, 17, 9, 65000}, {12345, 0, 54321, 1}};
    for (const bool alternative : {false, true}) {
        provider->setTileVariant(alternative);
        for (const auto& set : sets) {
            const std::vector<int>& frames = alternative ? set.alternative : set.first;
            for (const auto& s : states) {
                SCOPED_TRACE("terrain " + std::to_string(set.terrain) + (alternative ? " alternative" : " first"));
                // The generator is set to the same state twice: first to learn the draw and the
                // state it leaves, then so that the provider makes that very draw itself.
                GameRandom::setState(s[0], s[1], s[2], s[3]);
                const uint32_t draw = GameRandom::next();
                const uint16_t afterOne[2] = {GameRandom::value1(), GameRandom::value2()};
                GameRandom::setState(s[0], s[1], s[2], s[3]);
                auto tile = provider->createTerrainTile(set.terrain);
                // The draw is reduced by the size of the set: in the five plains entries, a draw
                // of 12 leaves 2 and so picks frame 3.
                EXPECT_EQ(frameOf(tile.get(), 28), frames[draw % frames.size()]);
                // Battle tiles come from a shared random sequence, so one draw too many or too few
                // would shift every later result. The state after the call is therefore compared
                // as strictly as the frame.
                if (frames.size() == 1)
                    EXPECT_EQ(GameRandom::value1(), s[0]) << "a single tile makes no draw";
                else
                    EXPECT_EQ((std::vector<uint16_t>{GameRandom::value1(), GameRandom::value2()}),
                              (std::vector<uint16_t>{afterOne[0], afterOne[1]}))
                        << "exactly one draw";
                auto icon = provider->createTerrainIcon(set.terrain);
                // An icon shows the first frame of the set whatever the generator holds, so the
                // same terrain looks the same each time it is listed.
                EXPECT_EQ(frameOf(icon.get(), 28), frames[0]);
            }
        }
    }
}

TEST_F(ArmySprites, EdgeAndBridgePiecesByDirectionCode)
{
    provider->loadBattleAtlases();
    for (const bool alternative : {false, true}) {
        provider->setTileVariant(alternative);
        // Each variant has a block of ten frames: two for code 0, then one for each of codes 1 to
        // 8. The first block starts at 34, so code 1 gives 36 and code 8 gives 43; the alternative
        // block runs from 44 to 53.
        const int first = alternative ? 44 : 34;
        for (unsigned code = 1; code <= 8; ++code)
            EXPECT_EQ(frameOf(provider->createEdgePiece(code).get(), 28), first + 1 + int(code)) << code;
        for (const uint16_t seed : {1, 2, 3, 4, 5, 6}) {
            // Code 0 alone has two pictures and draws between them: an odd draw takes the first
            // frame of the block, an even one the second.
            GameRandom::setState(seed, 7, seed, 11);
            const bool odd = GameRandom::next() % 2 == 1;
            GameRandom::setState(seed, 7, seed, 11);
            EXPECT_EQ(frameOf(provider->createEdgePiece(0).get(), 28), odd ? first : first + 1);
        }
        GameRandom::setState(9, 9, 9, 9);
        EXPECT_EQ(provider->createEdgePiece(9), nullptr);
        EXPECT_EQ(GameRandom::value1(), 9) << "no draw above 8";
    }
    // Indexed by direction code: 0 to 2 show frame 0, 3 and 4 frame 1, 5 to 8 frame 2. Unlike
    // edges, bridges have no alternative set and come from atlas 27.
    const int bridges[] = {0, 0, 0, 1, 1, 2, 2, 2, 2};
    for (unsigned code = 0; code <= 8; ++code)
        EXPECT_EQ(frameOf(provider->createBridgePiece(code).get(), 27), bridges[code]) << code;
    EXPECT_EQ(provider->createBridgePiece(9), nullptr);
}

TEST_F(ArmySprites, TheBattleLayersAppearances)
{
    provider->loadBattleAtlases();
    provider->setSideA(PlayersManager::instance()->armySideOfKey(5));
    provider->setSideB(PlayersManager::instance()->armySideOfKey(9));
    // Hexes and bridges reuse the appearances registered with the atlases, so the pointers must be
    // equal. The four looks in the table are asked for through create calls and checked by their
    // contents.
    EXPECT_EQ(provider->hexAppearance().get(), atlases().appearance(28).get());
    EXPECT_EQ(provider->bridgeAppearance().get(), atlases().appearance(27).get());
    const struct {
        const char* what;
        Kestra::CountedRef<Kestra::Appearance> look;
        uint8_t atlas;
        // 153 is 60 percent of 255, so only the marks let the ground show through. Blending is
        // expected on the opaque rows as well.
        uint8_t alpha;
        int32_t envMode;
    } rows[] = {
        {"marks", provider->createMarkAppearance(), 29, 153, 1},
        {"side A", provider->createSideAAppearance(), 8, 255, 1},
        {"side B", provider->createSideBAppearance(), 9, 255, 1},
        {"paths", provider->createPathAppearance(), 30, 255, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.look->material->colour.a, r.alpha);
        EXPECT_TRUE(r.look->material->blending);
        EXPECT_EQ(r.look->textureUnits.at(0)->texture.get(), atlases().atlas(r.atlas)->texture.get());
        EXPECT_EQ(r.look->textureUnits.at(0)->envMode, r.envMode);
    }
}

TEST_F(ArmySprites, TheHoverMarkerFollowsItsTargetUnlessItIsTheSame)
{
    provider->loadBattleAtlases();
    provider->createSelectionMarkers();
    SpriteHandle* marker = provider->hoverMarker();
    ASSERT_NE(marker, nullptr);
    // The marker is put on layer 3 at once but hidden, and calls with a target only move and show
    // it.
    EXPECT_FALSE(marker->isVisible());
    EXPECT_EQ(on(3), 1u);

    // Terrain 5 has a single frame, so this tile doesn't depend on the random state.
    auto tile = provider->createTerrainTile(5);
    tile->moveTo(0.1f, 0.2f);
    tile->node()->setScale(1.5f, 1.5f);
    provider->setHoverMarker(tile->node(), false);
    EXPECT_TRUE(marker->isVisible());
    EXPECT_FLOAT_EQ(marker->x(), 0.1f);
    EXPECT_FLOAT_EQ(marker->node()->scale().y, 1.5f);
    // The tile moves from 0.1 to 0.3 while staying the same node. Without the force flag the
    // marker keeps its old place; with it, position is copied again, which is what a caller needs
    // after moving a target.
    tile->moveTo(0.3f, 0.2f);
    provider->setHoverMarker(tile->node(), false);
    EXPECT_FLOAT_EQ(marker->x(), 0.1f) << "the same target changes nothing";
    provider->setHoverMarker(tile->node(), true);
    EXPECT_FLOAT_EQ(marker->x(), 0.3f);
    provider->setHoverMarker(nullptr, false);
    EXPECT_FALSE(marker->isVisible());
    provider->removeSelectionMarkers();
    EXPECT_EQ(on(3), 0u);
    EXPECT_EQ(provider->hoverMarker(), nullptr);
    // With the markers removed there is nothing to place, and the call simply has to return. The
    // same holds for the calls after releaseEffects in the hit test.
    provider->setHoverMarker(tile->node(), true);
}

TEST_F(ArmySprites, HitsFlashInTwoSlotsWithTheirNumbers)
{
    provider->loadBattleAtlases();
    provider->createHitEffects();
    EXPECT_EQ(on(9), 2u) << "the two hidden numbers";
    const Place first(0.0f, 0.0f), second(0.2f, 0.1f), third(-0.3f, 0.2f);

    provider->showHit(first, 3);
    const SpriteHandle& flash = *provider->hitEffect(0)->sprite();
    // The unit stands at 0, so the flash's position is the bare offset: half the difference
    // between a 47 x 60 design box and the 40 x 40 picture, which centres the one in the other.
    EXPECT_FLOAT_EQ(flash.x(), (layers().designX(47) - layers().toCameraX(40)) / 2);
    EXPECT_FLOAT_EQ(flash.y(), (layers().designY(60) - layers().toCameraY(40)) / 2);
    EXPECT_EQ(provider->damageText(0)->text(), L"-3");
    EXPECT_TRUE(provider->damageText(0)->visible);
    EXPECT_FLOAT_EQ(provider->damageText(0)->position().y, 0.0f);
    // The two numbers stay on the layer even while hidden; a flash joins it only when a hit is
    // shown, which makes three.
    EXPECT_EQ(on(9), 3u);

    // Slot 0 is still running at 250 ms, so the next hit has to take slot 1.
    frame(250);
    provider->showHit(second, 5);
    EXPECT_TRUE(provider->hitEffect(1)->isActive());
    EXPECT_EQ(provider->damageText(1)->text(), L"-5");
    frame(250);
    // Both slots are busy now, at 500 and 250 ms. The third hit takes over slot 1 together with
    // its number and position, and slot 0 runs on undisturbed.
    provider->showHit(third, 7);
    EXPECT_EQ(provider->hitEffect(1)->elapsed(), 0.0f) << "a third hit restarts the second slot";
    EXPECT_EQ(provider->damageText(1)->text(), L"-7");
    EXPECT_FLOAT_EQ(provider->hitEffect(1)->sprite()->y(), 0.2f + (layers().designY(60) - layers().toCameraY(40)) / 2);

    // The number's alpha is the low byte of 255 x the flash's: 256 - a.
    frame(250);
    // Slot 0 is at 750 ms and slot 1 at 250. A linear fade from 255 over 1000 ms gives 63.75 and
    // 191.25, cut to 63 and 191.
    const float flashAlpha = provider->hitEffect(0)->currentAlpha();
    EXPECT_EQ(flashAlpha, 63.0f);
    // 255 x 63 = 16065, whose low byte is 193 = 256 - 63. The number therefore grows more solid
    // while its flash fades.
    EXPECT_EQ(provider->damageAlpha(0), 256 - 63);
    EXPECT_EQ(provider->damageAlpha(1), 256 - 191);
    EXPECT_NEAR(provider->damageText(0)->position().y, -0.00007f * 750, 1e-6f) << "the numbers rise";

    // A hit without casualties flashes and leaves the slot's number as it was.
    frame(300);
    EXPECT_FALSE(provider->hitEffect(0)->isActive());
    EXPECT_FALSE(provider->damageText(0)->visible) << "hidden once its flash ended";
    provider->showHit(first, 0);
    EXPECT_TRUE(provider->hitEffect(0)->isActive());
    EXPECT_FALSE(provider->damageText(0)->visible);
    EXPECT_EQ(provider->damageText(0)->text(), L"-3");
    provider->showHit(third, 0);
    EXPECT_EQ(provider->hitEffect(1)->elapsed(), 0.0f);
    EXPECT_TRUE(provider->damageText(1)->visible) << "the earlier number stays and fades with the new flash";
    EXPECT_EQ(provider->damageText(1)->text(), L"-7");

    provider->releaseEffects();
    EXPECT_EQ(on(9), 0u) << "running flashes come off too";
    EXPECT_EQ(provider->hitEffect(0), nullptr);
    provider->showHit(first, 2);
    provider->update();
}

TEST_F(ArmySprites, MarkersMovedWinsOverAttackedAndBobOverTheirUnits)
{
    provider->loadBattleAtlases();
    const Place unit(0.1f, 0.2f), other(-0.2f, 0.0f);
    // A unit has at most one of the two markers. The three calls try both orders: moved replaces
    // an attacked marker already shown, and attacked is refused once moved is there.
    provider->showAttackedMarker(&unit);
    ASSERT_NE(provider->attackedMarker(&unit), nullptr);
    EXPECT_EQ(on(9), 1u);
    provider->showMovedMarker(&unit);
    EXPECT_EQ(provider->attackedMarker(&unit), nullptr) << "attacked, then moved: only the moved one";
    ASSERT_NE(provider->movedMarker(&unit), nullptr);
    EXPECT_EQ(on(9), 1u);
    provider->showAttackedMarker(&unit);
    EXPECT_EQ(provider->attackedMarker(&unit), nullptr) << "a unit that moved never gets it";
    provider->showAttackedMarker(&other);

    // The loop below recomputes the bobbing independently: 100 ms at 0.00007 per ms is 0.007 a
    // frame, or 1.05 of travel over 150 frames, enough to meet both limits.
    const float top = layers().designY(25);
    const float step = 100.0f, perStep = step * 0.00007f;
    float expected = 0.0f, direction = 1.0f;
    bool turnedAtTop = false, turnedAtBottom = false;
    for (int i = 0; i < 150; ++i) {
        frame(step);
        expected += perStep * direction;
        // At a limit the offset is set exactly to it and the overshoot is dropped, not reflected.
        // The next frame then starts from the limit in the other direction.
        if (expected >= top) {
            expected = top;
            direction = -direction;
            turnedAtTop = true;
        } else if (expected <= 0.0f) {
            expected = 0.0f;
            direction = -direction;
            turnedAtBottom = true;
        }
        // Fatal on purpose, since each value builds on the one before and a first mismatch would
        // repeat in the frames that follow.
        ASSERT_NEAR(provider->markerBob(), expected, 1e-5f) << i;
        EXPECT_GE(provider->markerBob(), 0.0f);
        EXPECT_LE(provider->markerBob(), top);
    }
    EXPECT_TRUE(turnedAtTop && turnedAtBottom);
    const SpriteHandle& moved = *provider->movedMarker(&unit);
    EXPECT_FLOAT_EQ(moved.x(), 0.1f + layers().designX(12.5f));
    // The bob is subtracted because y grows downwards: a larger offset lifts the marker higher
    // above its unit.
    EXPECT_FLOAT_EQ(moved.y(), 0.2f - layers().designY(10) - provider->markerBob());
    EXPECT_FLOAT_EQ(provider->attackedMarker(&other)->x(), -0.2f + layers().designX(12.5f));

    provider->removeUnitMarkers(&unit);
    EXPECT_EQ(provider->movedMarker(&unit), nullptr);
    // Of the two markers only the other unit's is left, so removal goes by unit and doesn't clear
    // the layer.
    EXPECT_EQ(on(9), 1u);
}

TEST_F(ArmySprites, TheResultBannerIsReplacedAndCentred)
{
    atlases().reset();
    provider->showBattleResult(true);
    ASSERT_NE(provider->resultBanner(), nullptr);
    EXPECT_EQ(frameOf(provider->resultBanner(), 6), -1) << "inset by half a texel";
    const float w = layers().toCameraX(256), h = layers().toCameraY(64);
    EXPECT_FLOAT_EQ(provider->resultBanner()->width(), w);
    // Centred on the battlefield (the view less the panels' 200 design units at the right), where
    // the battle's summary shows too.
    EXPECT_FLOAT_EQ(provider->resultBanner()->x(),
                    layers().leftEdge() + (layers().viewWidth() - layers().designX(200)) / 2 - w / 2);
    // The view's vertical middle is y = 0, so half the height above it centres the banner.
    EXPECT_FLOAT_EQ(provider->resultBanner()->y(), -h / 2);
    const Kestra::FrameRect victory = *atlases().atlas(6)->frame(59);
    EXPECT_FLOAT_EQ(provider->resultBanner()->node()->textureRect.top, victory.top + 0.5f / 2048) << "half a texel of the 2048-high page";

    provider->showBattleResult(false);
    EXPECT_EQ(on(9), 1u) << "the first banner is gone from the layer";
    const Kestra::FrameRect defeat = *atlases().atlas(6)->frame(11);
    // If both outcomes had the same top edge, the next check would pass even with the wrong
    // picture.
    EXPECT_NE(defeat.top, victory.top);
    EXPECT_FLOAT_EQ(provider->resultBanner()->node()->textureRect.top, defeat.top + 0.5f / 2048);
    // The inset is half a texel in each direction, and the page is 1024 wide but 2048 high, so the
    // step to the right is twice the step down.
    EXPECT_FLOAT_EQ(provider->resultBanner()->node()->textureRect.left, defeat.left + 0.5f / 1024);
}

TEST_F(ArmySprites, TheDestructorFreesWhatItHoldsWithoutTheScreensLayers)
{
    // One of each kind of held object is created first: hover marker, flashes with numbers, a unit
    // marker and the banner. The destructor then has to deal with all of them.
    provider->loadBattleAtlases();
    const Place unit(0.0f, 0.0f);
    provider->createSelectionMarkers();
    provider->createHitEffects();
    provider->showHit(unit, 4);
    provider->showMovedMarker(&unit);
    provider->showBattleResult(true);
    // This is the reverse of the order in TearDown, which frees the provider first. TearDown's own
    // reset later finds an empty pointer and does nothing.
    LayersManager::destroy();
    EXPECT_EQ(LayersManager::existing(), nullptr);
    provider.reset();
    EXPECT_EQ(LayersManager::existing(), nullptr) << "the layers were not built again to be touched";
}

}  // namespace
