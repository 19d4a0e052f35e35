// The minimap: markers, view rectangle and pointer on one mapping of hexes onto the picture's inner
// area, objective cities blinking, markers paired only with armies and cities that exist, the
// diplomacy presentation's frames and colours, and no minimap for a type without a picture.
#include "game/campaign/MapBackground.h"
#include "game/campaign/Minimap.h"
#include "game/data/MinimapPictures.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/SpriteHandle.h"
#include "game/world/CampaignObjectives.h"
#include "game/world/CampaignRules.h"
#include "tests/game/campaign/CampaignFixture.h"

#include <cmath>

using namespace CampaignTest;
using WorldTest::hex;

namespace {

class MinimapTest : public CampaignFixture {
protected:
    // A map of w x h hexes of campaign type 0 (picture 46, 256 x 156), scrolled by a scroller
    // over its background, with two players.
    void makeWorld(uint8_t w, uint8_t h, int type = 0)
    {
        // The camera of a map before the map.
        minimap.reset();
        scroller.reset();
        makeMap(w, h);
        background = std::make_unique<MapBackground>(w, h, type, 1024, 768);
        scroller = std::make_unique<MapScroller>(CampaignServices::fromSingletons(), 1024, 768, map.get(),
                                                 background.get(), [] { return nullptr; });
        minimap =
            std::make_unique<Minimap>(CampaignServices::fromSingletons(), map.get(), scroller.get(), &rules, type);
        layers().createLayers(9);
        red = addPlayer(1);
        blue = addPlayer(2);
    }
    void frame(float ms = 16.0f)
    {
        timer.step(ms);
        minimap->update();
    }
    size_t onLayer(uint8_t layer) { return layers().layer(layer)->children().size(); }

    CampaignRules rules;
    std::unique_ptr<MapBackground> background;
    std::unique_ptr<MapScroller> scroller;
    std::unique_ptr<Minimap> minimap;
    Player* red = nullptr;
    Player* blue = nullptr;
};

TEST_F(MinimapTest, MarkersRectangleAndPointerShareOneMappingOfHexes)
{
    makeWorld(20, 15);
    City* city = addCity(1, hex(10, 6));
    addArmy(2, hex(0, 0), {0});
    ASSERT_TRUE(minimap->build(6, 7, false));
    frame();
    const LayersManager& l = layers();
    const MapPoint picture = minimap->picturePosition();
    ASSERT_EQ(minimap->scaleX(), 0.3f);
    // Column 10 of 20 lies 4 pixels plus half the inner width (256 design units less 8 pixels)
    // from the picture's left edge, before scaling by 0.3.
    const float inner = l.toCameraX(l.toPixelsX(l.designX(256)) - 8);
    const SpriteHandle& marker = *minimap->cityMarkers().at(0);
    EXPECT_NEAR(marker.x(), picture.x + 0.3f * (l.toCameraX(4) + inner / 2), 1e-4f);
    EXPECT_EQ(minimap->cityFrames().at(0), GameData::kFirstCityMarker + city->ownerIndex());
    EXPECT_EQ(minimap->armyFrames().at(0), blue->id());
    EXPECT_NEAR(marker.width(), 0.3f * l.designX(8), 1e-5f);
    EXPECT_NEAR(marker.height(), 0.3f * l.designY(9), 1e-5f);

    // Scrolled by 3 columns and 2 rows, the rectangle's corner sits on the marker corner of hex
    // (3, 2), and it spans the columns and rows the view shows.
    scroller->scrollTo(3 * 76, 2 * 66);
    for (int i = 0; i < 200 && scroller->mode()->isScrolling(); ++i)
        scroller->update();
    ASSERT_EQ(scroller->x(), 3 * 76);
    frame();
    const MapPoint corner = minimap->markerPosition(hex(3, 2));
    EXPECT_NEAR(minimap->rectangle()->position().x, corner.x, 1e-4f);
    EXPECT_NEAR(minimap->rectangle()->position().y, corner.y, 1e-4f);
    EXPECT_NEAR(minimap->rectangleWidth(), inner * (1024.0f / 76) / 20, 1e-4f);
    EXPECT_EQ(minimap->rectangle()->scale().x, 0.3f);
    EXPECT_NEAR(minimap->rectangle()->points[2].x, minimap->rectangleWidth(), 1e-6f) << "whole inside the map";

    // Scrolled to the far corner, the view reaches past the map's last column and row: its
    // outline stops at the picture's inner edges.
    scroller->scrollTo(scroller->maxX(), scroller->maxY());
    for (int i = 0; i < 400 && scroller->mode()->isScrolling(); ++i)
        scroller->update();
    frame();
    const Kestra::Graphics2D::Line2D& outline = *minimap->rectangle();
    const float innerRight = picture.x + 0.3f * (l.toCameraX(4) + inner);
    EXPECT_LE(outline.position().x + 0.3f * outline.points[2].x, innerRight + 1e-5f);
    EXPECT_LE(outline.points[2].x, minimap->rectangleWidth());
    for (const auto& point : outline.points) {
        EXPECT_LE(outline.position().x + 0.3f * point.x, picture.x + 0.3f * minimap->pictureWidth() + 1e-5f);
        EXPECT_LE(outline.position().y + 0.3f * point.y, picture.y + 0.3f * minimap->pictureHeight() + 1e-5f);
    }

    // A press on the top-left corner scrolls to (0, 0) less half a view, clamped to (0, 0); a press
    // on a marker centres its hex within a column and a row.
    EXPECT_TRUE(minimap->onPointer(picture.x, picture.y));
    EXPECT_LT(minimap->scrollTargetX(picture.x), 0);
    EXPECT_EQ(scroller->mode()->targetX(), 0);
    EXPECT_EQ(scroller->mode()->targetY(), 0);
    const MapPoint at = minimap->markerPosition(hex(15, 11));
    ASSERT_TRUE(minimap->onPointer(at.x + 0.001f, at.y + 0.001f));
    const MapPoint centre = map->nodeScreenPosition(hex(15, 11));
    EXPECT_NEAR(scroller->mode()->targetX(), centre.x - 512, 76);
    EXPECT_NEAR(scroller->mode()->targetY(), std::min<float>(centre.y - 384, scroller->maxY()), 66);
    // Outside the picture nothing is taken.
    EXPECT_FALSE(minimap->onPointer(picture.x - 0.01f, picture.y));
    EXPECT_FALSE(minimap->contains(picture.x, picture.y + minimap->pictureHeight() * 0.3f + 0.01f));
}

TEST_F(MinimapTest, AnUnmetObjectiveCityBlinksEveryHalfSecondUntilMetAndRefreshed)
{
    makeWorld(8, 6);
    addCity(1, hex(1, 1));
    City* target = addCity(2, hex(5, 3));
    std::vector<std::unique_ptr<CampaignObjective>> objectives;
    objectives.push_back(std::make_unique<CityTakenObjective>(hex(5, 3)));
    rules.setObjectives(std::move(objectives));
    ASSERT_TRUE(minimap->build(6, 7, false));
    frame();
    ASSERT_EQ(minimap->blinkingMarkers().size(), 1u);
    EXPECT_EQ(minimap->blinkingMarkers()[0], minimap->cityMarkers()[1].get());
    EXPECT_TRUE(minimap->isObjectiveCity(*target));
    // At 16 ms a frame: visible for 31 more frames (0.512 s in all), hidden for 32, visible again.
    SpriteHandle& blinking = *minimap->cityMarkers()[1];
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_TRUE(blinking.isVisible());
    frame();
    EXPECT_FALSE(blinking.isVisible());
    for (int i = 0; i < 31; ++i)
        frame();
    EXPECT_FALSE(blinking.isVisible());
    frame();
    EXPECT_TRUE(blinking.isVisible());
    EXPECT_TRUE(minimap->cityMarkers()[0]->isVisible());

    const_cast<CampaignRules::ObjectiveEntry&>(rules.objectives()[0]).status = 1;
    minimap->rebuildCities();
    EXPECT_TRUE(minimap->blinkingMarkers().empty());
    EXPECT_FALSE(minimap->isObjectiveCity(*target));
}

TEST_F(MinimapTest, MarkersArePairedOnlyWithArmiesThatExistUntilTheNextRefresh)
{
    makeWorld(8, 6);
    addArmy(1, hex(1, 1), {0});
    ASSERT_TRUE(minimap->build(6, 7, false));
    frame();
    ASSERT_EQ(minimap->armyMarkers().size(), 1u);
    // An army added without a refresh: no marker is read or made for it.
    addArmy(2, hex(4, 4), {0});
    frame();
    EXPECT_EQ(minimap->armyMarkers().size(), 1u);
    // One removed without a refresh: the marker left over is not paired with anything.
    ArmiesManager::instance()->removeArmy(ArmiesManager::instance()->allArmies()[0]);
    ArmiesManager::instance()->removeArmy(ArmiesManager::instance()->allArmies()[0]);
    frame();
    minimap->rebuildCities();
    EXPECT_TRUE(minimap->armyMarkers().empty());

    // A second build starts over: the old sprites leave the layers and the first update makes
    // the markers of the armies of the moment.
    addArmy(1, hex(2, 2), {0});
    const size_t pictureLayer = onLayer(6);
    ASSERT_TRUE(minimap->build(6, 7, false));
    EXPECT_EQ(onLayer(6), pictureLayer);
    addArmy(2, hex(3, 3), {0});
    frame();
    EXPECT_EQ(minimap->armyMarkers().size(), 2u);
    EXPECT_EQ(onLayer(7), 2u);
    minimap->detach();
    EXPECT_EQ(onLayer(6), 0u);
    EXPECT_EQ(onLayer(7), 0u);
}

TEST_F(MinimapTest, TheDiplomacyPresentationFramesThePictureAndColoursOnlyTheViewersMarkers)
{
    struct Case {
        int type;
        uint16_t first, second;
    };
    // Picture 58 (151 x 208) is tall for the 247 x 170 box, picture 51 (256 x 128) wide.
    for (const Case& c : {Case{15, 21, 22}, Case{19, 23, 20}}) {
        SCOPED_TRACE(c.type);
        makeWorld(8, 6, c.type);
        addCity(1, hex(1, 1));
        addCity(2, hex(5, 1));
        addArmy(1, hex(2, 2), {0});
        addArmy(2, hex(3, 3), {0});
        ASSERT_TRUE(minimap->build(0, 1, true));
        EXPECT_EQ(minimap->frameSpriteFrame(0), c.first);
        EXPECT_EQ(minimap->frameSpriteFrame(1), c.second);
        EXPECT_EQ(minimap->rectangle(), nullptr);
        minimap->setViewingPlayer(blue);
        EXPECT_EQ(minimap->cityFrames(), (std::vector<uint16_t>{33, uint16_t(17 + blue->id())}));
        EXPECT_EQ(minimap->armyFrames(), (std::vector<uint16_t>{16, blue->id()}));
        EXPECT_EQ(minimap->blinkingMarkers(),
                  (std::vector<SpriteHandle*>{minimap->cityMarkers()[1].get(), minimap->armyMarkers()[1].get()}));
        // The fitted picture fills the box along its longer side.
        const float w = minimap->pictureWidth() * minimap->scaleX(), h = minimap->pictureHeight() * minimap->scaleY();
        EXPECT_NEAR(c.first == 21 ? h : w, c.first == 21 ? layers().toCameraY(170) : layers().toCameraX(247), 1e-4f);
        // The side frames are stretched to the picture's height; the top and bottom ones keep their
        // own size.
        for (int i = 0; i < 2; ++i) {
            const SpriteHandle& frameSprite = *minimap->frameSprite(i);
            const Kestra::Vec2 own =
                AtlasesManager::instance()->frameSize(AtlasesManager::kInterface, minimap->frameSpriteFrame(i));
            EXPECT_NEAR(frameSprite.width(), own.x, 1e-4f) << "frame " << i;
            EXPECT_NEAR(frameSprite.height(), c.first == 21 ? h : own.y, 1e-4f) << "frame " << i;
        }
        minimap.reset();
        WorldTest::destroyServicesAndAI();
        layers().clearLayers();
    }
}

TEST_F(MinimapTest, NoMinimapForATypeWithoutAPictureNorDivisionByZeroOnAnEmptyMap)
{
    makeWorld(8, 6, 29);
    EXPECT_FALSE(minimap->build(6, 7, false));
    EXPECT_FALSE(minimap->isBuilt());
    frame();
    EXPECT_FALSE(minimap->contains(0, 0));
    EXPECT_FALSE(minimap->onPointer(0, 0));
    EXPECT_EQ(onLayer(6), 0u);

    Minimap empty(CampaignServices::fromSingletons(), nullptr, nullptr, nullptr, 9);
    ASSERT_TRUE(empty.build(6, 7, false));
    const MapPoint at = empty.markerPosition(hex(3, 3));
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y));
    EXPECT_EQ(empty.rectangleWidth(), 0.0f);
    EXPECT_EQ(empty.scrollTargetX(empty.picturePosition().x + 0.01f), 0);
    EXPECT_TRUE(empty.onPointer(empty.picturePosition().x + 0.01f, empty.picturePosition().y + 0.01f));
}

}  // namespace
