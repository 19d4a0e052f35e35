// Test screens of the campaign map in the engine's window, QBabylon loaded from archives the test
// builds: the hexes the Babylonian army can reach this turn marked and its own hex selected; army
// figures of every class for two owners, one highlighted for attack, and an army walking its path
// (also with the game's own figures from the run folder). The frames are written under
// "screenshots/" to be looked at.
#include "engine/base/Base.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/render/RendererWin.h"
#include "game/app/Game.h"
#include "game/campaign/ArmyFigure.h"
#include "game/campaign/CampaignLoad.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/world/CostAlgorithm.h"
#include "tests/game/ai/AIWorldFixture.h"
#include "tests/game/app/MapScreenKit.h"
#include "tests/support/Screen.h"

#include <filesystem>

namespace {

using TestSupport::Rgb;
namespace fs = std::filesystem;

std::string orangeFigures()
{
    std::string figures;
    for (int i = 0; i < 101; ++i)
        figures += "frame " + std::to_string(i) + " 40 40 d08020\n";
    return figures;
}

// The map's atlases (white node sprites the size of a hex cell, army figures: orange unless
// given) and QBabylon's sources, built into archives.
MapScreenKit::MapData mapData(const std::string& figures = orangeFigures())
{
    return MapScreenKit::MapData({{"atlas/CamSelection.atlas", "frame 0 76 66 ffffff\nframe 1 76 66 ffffff\n"},
                                  {"atlas/CamUnits.atlas", figures}});
}

}  // namespace

TEST(MapScreen, TheReachableHexesAreMarkedAndTheArmysHexSelected)
{
    const MapScreenKit::MapData data = mapData();
    ASSERT_TRUE(data.built);
    MapScreenKit::QBabylonScene scene;
    ASSERT_EQ(scene.open(data.folder(), {33, 34}), "");
    TestSupport::Screen& screen = scene.screen;
    HexMap& map = scene.map();
    LayersManager* layers = LayersManager::instance();
    for (Army* army : ArmiesManager::instance()->allArmies())
        ArmyFigure::of(*army).refreshMapSprite();

    Army* army = ArmiesManager::instance()->armiesOf(8).front();
    HexNode* home = map.nodeAtPos(army->position());
    const ArmyInteractionCostAlg costs(map, army->slowestUnitClass(), army->owner());
    ReachedList reached = map.explorer().reachable(army->position(), costs, army->movementLeft());
    map.explorer().reset();
    std::vector<uint16_t> marked;
    for (const auto& r : reached)
        marked.push_back(r->position);
    ASSERT_GT(marked.size(), 3u);
    map.markNodes(std::move(reached), home);
    home->setSelected({.selected = true, .forAttack = true});
    home->setSelected({.selected = true, .forAttack = false});
    map.updateVisibleWindow(true);

    Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    const TestSupport::Frame frame = screen.run(
        [&] {
            renderer->clear();
            layers->submitLayers();
        },
        2);
    fs::create_directories("screenshots");
    frame.savePng("screenshots/world-reachable-hexes.png");

    // A hex's cell is 76 x 66 pixels from the window's corner, odd rows shifted by 38; the node
    // sprite covers it, the figure (40 x 40) sits in its middle.
    auto corner = [](uint16_t hex) {
        const int x = hex & 0xFF, y = hex >> 8;
        return std::pair{76 * x + 38 * (y & 1) + 6, 66 * y + 6};
    };
    const auto [sx, sy] = corner(home->position());
    EXPECT_TRUE(TestSupport::pixelIs(frame, sx, sy, Rgb{92, 92, 153}, 4)) << "the selected hex";
    EXPECT_TRUE(TestSupport::pixelIs(frame, sx + 32, sy + 26, Rgb{0xd0, 0x80, 0x20}, 4)) << "the army's figure";
    for (uint16_t hex : marked) {
        if (hex == home->position() || !map.nodeAtPos(hex)->isMarked())
            continue;
        const auto [x, y] = corner(hex);
        EXPECT_TRUE(TestSupport::pixelIs(frame, x, y, Rgb{178, 178, 178}, 4))
            << "a reachable hex " << (hex & 0xFF) << "," << (hex >> 8);
    }
    const auto [fx, fy] = corner(WorldTest::hex(12, 9));
    EXPECT_TRUE(TestSupport::pixelIs(frame, fx, fy, Rgb{0, 0, 0}, 2)) << "a hex out of reach";

    map.hideAllVisuals();
    scene.close();
}

namespace {

// Figures coloured by class (0 red, 1 green, 2 blue, 3 yellow, 4 magenta), full for registry
// index 0 and half as bright for index 1; every other frame grey.
constexpr Rgb kClassColours[5] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}, {200, 40, 200}};
constexpr int kFigureBases[5] = {68, 52, 0, 16, 85};

Rgb figureColour(int unitClass, int ownerIndex)
{
    const Rgb c = kClassColours[unitClass];
    return ownerIndex == 0 ? c : Rgb{c.r / 2, c.g / 2, c.b / 2};
}

std::string classFigures()
{
    std::vector<std::string> frames(101, "808080");
    char hex[8];
    for (int unitClass = 0; unitClass < 5; ++unitClass)
        for (int owner = 0; owner < 2; ++owner) {
            const Rgb c = figureColour(unitClass, owner);
            std::snprintf(hex, sizeof hex, "%02x%02x%02x", c.r, c.g, c.b);
            frames[size_t(kFigureBases[unitClass] + owner)] = hex;
        }
    std::string atlas;
    for (size_t i = 0; i < frames.size(); ++i)
        atlas += "frame " + std::to_string(i) + " 40 40 " + frames[i] + "\n";
    return atlas;
}

bool isFreeHex(const HexMap& map, int x, int y)
{
    const HexNode* node = map.nodeAt(x, y);
    return node && node->isOpen() && node->terrain() <= 4 && !node->city() && !node->army();
}

struct PlacedArmy {
    Army* army;
    int unitClass, ownerIndex;
};

// Our own armies in place of the campaign's: one per class for the players of registry index 0
// and 1, on the free hexes of rows 1 and 3 (every other column), each with a weaker unit of
// another class before its strongest.
void placeClassArmies(HexMap& map, std::vector<PlacedArmy>& placed)
{
    ArmiesManager* armies = ArmiesManager::instance();
    armies->deleteAllArmies();
    PlayersManager* players = PlayersManager::instance();
    ASSERT_GE(players->playerCount(), 2);
    const int classTypes[5] = {1, 0, 16, 13, 22};
    for (int ownerIndex = 0; ownerIndex < 2; ++ownerIndex) {
        const int key = players->playerById(GameData::PlayerId(uint8_t(ownerIndex)))->tribeKey();
        const int y = 1 + 2 * ownerIndex;
        int x = 0;
        for (int unitClass = 0; unitClass < 5; ++unitClass) {
            while (x < map.width() && !isFreeHex(map, x, y))
                ++x;
            ASSERT_LT(x, map.width());
            auto army = std::make_unique<Army>(key, false, 0);
            int weakest = -1;
            for (int type = 0; type < 28; ++type)
                if (ArmiesManager::unitClassOfType(type) != unitClass &&
                    (weakest < 0 || armies->unitValue(type, 0) < armies->unitValue(weakest, 0)))
                    weakest = type;
            if (armies->unitValue(weakest, 0) < armies->unitValue(classTypes[unitClass], 2))
                army->addUnit(std::make_unique<UnitLite>(key, weakest, 0, 10), true);
            army->addUnit(std::make_unique<UnitLite>(key, classTypes[unitClass], 20, 10), true);
            Army* added = armies->addArmy(std::move(army), WorldTest::hex(x, y));
            ASSERT_EQ(added->strongestUnitClass(), unitClass);
            placed.push_back({added, unitClass, ownerIndex});
            x += 2;
        }
    }
}

}  // namespace

// The army figures of each class for two owners, one army highlighted for attack, and an army
// walking three hexes at 16 ms a frame. The frames are written as "screenshots/world-army-*.png".
TEST(MapScreen, ArmiesStandAsTheirStrongestClassInTheirOwnersColourAndWalkTheirPath)
{
    const MapScreenKit::MapData data = mapData(classFigures());
    ASSERT_TRUE(data.built);
    MapScreenKit::QBabylonScene scene;
    ASSERT_EQ(scene.open(data.folder(), {33, 34}), "");
    TestSupport::Screen& screen = scene.screen;
    HexMap& map = scene.map();
    LayersManager* layers = LayersManager::instance();

    ArmiesManager* armies = ArmiesManager::instance();
    PlayersManager* players = PlayersManager::instance();
    std::vector<PlacedArmy> placed;
    ASSERT_NO_FATAL_FAILURE(placeClassArmies(map, placed));
    auto isFree = [&](int x, int y) { return isFreeHex(map, x, y); };
    const int walkRow = 5;
    int walkFrom = 0;
    while (!(isFree(walkFrom, walkRow) && isFree(walkFrom + 1, walkRow) && isFree(walkFrom + 2, walkRow) &&
             isFree(walkFrom + 3, walkRow)))
        ASSERT_LT(++walkFrom, map.width() - 4);
    // The walker is a human's: a computer's army would jump to the end of its path.
    players->makeHuman(players->playerById(GameData::PlayerId(0)));
    const int walkerKey = players->playerById(GameData::PlayerId(0))->tribeKey();
    auto walker = std::make_unique<Army>(walkerKey, false, 0);
    walker->addUnit(std::make_unique<UnitLite>(walkerKey, 22, 0, 10), true);
    Army* walking = armies->addArmy(std::move(walker), WorldTest::hex(walkFrom, walkRow));
    walking->startTurn();
    ArmyFigure::refreshMapSprites();
    map.updateVisibleWindow(true);
    Army* target = placed[6].army;  // owner 1's class-1 army
    ArmyFigure::of(*target).setAttackHighlight(true);

    Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    // As the map screen's tick: the move steps, then the visible window follows it.
    auto draw = [&] {
        map.updateArmyMove();
        map.updateVisibleWindow(false);
        renderer->clear();
        layers->submitLayers();
    };
    screen.setFrameDelta(16.0f);
    fs::create_directories("screenshots");
    const TestSupport::Frame still = screen.run(draw, 2);
    still.savePng("screenshots/world-army-figures.png");

    // A figure's 40 x 40 square is centred in its hex's cell; the frame's number is drawn in its
    // middle, so the colour is looked for near its top-left corner.
    auto figureAt = [](uint16_t hex) {
        const int x = hex & 0xFF, y = hex >> 8;
        return std::pair{76 * x + 38 * (y & 1) + 38 - 14, 66 * y + 32 - 14};
    };
    for (const PlacedArmy& p : placed) {
        const auto [x, y] = figureAt(p.army->position());
        const Rgb expected = p.army == target ? Rgb{figureColour(p.unitClass, p.ownerIndex).r * 155 / 255, 0, 0}
                                              : figureColour(p.unitClass, p.ownerIndex);
        EXPECT_TRUE(TestSupport::pixelIs(still, x, y, expected, 4))
            << "class " << p.unitClass << " of registry index " << p.ownerIndex;
    }
    ArmyFigure::of(*target).setAttackHighlight(false);

    // The walk: each hex's cell is 76 pixels on; the figure glides between them.
    const MapPoint from = map.nodeScreenPosition(WorldTest::hex(walkFrom, walkRow));
    const MapPoint next = map.nodeScreenPosition(WorldTest::hex(walkFrom + 1, walkRow));
    const float framesPerHex = (next.x - from.x) / (HexMap::kMoveSpeed * 16.0f);
    ASSERT_GT(framesPerHex, 2.0f);
    const std::vector<uint16_t> path = {WorldTest::hex(walkFrom + 1, walkRow), WorldTest::hex(walkFrom + 2, walkRow),
                                        WorldTest::hex(walkFrom + 3, walkRow)};
    map.moveArmyAlongPath(walking, path);
    const Rgb walkerColour = figureColour(4, 0);
    const int rowTop = 66 * walkRow + 6;
    auto walkerCentre = [&](const TestSupport::Frame& frame) {
        const std::optional<TestSupport::Box> seen = frame.boundingBox(
            [&](const Rgb& c) {
                return std::abs(c.r - walkerColour.r) <= 4 && std::abs(c.g - walkerColour.g) <= 4 &&
                       std::abs(c.b - walkerColour.b) <= 4;
            },
            TestSupport::Box{0, rowTop, 1023, rowTop + 60});
        return seen ? (seen->left + seen->right) / 2 : -1;
    };
    // Frame by frame the figure glides right, never back, through the cells between.
    const int start = walkerCentre(still);
    const int end = start + 3 * 76;
    ASSERT_NEAR(start, figureAt(WorldTest::hex(walkFrom, walkRow)).first + 14, 1);
    int last = start, between = 0, frames = 0;
    bool savedMidway = false;
    while (walking->position() != path[2] || map.nodeAtPos(path[2])->army() != walking) {
        ASSERT_LT(++frames, int(framesPerHex * 3 * 3)) << "the walk does not end";
        const TestSupport::Frame frame = screen.run(draw, 1);
        const int centre = walkerCentre(frame);
        ASSERT_GE(centre, last) << "frame " << frames;
        ASSERT_LE(centre, end) << "frame " << frames;
        const int offCell = (centre - start) % 76;
        if (offCell > 8 && offCell < 68) {
            ++between;
            if (!savedMidway && centre > start + 76) {
                frame.savePng("screenshots/world-army-walking.png");
                savedMidway = true;
            }
        }
        last = centre;
    }
    EXPECT_GE(between, 3 * int(framesPerHex) - 6) << "the figure glides between the cells";
    EXPECT_TRUE(savedMidway);
    const TestSupport::Frame arrived = screen.run(draw, 2);
    EXPECT_NEAR(walkerCentre(arrived), end, 1);
    EXPECT_EQ(walking->movementLeft(), 0);
    EXPECT_FALSE(walking->canMove());
    const auto [ax, ay] = figureAt(path[2]);
    EXPECT_TRUE(TestSupport::pixelIs(arrived, ax, ay, walkerColour, 4)) << "the walker at the end of its path";

    map.hideAllVisuals();
    scene.close();
}

// The same figures with the game's own art from the run folder: each class and owner shows its
// own picture, and the attack highlight turns the chosen figure red (its owner's banner beside it
// keeps its colours). Written as
// "screenshots/world-army-figures-art.png".
TEST(MapScreen, TheGamesFiguresDifferByClassAndOwnerAndRedden)
{
    MapScreenKit::QBabylonScene scene;
    ASSERT_EQ(scene.open(MERIDAN_RUN_DIR, {33, 34}), "");
    TestSupport::Screen& screen = scene.screen;
    HexMap& map = scene.map();
    LayersManager* layers = LayersManager::instance();
    std::vector<PlacedArmy> placed;
    ASSERT_NO_FATAL_FAILURE(placeClassArmies(map, placed));
    ArmyFigure::refreshMapSprites();
    map.updateVisibleWindow(true);

    Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    auto draw = [&] {
        renderer->clear();
        layers->submitLayers();
    };
    // The pixels of an army's cell, 60 x 56 around its middle.
    auto cell = [](const TestSupport::Frame& frame, uint16_t hex) {
        const int x = hex & 0xFF, y = hex >> 8;
        const int cx = 76 * x + 38 * (y & 1) + 38, cy = 66 * y + 32;
        std::vector<TestSupport::Rgb> pixels;
        for (int j = cy - 28; j < cy + 28; ++j)
            for (int i = cx - 30; i < cx + 30; ++i)
                pixels.push_back(frame.at(i, j));
        return pixels;
    };
    auto same = [](const std::vector<TestSupport::Rgb>& a, const std::vector<TestSupport::Rgb>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b)
                return false;
        return true;
    };
    const TestSupport::Frame plain = screen.run(draw, 2);
    for (size_t i = 0; i < placed.size(); ++i) {
        const std::vector<TestSupport::Rgb> mine = cell(plain, placed[i].army->position());
        EXPECT_TRUE(std::any_of(mine.begin(), mine.end(), [](const TestSupport::Rgb& c) { return c.r + c.g + c.b > 60; }))
            << "a figure of class " << placed[i].unitClass << " for registry index " << placed[i].ownerIndex;
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(same(mine, cell(plain, placed[j].army->position())))
                << "class " << placed[i].unitClass << "/" << placed[i].ownerIndex << " looks like class "
                << placed[j].unitClass << "/" << placed[j].ownerIndex;
    }

    Army* target = placed[6].army;
    ArmyFigure::of(*target).setAttackHighlight(true);
    const TestSupport::Frame highlighted = screen.run(draw, 2);
    fs::create_directories("screenshots");
    highlighted.savePng("screenshots/world-army-figures-art.png");
    const std::vector<TestSupport::Rgb> before = cell(plain, target->position());
    const std::vector<TestSupport::Rgb> after = cell(highlighted, target->position());
    // The owner's banner, which comes with the highlight in its own colours, aside.
    const SpriteHandle* banner = ArmyFigure::of(*target).banner();
    ASSERT_NE(banner, nullptr);
    const int bannerLeft = layers->toPixelsX(banner->x() - layers->leftEdge());
    const int bannerTop = layers->toPixelsY(banner->y() - layers->topEdge());
    const int bannerRight = layers->toPixelsX(banner->x() + banner->width() - layers->leftEdge());
    const int bannerBottom = layers->toPixelsY(banner->y() + banner->height() - layers->topEdge());
    const int x = target->position() & 0xFF, y = target->position() >> 8;
    const int cx = 76 * x + 38 * (y & 1) + 38, cy = 66 * y + 32;
    int reddened = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        const int px = cx - 30 + int(i % 60), py = cy - 28 + int(i / 60);
        if (px >= bannerLeft && px < bannerRight && py >= bannerTop && py < bannerBottom)
            continue;
        EXPECT_LE(after[i].g, before[i].g);
        EXPECT_LE(after[i].b, before[i].b);
        reddened += before[i].g > 40 && after[i].g <= 2 && after[i].b <= 2 ? 1 : 0;
    }
    EXPECT_GT(reddened, 50) << "the highlighted figure turns red";
    for (const PlacedArmy& p : placed)
        if (p.army != target) {
            EXPECT_TRUE(same(cell(plain, p.army->position()), cell(highlighted, p.army->position())));
        }
    ArmyFigure::of(*target).setAttackHighlight(false);
    EXPECT_TRUE(same(cell(screen.run(draw, 2), target->position()), before)) << "the highlight goes again";

    map.hideAllVisuals();
    scene.close();
}
