// Benchmark of the minimap's frame (not a test): Minimap::update with 84 armies and 28 cities on a
// 63 x 63 map, placing every marker and the view rectangle. build/tests/game/campaign/bench_minimap
#include "engine/base/Base.h"
#include "game/campaign/MapBackground.h"
#include "game/campaign/MapScroller.h"
#include "game/campaign/Minimap.h"
#include "game/framework/LayersManager.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"
#include "tests/support/NullRenderer.h"

#include <benchmark/benchmark.h>

// Sets up a campaign world in the global managers, then times repeated minimap updates on it. The
// renderer, camera and layers come first; the map is then handed to both managers, and the players
// are added before the cities and armies that name them as owners. The teardown detaches the
// minimap and destroys the managers while the map, the background and the renderer are still in
// scope.
static void MinimapUpdate(benchmark::State& state)
{
    NullRenderer renderer{1024, 768};
    Kestra::getBase()->renderer = &renderer;
    LayersManager::instance()->createCamera();
    LayersManager::instance()->createLayers(9);
    HexMap map(63, 63, {76.0f, 66.0f, -512.0f, -384.0f, 1024.0f, 768.0f});
    CitiesManager::instance()->setHexMap(&map);
    ArmiesManager::instance()->setHexMap(&map);
    for (int key = 0; key < 4; ++key)
        PlayersManager::instance()->addPlayer(key, true);
    for (int i = 0; i < 28; ++i) {
        std::array<City::Slot, City::kSlotCount> slots;
        slots[0] = {0, 0};
        // Column in the low byte, row in the high byte: i = 5 gives column 10, row 10, packed as
        // 2570. The last city stands at 54, 54, inside the map.
        const uint16_t at = uint16_t((i * 2) | ((i * 2 % 60) << 8));
        CitiesManager::instance()->addCity(i % 4, std::make_unique<City>("City", i % 4, slots, std::vector<uint16_t>{}), at);
    }
    for (int i = 0; i < 84; ++i) {
        auto army = std::make_unique<Army>(i % 4, false, 0);
        army->addUnit(std::make_unique<UnitLite>(i % 4, 0, 0, 10), true);
        ArmiesManager::instance()->addArmy(std::move(army), uint16_t((i % 60) | ((1 + i / 2 % 60) << 8)));
    }
    MapBackground background(63, 63, 9);
    MapScroller scroller(CampaignServices::fromSingletons(), 1024, 768, &map, &background, [] { return nullptr; });
    CampaignRules rules;
    Minimap minimap(CampaignServices::fromSingletons(), &map, &scroller, &rules, 9);
    minimap.build(6, 7, false);
    // The first update makes the markers, so it runs untimed and the loop measures the frames
    // after it.
    minimap.update();
    for (auto _ : state)
        minimap.update();
    benchmark::DoNotOptimize(minimap.armyMarkers().size());
    minimap.detach();
    ArmiesManager::destroy();
    CitiesManager::destroy();
    PlayersManager::destroy();
    LayersManager::destroy();
    // The renderer is a local, so the global pointer must not outlive it.
    Kestra::getBase()->renderer = nullptr;
}
BENCHMARK(MinimapUpdate);

BENCHMARK_MAIN();
