// Benchmarks of the campaign map screen without a window (not tests): loading the largest shipped
// campaign as the screen does when it is created, and one frame of the screen on a 63 x 63
// campaign with 84 armies and 28 cities. build/tests/game/campaign/bench_campaign_map
#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "game/app/Game.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/data/CampaignMapFormat.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/world/ArmiesManager.h"
#include "game/world/CitiesManager.h"
#include "game/world/PlayersManager.h"
#include "tests/support/CrowdedCampaignMap.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NullRenderer.h"
#include "tests/support/TempFolder.h"
#include "tools/content/ContentCompiler.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

namespace {

// The game's services over the archives in `folder`, a display of 1024 x 768 that draws nothing
// (whose missing pictures are logged to a capture, not the terminal).
class Ground {
public:
    // Order matters here: the engine's filesystem, renderer and timer are set before the game data
    // is loaded, and the camera is made once the display is in place.
    explicit Ground(const std::string& folder)
    {
        // The earlier filesystem is kept so that the destructor can put it back; the renderer and
        // timer are simply cleared there.
        previous = Kestra::getBase()->filesystem;
        Kestra::getBase()->filesystem = &files;
        Kestra::getBase()->renderer = &renderer;
        Kestra::getBase()->timer = &timer;
        // The game's own data comes from the run folder whatever `folder` is. Only then does the
        // manager turn to `folder`, so the benchmark's map may lie in a folder that holds nothing
        // else.
        files.setArchiveFolder(MERIDAN_RUN_DIR);
        loaded = game.loadGameData();
        files.setArchiveFolder(folder);
        LayersManager::instance()->createCamera();
        TutorialHintsManager::instance()->setEnabled(false);
    }
    ~Ground()
    {
        // The services go first, while the engine still points at this object's filesystem,
        // renderer and timer; the pointers are reset before those members are destroyed.
        for (const Game::ServiceRank& service : Game::serviceRanks())
            service.destroy();
        Kestra::getBase()->filesystem = previous;
        Kestra::getBase()->renderer = nullptr;
        Kestra::getBase()->timer = nullptr;
    }
    // Sets the shared settings for a new campaign, so it is called before a screen is created. It
    // needs a living Ground, since the destructor destroys the services.
    static void newCampaign(int type)
    {
        GameModeSettings* settings = GameModeSettings::instance();
        settings->setSessionKind(0);
        settings->setCampaignId(uint8_t(type));
        settings->setCampaignMode(1);
        settings->setCurrentSlot(0);
        settings->setDifficulty(1);
        settings->setAutoSave(false);
        settings->disableHotSeat();
    }

    // The constructor cannot return a failure, so each benchmark checks this before it trusts its
    // measurement.
    bool loaded = false;

private:
    // Members are destroyed in reverse order, so the capture, declared first, outlasts the others.
    TestSupport::LogCapture log;
    Kestra::CompressedFilesystemManager files;
    Kestra::FilesystemManager* previous = nullptr;
    NullRenderer renderer{1024, 768};
    Kestra::Timer timer;
    Game game;
};

// The shipped campaign whose map file is the largest.
int largestCampaign()
{
    std::vector<int> types = GameData::largeCampaignTypes();
    types.insert(types.end(), GameData::multiCampaignTypes().begin(), GameData::multiCampaignTypes().end());
    Kestra::CompressedFilesystemManager run;
    run.setArchiveFolder(MERIDAN_RUN_DIR);
    // The first type is the answer if no map can be read; the list must not be empty.
    int largest = types.front();
    size_t largestSize = 0;
    for (int type : types) {
        std::vector<uint8_t> bytes;
        // An unreadable map is passed over, and a tie keeps the earlier type: sizes 300, 500, 500
        // give the second.
        if (run.readWholeFile(GameData::campaignName(type) + ".dsm", bytes) && bytes.size() > largestSize) {
            largest = type;
            largestSize = bytes.size();
        }
    }
    return largest;
}

void LoadLargestCampaign(benchmark::State& state)
{
    // Found before the timed loop, through a filesystem manager of its own, so reading every map
    // is not measured.
    const int type = largestCampaign();
    Ground ground(MERIDAN_RUN_DIR);
    if (!ground.loaded) {
        state.SkipWithError("no game data in the run folder");
        return;
    }
    state.SetLabel(GameData::campaignName(type));
    for (auto _ : state) {
        Ground::newCampaign(type);
        CampaignMapScreen screen(CampaignServices::fromSingletons(), GameData::campaignName(type), false);
        screen.create();
        if (!screen.isLoaded()) {
            state.SkipWithError(screen.loadError().c_str());
            break;
        }
        // The clock stops only for destroy(); setting up the campaign, constructing the screen and
        // create() are counted.
        state.PauseTiming();
        screen.destroy();
        state.ResumeTiming();
    }
}
BENCHMARK(LoadLargestCampaign)->Unit(benchmark::kMillisecond);

// The fullest map, its cities and armies of nations 12, 8, 3 and 10 in turn.
CampaignMapFile largestMap() { return TestSupport::crowdedCampaignMap({12, 8, 3, 10}, 700); }

void UpdateLargestMap(benchmark::State& state)
{
    // Declared before the Ground so that the folder outlives the filesystem manager that reads
    // from it.
    TestSupport::TempFolder folder;
    std::map<std::string, std::vector<uint8_t>> archives;
    Content::Report report(false);
    if (!Content::packArchives({{"Largest.dsm", CampaignMap::write(largestMap())}}, archives, report)) {
        state.SkipWithError("the map could not be packed");
        return;
    }
    for (const auto& [name, bytes] : archives)
        TestSupport::writeBytes(folder.path() / name, bytes);
    Ground ground(folder.path().string());
    Ground::newCampaign(9);
    CampaignMapScreen screen(CampaignServices::fromSingletons(), "Largest", false);
    screen.create();
    if (!ground.loaded || !screen.isLoaded()) {
        state.SkipWithError(("the map was not loaded: " + screen.loadError()).c_str());
        return;
    }
    screen.enter();
    Player* human = PlayersManager::instance()->playerByKey(GameData::TribeKey(12));
    // The human nation is named directly, where a player would answer the player-choice card.
    screen.turns().beginWithHumanPlayers(human, nullptr);
    // Reported beside the time, so a change in the map's size shows up in the results.
    state.counters["armies"] = double(ArmiesManager::instance()->allArmies().size());
    state.counters["cities"] = double(CitiesManager::instance()->allCities().size());
    // The first update after entering runs outside the loop, so any work done only once stays out
    // of the frame time.
    screen.update();
    // Every iteration updates the same screen, so its state carries over; render() is not part of
    // the measurement.
    for (auto _ : state)
        screen.update();
    screen.leave();
    screen.destroy();
}
BENCHMARK(UpdateLargestMap)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
