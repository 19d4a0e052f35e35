// A test screen of the campaign map's cities in the engine's window: QBabylon loaded from archives
// the test builds, one city fortified, the cities' figures, banners, garrison markers and the border
// marks between owners as the map's city view draws them, and the marks following a capture. The
// frame is written as "screenshots/world-cities-and-borders.png".
#include "engine/base/Base.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/render/RendererWin.h"
#include "game/app/Game.h"
#include "game/campaign/BorderFigure.h"
#include "game/campaign/CampaignLoad.h"
#include "game/campaign/CityFigure.h"
#include "game/campaign/CityMapView.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/world/Building.h"
#include "tests/game/ai/AIWorldFixture.h"
#include "tests/game/app/MapScreenKit.h"
#include "tests/support/Screen.h"

#include <filesystem>
#include <functional>
#include <set>
#include <utility>

namespace {

using TestSupport::Rgb;

const char* const kOwnerColours[4] = {"ff0000", "00ff00", "ffff00", "ff00ff"};
const Rgb kOwnerRgb[4] = {{255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {255, 0, 255}};
namespace fs = std::filesystem;

// The map's atlases (black node sprites the size of a hex cell, the figures below) and QBabylon's
// sources, built into archives.
MapScreenKit::MapData mapData()
{
    // Figures: the city 40 x 40 grey, the fortified city 40 x 40 blue; banners 12 x 24 in the
    // owner's colour; the garrison marker 10 x 10 white; army figures 40 x 40 orange.
    std::string figures, borders;
    for (int i = 0; i < 101; ++i) {
        if (i == 32)
            figures += "frame 32 40 40 808080\n";
        else if (i >= 33 && i <= 35)
            figures += "frame " + std::to_string(i) + " 40 40 2040e0\n";
        else if (i >= 36 && i <= 51)
            figures += "frame " + std::to_string(i) + " 12 24 " + kOwnerColours[(i - 36) % 4] + "\n";
        else if (i == 84)
            figures += "frame 84 10 10 ffffff\n";
        else
            figures += "frame " + std::to_string(i) + " 40 40 d08020\n";
    }
    for (int i = 0; i < 16; ++i)
        borders += "frame " + std::to_string(i) + " 8 8 " + kOwnerColours[i % 4] + "\n";
    return MapScreenKit::MapData({{"atlas/CamSelection.atlas", "frame 0 76 66 000000\nframe 1 76 66 000000\n"},
                                  {"atlas/CamUnits.atlas", figures},
                                  {"atlas/CamBorders.atlas", borders}});
}

// The top-left pixel of a hex's cell on the map scrolled to its corner, and whether the whole cell
// is in the 1024 x 768 window.
std::pair<int, int> corner(uint16_t hex)
{
    const int x = hex & 0xFF, y = hex >> 8;
    return std::pair{76 * x + 38 * (y & 1), 66 * y};
}

bool visible(uint16_t hex)
{
    const auto [x, y] = corner(hex);
    return x >= 0 && y >= 0 && x + 80 < 1024 && y + 70 < 768;
}

}  // namespace

TEST(CityMapScreen, CitiesShowFigureBannerGarrisonAndTheBordersBetweenOwners)
{
    const MapScreenKit::MapData data = mapData();
    ASSERT_TRUE(data.built);
    MapScreenKit::QBabylonScene scene;
    ASSERT_EQ(scene.open(data.folder(), {31, 33, 34}), "");
    TestSupport::Screen& screen = scene.screen;
    HexMap& map = scene.map();
    LayersManager* layers = LayersManager::instance();
    CitiesManager* cities = CitiesManager::instance();
    ASSERT_GE(cities->allCities().size(), 2u);
    CityMapView view(*CitiesManager::instance());
    view.createMapSprites();

    // A city with a garrison gets a Fortification; one keeps its plain figure.
    City* fortified = nullptr;
    City* plain = nullptr;
    for (City* city : cities->allCities()) {
        if (!fortified && !city->isGarrisonEmpty() && city->randomEmptySlot() != City::kNoSlot)
            fortified = city;
        else if (!plain && city->buildingLevel(KindFortification) < 0)
            plain = city;
    }
    ASSERT_NE(fortified, nullptr);
    ASSERT_NE(plain, nullptr);
    fortified->setBuildingInSlot(KindFortification, fortified->randomEmptySlot());
    map.updateVisibleWindow(true);

    Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    auto shoot = [&] {
        return screen.run(
            [&] {
                renderer->clear();
                layers->submitLayers();
            },
            2);
    };
    const TestSupport::Frame frame = shoot();
    fs::create_directories("screenshots");
    frame.savePng("screenshots/world-cities-and-borders.png");

    ASSERT_TRUE(visible(fortified->position()));
    const auto [fx, fy] = corner(fortified->position());
    EXPECT_TRUE(TestSupport::pixelIs(frame, fx + 4, fy + 4, Rgb{255, 255, 255}, 4)) << "the garrison marker";
    EXPECT_TRUE(TestSupport::pixelIs(frame, fx + 6, fy + 18, kOwnerRgb[fortified->ownerIndex() % 4], 4)) << "the banner";
    EXPECT_TRUE(TestSupport::pixelIs(frame, fx + 30, fy + 30, Rgb{0x20, 0x40, 0xe0}, 4)) << "the fortified figure";
    if (visible(plain->position())) {
        const auto [px, py] = corner(plain->position());
        EXPECT_TRUE(TestSupport::pixelIs(frame, px + 30, py + 30, Rgb{128, 128, 128}, 4)) << "a plain figure";
    }

    // The name's box is centred under the figure, and stays where it is when the map places the
    // city again after the name was laid out (a scroll moves the label with the figure only).
    CityFigure* fortifiedFigure = view.figureOf(*fortified);
    ASSERT_NE(fortifiedFigure, nullptr);
    Kestra::Graphics2D::String2D* name = fortifiedFigure->nameLabel();
    const SpriteHandle* figure = fortifiedFigure->mapFigure();
    ASSERT_NE(name, nullptr);
    const float nameOffset = name->position().x - figure->x();
    EXPECT_NEAR(name->position().x + layers->toCameraX(220) / 2.0f, figure->x() + figure->width() / 2.0f, 1e-5f);
    fortifiedFigure->setScreenPosition(figure->x() + 0.1f, figure->y());
    EXPECT_NEAR(name->position().x - figure->x(), nameOffset, 1e-5f) << "no jump once laid out";
    fortifiedFigure->setScreenPosition(figure->x() - 0.1f, figure->y());

    // Border marks: each piece's sides carry its owner's mark.
    int checked = 0;
    std::set<int> owners;
    for (int key = 0; key <= 43; ++key)
        for (const auto& piece : cities->borderPieces(key)) {
            if (!visible(piece->packedPosition()))
                continue;
            const auto [x, y] = corner(piece->packedPosition());
            for (int side = 0; side < 6; ++side) {
                if (!(piece->sides() & (1 << side)))
                    continue;
                float dx, dy;
                BorderFigure::sideOffset(side, dx, dy);
                const uint8_t owner = piece->city()->ownerIndex();
                // Marks of neighbouring hexes may lie over each other: count those that show.
                if (TestSupport::pixelIs(frame, x + int(dx) + 4, y + int(dy) + 4, kOwnerRgb[owner % 4], 4)) {
                    ++checked;
                    owners.insert(owner);
                }
            }
        }
    EXPECT_GT(checked, 4);
    EXPECT_GE(owners.size(), 2u) << "two owners' border marks";

    // The last unit leaves: the marker is gone at the next placement.
    fortified->garrison().clearUnitsQuietly();
    fortifiedFigure->placeMapSprites();
    const TestSupport::Frame after = shoot();
    EXPECT_TRUE(TestSupport::pixelIs(after, fx + 4, fy + 4, kOwnerRgb[fortified->ownerIndex() % 4], 4)) << "no marker";

    map.hideAllVisuals();
    view.releaseMapSprites();
    scene.close();
}

TEST(CityMapScreen, TheFiguresFollowTheCitysRulesWhileTheViewIsUpAndNoneIsMadeWithoutIt)
{
    const MapScreenKit::MapData data = mapData();
    ASSERT_TRUE(data.built);
    MapScreenKit::QBabylonScene scene;
    ASSERT_EQ(scene.open(data.folder(), {31, 33, 34}), "");
    HexMap& map = scene.map();
    LayersManager* layers = LayersManager::instance();
    CitiesManager* cities = CitiesManager::instance();
    // A city in view with a garrison, a free slot and no Fortification, and an owner of another
    // colour to take it.
    City* city = nullptr;
    for (City* c : cities->allCities())
        if (!city && visible(c->position()) && !c->isGarrisonEmpty() && c->randomEmptySlot() != City::kNoSlot &&
            c->buildingLevel(KindFortification) < 0)
            city = c;
    ASSERT_NE(city, nullptr);
    int taker = -1;
    for (City* c : cities->allCities())
        if (c->ownerIndex() % 4 != city->ownerIndex() % 4)
            taker = c->ownerKey();
    ASSERT_GE(taker, 0);
    const auto [x, y] = corner(city->position());
    const Rgb grey{128, 128, 128}, blue{0x20, 0x40, 0xe0}, white{255, 255, 255};

    Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    auto shoot = [&] {
        map.updateVisibleWindow(true);
        return scene.screen.run(
            [&] {
                renderer->clear();
                layers->submitLayers();
            },
            2);
    };
    // No view: a turn runs, and nothing of the city is made or drawn.
    const uint8_t population = city->population();
    city->processTurn();
    EXPECT_GT(city->population(), population) << "the city grew";
    EXPECT_TRUE(city->listeners().empty());
    TestSupport::Frame frame = shoot();
    EXPECT_FALSE(TestSupport::pixelIs(frame, x + 30, y + 30, grey, 4)) << "no figure without the view";
    EXPECT_FALSE(TestSupport::pixelIs(frame, x + 4, y + 4, white, 4)) << "no marker without the view";

    CityMapView view(*CitiesManager::instance());
    view.createMapSprites();
    ASSERT_NE(view.figureOf(*city), nullptr);
    frame = shoot();
    EXPECT_TRUE(TestSupport::pixelIs(frame, x + 30, y + 30, grey, 4)) << "the plain figure";
    EXPECT_TRUE(TestSupport::pixelIs(frame, x + 4, y + 4, white, 4)) << "the garrison marker";

    // Each rule changes what the map shows through the view, with no call to the figure.
    struct Case {
        const char* rule;
        std::function<void()> run;
        std::pair<int, int> at;
        std::function<Rgb()> seen;
    };
    const Case cases[] = {
        {"a Fortification finished", [&] { city->setBuildingInSlot(KindFortification, city->randomEmptySlot()); },
         {30, 30}, [] { return Rgb{0x20, 0x40, 0xe0}; }},
        {"the garrison gone at the turn's end", [&] { city->garrison().clearUnitsQuietly(); city->processTurn(); },
         {4, 4}, [&] { return kOwnerRgb[city->ownerIndex() % 4]; }},
        {"a new owner", [&] { cities->transferCity(taker, city); },
         {6, 18}, [&] { return kOwnerRgb[city->ownerIndex() % 4]; }},
        {"its hex selected for an attack",
         [&] { map.nodeAtPos(city->position())->setSelected({.selected = true, .forAttack = true}); },
         {30, 30}, [] { return Rgb{0x20 * 155 / 255, 0, 0}; }},
        {"its hex deselected",
         [&] { map.nodeAtPos(city->position())->setSelected({.selected = false, .forAttack = false}); },
         {30, 30}, [] { return Rgb{0x20, 0x40, 0xe0}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        c.run();
        frame = shoot();
        EXPECT_TRUE(TestSupport::pixelIs(frame, x + c.at.first, y + c.at.second, c.seen(), 4));
    }
    EXPECT_EQ(city->ownerKey(), taker);
    EXPECT_TRUE(TestSupport::pixelIs(frame, x + 30, y + 30, blue, 4)) << "still fortified under its new owner";

    // The view released: the city lets go of it, and a turn draws nothing.
    view.releaseMapSprites();
    EXPECT_EQ(view.figureCount(), 0u);
    EXPECT_TRUE(city->listeners().empty());
    city->processTurn();
    frame = shoot();
    EXPECT_FALSE(TestSupport::pixelIs(frame, x + 30, y + 30, blue, 4)) << "no figure once released";

    map.hideAllVisuals();
    scene.close();
}

TEST(CityMapScreen, TheBorderMarksFollowCapturesWhileTheViewIsUpAndGoWithIt)
{
    const MapScreenKit::MapData data = mapData();
    ASSERT_TRUE(data.built);
    MapScreenKit::QBabylonScene scene;
    ASSERT_EQ(scene.open(data.folder(), {31, 33, 34}), "");
    HexMap& map = scene.map();
    LayersManager* layers = LayersManager::instance();
    CitiesManager* cities = CitiesManager::instance();
    Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    auto shoot = [&] {
        map.updateVisibleWindow(true);
        return scene.screen.run(
            [&] {
                renderer->clear();
                layers->submitLayers();
            },
            2);
    };
    // The pieces of a city's borders, and how many of their marks in view show in the colour.
    using Marks = std::vector<std::pair<uint16_t, uint8_t>>;
    auto marksOf = [&](const City* city) {
        Marks marks;
        for (int key = 0; key <= CitiesManager::kLastTribeKey; ++key)
            for (const auto& piece : cities->borderPieces(key))
                if (piece->city() == city && visible(piece->packedPosition()))
                    marks.emplace_back(piece->packedPosition(), piece->sides());
        return marks;
    };
    auto shown = [&](const TestSupport::Frame& frame, const Marks& marks, const Rgb& colour) {
        int count = 0;
        for (const auto& [hex, sides] : marks) {
            const auto [x, y] = corner(hex);
            for (int side = 0; side < 6; ++side) {
                float dx, dy;
                BorderFigure::sideOffset(side, dx, dy);
                if ((sides & (1 << side)) && TestSupport::pixelIs(frame, x + int(dx) + 4, y + int(dy) + 4, colour, 4))
                    ++count;
            }
        }
        return count;
    };

    CityMapView view(*CitiesManager::instance());
    view.createMapSprites();
    // A figure for every piece of the world, in tribe and city order, standing at its piece's node.
    auto expectFiguresOfThePieces = [&] {
        size_t k = 0;
        for (int key = 0; key <= CitiesManager::kLastTribeKey; ++key)
            for (const auto& piece : cities->borderPieces(key)) {
                ASSERT_LT(k, view.borderFigures().size());
                const BorderFigure& figure = *view.borderFigures()[k++];
                EXPECT_EQ(figure.packedPosition(), piece->packedPosition());
                EXPECT_EQ(figure.sides(), piece->sides());
                EXPECT_EQ(figure.attachedNode(), map.nodeAtPos(piece->packedPosition()));
            }
        EXPECT_EQ(k, view.borderFigures().size());
    };
    expectFiguresOfThePieces();
    ASSERT_FALSE(view.borderFigures().empty());
    // A figure is made with no sprites.
    const BorderFigure fresh(*cities->borderPieces(view.borderFigures()[0]->city()->ownerKey())[0]);
    EXPECT_TRUE(fresh.sprites().empty());

    // A city whose marks show, and an owner of another colour to take it.
    TestSupport::Frame frame = shoot();
    City* city = nullptr;
    for (City* c : cities->allCities())
        if (!city && shown(frame, marksOf(c), kOwnerRgb[c->ownerIndex() % 4]) > 0)
            city = c;
    ASSERT_NE(city, nullptr);
    int taker = -1;
    for (City* c : cities->allCities())
        if (c->ownerIndex() % 4 != city->ownerIndex() % 4)
            taker = c->ownerKey();
    ASSERT_GE(taker, 0);
    const int owner = city->ownerKey();
    const Rgb colour = kOwnerRgb[city->ownerIndex() % 4];
    const Marks before = marksOf(city);

    // Each change of hands builds the borders again as a capture does, and the view draws what the
    // world now holds: taken, the city's old marks are gone; given back, they show again.
    struct Case {
        const char* change;
        int newOwner;
        bool marksShow;
    };
    const Case cases[] = {{"taken", taker, false}, {"given back", owner, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        cities->transferCity(c.newOwner, city, {.notifyAI = false, .rebuild = true, .skipMap = false});
        expectFiguresOfThePieces();
        frame = shoot();
        EXPECT_EQ(shown(frame, before, colour) > 0, c.marksShow);
    }
    EXPECT_EQ(marksOf(city), before);

    // Released: no mark is left, and borders built again meanwhile draw nothing.
    view.releaseMapSprites();
    EXPECT_TRUE(view.borderFigures().empty());
    cities->rebuildBorders(true);
    EXPECT_TRUE(view.borderFigures().empty());
    frame = shoot();
    EXPECT_EQ(shown(frame, before, colour), 0) << "no marks once released";

    map.hideAllVisuals();
    scene.close();
}
