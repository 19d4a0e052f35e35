// A test screen of the campaign map's cities in the engine's window: QBabylon loaded from archives
// the test builds, one city fortified, the cities' figures, banners, garrison markers and the border
// marks between owners. The frame is written as "screenshots/world-cities-and-borders.png".
#include "engine/base/Base.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/render/RendererWin.h"
#include "game/app/Game.h"
#include "game/campaign/CampaignLoad.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/world/Building.h"
#include "tests/game/ai/AIWorldFixture.h"
#include "tests/game/app/MapScreenKit.h"
#include "tests/support/Screen.h"

#include <filesystem>
#include <set>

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
    cities->createMapSprites();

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

    auto corner = [](uint16_t hex) {
        const int x = hex & 0xFF, y = hex >> 8;
        return std::pair{76 * x + 38 * (y & 1), 66 * y};
    };
    auto visible = [&](uint16_t hex) {
        const auto [x, y] = corner(hex);
        return x >= 0 && y >= 0 && x + 80 < 1024 && y + 70 < 768;
    };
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
    Kestra::Graphics2D::String2D* name = fortified->nameLabel();
    const SpriteHandle* figure = fortified->mapFigure();
    ASSERT_NE(name, nullptr);
    const float nameOffset = name->position().x - figure->x();
    EXPECT_NEAR(name->position().x + layers->toCameraX(220) / 2.0f, figure->x() + figure->width() / 2.0f, 1e-5f);
    fortified->setScreenPosition(figure->x() + 0.1f, figure->y());
    EXPECT_NEAR(name->position().x - figure->x(), nameOffset, 1e-5f) << "no jump once laid out";
    fortified->setScreenPosition(figure->x() - 0.1f, figure->y());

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
                BorderPiece::sideOffset(side, dx, dy);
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
    fortified->placeMapSprites();
    const TestSupport::Frame after = shoot();
    EXPECT_TRUE(TestSupport::pixelIs(after, fx + 4, fy + 4, kOwnerRgb[fortified->ownerIndex() % 4], 4)) << "no marker";

    map.hideAllVisuals();
    cities->releaseMapSprites();
    layers->clearLayers();
    unloadCampaignWorld(scene.world);
    GameStateStack::destroy();
    for (const Game::ServiceRank& service : Game::serviceRanks())
        service.destroy();
}
