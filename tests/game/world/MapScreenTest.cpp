// A test screen of the campaign map in the engine's window: QBabylon loaded from archives the test
// builds, the hexes the Babylonian army can reach this turn marked, its own hex selected, the armies'
// figures on it. The frame is written as "screenshots/world-reachable-hexes.png" to be looked at.
#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/render/RendererWin.h"
#include "game/campaign/CampaignLoad.h"
#include "game/campaign/CampaignMapMarkers.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/Game.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/world/CostAlgorithm.h"
#include "tests/game/world/WorldFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screen.h"
#include "tests/support/TempFolder.h"
#include "tools/content/ContentCompiler.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using TestSupport::Rgb;
namespace fs = std::filesystem;


// Read as binary so that the copy equals the file byte for byte. A file that cannot be opened
// gives an empty string and no error here; the trouble then shows when the content is built or
// loaded.
std::string shipped(const std::string& name)
{
    std::ifstream in(std::string(MERIDAN_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The map's atlases (white node sprites the size of a hex cell, orange figures) and QBabylon's
// sources, built into archives.
class MapData {
public:
    MapData()
    {
        const fs::path tree = scratch.path() / "data";
        std::string figures;
        // Frames 0 to 100 are all the same orange square, so the figure's pixel can be checked
        // without knowing which frame an army uses.
        for (int i = 0; i < 101; ++i)
            figures += "frame " + std::to_string(i) + " 40 40 d08020\n";
        // White, so that the colour a node is tinted with is the colour that lands on the screen,
        // which lets the test tell selected from marked by a single pixel.
        TestSupport::writeText(tree / "atlas/CamSelection.atlas", "frame 0 76 66 ffffff\nframe 1 76 66 ffffff\n");
        TestSupport::writeText(tree / "atlas/CamUnits.atlas", figures);
        for (const char* file : {"maps/world.terrain", "maps/QBabylon.campaign", "schema.rules"})
            TestSupport::writeText(tree / file, shipped(file));
        Content::Report report(false);
        // The outcome is kept in a field because a fatal gtest assertion cannot be used in a
        // constructor; the test asserts it before it opens the screen.
        built = Content::buildRunFolder(tree, folder(), report);
    }
    fs::path folder() const { return scratch.path() / "run"; }
    bool built = false;

private:
    TestSupport::TempFolder scratch;
};

// The map gets an overlay that draws nothing, so the pixels read below come from the hexes and
// figures alone.
class SilentMarkers : public CampaignMapMarkers {
public:
    void addMarker(HexNode&) override {}
    void removeMarker(HexNode&) override {}
    void refreshMarker(HexNode&) override {}
    void animate() override {}
};

}  // namespace

TEST(MapScreen, TheReachableHexesAreMarkedAndTheArmysHexSelected)
{
    WorldTest::destroyServices();
    MapData data;
    ASSERT_TRUE(data.built);
    TestSupport::Screen screen;
    ASSERT_TRUE(screen.ok()) << "no window or OpenGL context";
    screen.renderer().setDisplayMode(1024, 768, false);
    static_cast<Kestra::CompressedFilesystemManager*>(Kestra::getBase()->filesystem)
        ->setArchiveFolder(data.folder().string());
    Kestra::AssetLoader* loader = Kestra::getBase()->assetLoader;
    // The loader is shared by the whole process. What earlier tests left unused is dropped, so
    // that atlases and textures come from the archives just built and not from its cache.
    loader->atlases()->purgeUnused();
    loader->textures()->purgeUnused();
    TestSupport::LogCapture log;
    LayersManager* layers = LayersManager::instance();
    layers->createCamera();
    Game game;
    ASSERT_TRUE(game.loadGameData());
    GameModeSettings::instance()->setCampaignId(28);
    CampaignWorld world;
    std::string error;
    ASSERT_TRUE(loadCampaignWorld("QBabylon", {}, world, error)) << error;
    HexMap& map = *world.hexMap;

    // Layers and both atlases have to exist before the armies' sprites are refreshed, as these are
    // drawn from the one and placed in the other.
    layers->createLayers(9);
    AtlasesManager* atlases = AtlasesManager::instance();
    atlases->load(33);
    atlases->load(34);
    ASSERT_TRUE(atlases->isLoaded(33) && atlases->isLoaded(34));
    SilentMarkers markers;
    map.setOverlay(&markers);
    for (Army* army : ArmiesManager::instance()->allArmies())
        army->refreshMapSprite();

    Army* army = ArmiesManager::instance()->armiesOf(8).front();
    HexNode* home = map.nodeAtPos(army->position());
    const ArmyInteractionCostAlg costs(map, army->slowestUnitClass(), army->owner());
    ReachedList reached = map.explorer().reachable(army->position(), costs, army->movementLeft());
    // The records are independent of the search state left on the nodes, so the reset can come
    // straight away; without it the next search on this map would be refused.
    map.explorer().reset();
    // The positions are copied out now because the records themselves are moved into the map by
    // markNodes. More than three are required so that the pixel loop below has hexes besides the
    // army's own to look at.
    std::vector<uint16_t> marked;
    for (const auto& r : reached)
        marked.push_back(r->position);
    ASSERT_GT(marked.size(), 3u);
    map.markNodes(std::move(reached), home);
    // Two selections in a row that differ in the last argument: the frame has to show the second,
    // with nothing left over from the first.
    home->setSelected(true, true);
    home->setSelected(true, false);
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
        // The 6 pixels lead inside the cell but stay off the figure, which covers 18 to 58 across
        // and 13 to 53 down. For (12, 9) this gives 76 * 12 + 38 + 6 = 956 and 66 * 9 + 6 = 600.
        return std::pair{76 * x + 38 * (y & 1) + 6, 66 * y + 6};
    };
    const auto [sx, sy] = corner(home->position());
    EXPECT_TRUE(TestSupport::pixelIs(frame, sx, sy, Rgb{92, 92, 153}, 4)) << "the selected hex";
    // From the sample point 32 and 26 further on is (38, 32) in the cell, the middle of the
    // figure.
    EXPECT_TRUE(TestSupport::pixelIs(frame, sx + 32, sy + 26, Rgb{0xd0, 0x80, 0x20}, 4)) << "the army's figure";
    for (uint16_t hex : marked) {
        // The army's own hex has the selected colour instead, and a reached hex may be left
        // unmarked by markNodes when something stands on it.
        if (hex == home->position() || !map.nodeAtPos(hex)->isMarked())
            continue;
        const auto [x, y] = corner(hex);
        EXPECT_TRUE(TestSupport::pixelIs(frame, x, y, Rgb{178, 178, 178}, 4))
            << "a reachable hex " << (hex & 0xFF) << "," << (hex >> 8);
    }
    const auto [fx, fy] = corner(WorldTest::hex(12, 9));
    EXPECT_TRUE(TestSupport::pixelIs(frame, fx, fy, Rgb{0, 0, 0}, 2)) << "a hex out of reach";

    // Taken down from the outside in: what is shown leaves the layers first, then the layers are
    // emptied, then the world goes, and last the services in the order that serviceRanks gives.
    map.hideAllVisuals();
    layers->clearLayers();
    unloadCampaignWorld(world);
    GameStateStack::destroy();
    for (const Game::ServiceRank& service : Game::serviceRanks())
        service.destroy();
}
