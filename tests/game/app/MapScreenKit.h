// What the campaign map's test screens share: QBabylon built into archives with the test's atlases,
// and the engine's window over them with the game's data and the campaign's world loaded.
#pragma once
#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/render/RendererWin.h"
#include "game/app/Game.h"
#include "game/framework/GameStateStack.h"
#include "game/campaign/CampaignLoad.h"
#include "game/campaign/HexMarks.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/LayersManager.h"
#include "game/world/MapOverlay.h"
#include "tests/game/ai/AIWorldFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screen.h"
#include "tests/support/TempFolder.h"
#include "tools/content/ContentCompiler.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace MapScreenKit {

inline std::string shipped(const std::string& name)
{
    std::ifstream in(std::string(MERIDAN_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// QBabylon's sources, the world terrain and the rules from data/, with the given atlas sources
// (path under data/, text), built into archives.
class MapData {
public:
    explicit MapData(const std::vector<std::pair<std::string, std::string>>& atlases)
    {
        const std::filesystem::path tree = scratch.path() / "data";
        for (const auto& [path, text] : atlases)
            TestSupport::writeText(tree / path, text);
        for (const char* file : {"maps/world.terrain", "maps/QBabylon.campaign", "schema.rules"})
            TestSupport::writeText(tree / file, shipped(file));
        Content::Report report(false);
        built = Content::buildRunFolder(tree, folder(), report);
    }
    std::filesystem::path folder() const { return scratch.path() / "run"; }
    bool built = false;

private:
    TestSupport::TempFolder scratch;
};

class SilentMarkers : public MapOverlay {
public:
    void addMarker(HexNode&) override {}
    void removeMarker(HexNode&) override {}
    void refreshMarker(HexNode&) override {}
    void animate() override {}
};

// The engine's window over a run folder, the game's data, QBabylon loaded as campaign 28 with
// silent markers and the map's hex frames, the map's nine layers and the given atlases. Members go in the reverse order.
class QBabylonScene {
public:
    // What failed, or "" when the scene stands.
    std::string open(const std::filesystem::path& runFolder, std::initializer_list<uint8_t> atlasIds)
    {
        WorldTest::destroyServicesAndAI();
        if (!screen.ok())
            return "no window or OpenGL context";
        screen.renderer().setDisplayMode(1024, 768, false);
        static_cast<Kestra::CompressedFilesystemManager*>(Kestra::getBase()->filesystem)
            ->setArchiveFolder(runFolder.string());
        Kestra::AssetLoader* loader = Kestra::getBase()->assetLoader;
        loader->atlases()->purgeUnused();
        loader->textures()->purgeUnused();
        log = std::make_unique<TestSupport::LogCapture>();
        LayersManager::instance()->createCamera();
        game = std::make_unique<Game>();
        if (!game->loadGameData())
            return "the game's data did not load";
        GameModeSettings::instance()->setCampaignId(28);
        std::string error;
        if (!loadCampaignWorld(CampaignServices::fromSingletons(), "QBabylon", {}, world, error))
            return error;
        LayersManager::instance()->createLayers(9);
        for (uint8_t id : atlasIds) {
            AtlasesManager::instance()->load(id);
            if (!AtlasesManager::instance()->isLoaded(id))
                return "atlas " + std::to_string(id) + " did not load";
        }
        world.hexMap->setOverlay(&markers);
        marks.createMapSprites(*world.hexMap);
        return "";
    }
    HexMap& map() { return *world.hexMap; }
    // The layers cleared, the campaign unloaded, the stack and every service deleted; a test hides
    // the map's visuals (and releases what it drew) first.
    void close()
    {
        LayersManager::instance()->clearLayers();
        unloadCampaignWorld(CampaignServices::fromSingletons(), world);
        GameStateStack::destroy();
        for (const Game::ServiceRank& service : Game::serviceRanks())
            service.destroy();
    }

    TestSupport::Screen screen;
    std::unique_ptr<TestSupport::LogCapture> log;
    std::unique_ptr<Game> game;
    CampaignWorld world;
    SilentMarkers markers;
    HexMarks marks;
};

}  // namespace MapScreenKit
