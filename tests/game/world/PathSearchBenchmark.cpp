// Benchmarks of the path search on the largest map a campaign may have (63 x 63): the flood of the
// whole map (budget 65535, what the AI's point links and the reachable hexes use) and the AI's A*
// search from one corner to the other. Each search is followed by its reset. Both should stay
// within a millisecond.
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CampaignPathExplorer.h"
#include "game/world/CitiesManager.h"
#include "game/world/CostAlgorithm.h"
#include "game/world/HexMap.h"
#include "game/world/PlayersManager.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Mixed open land (no blocked hex, so every hex is reachable) and one army at (0, 0).
struct LargestMap {
    LargestMap() : map(63, 63, MapGeometry{76, 66, 0, 0, 1024, 768})
    {
        PlayersManager::instance()->addPlayer(1, true);
        CitiesManager::instance()->setHexMap(&map);
        ArmiesManager::instance()->setHexMap(&map);
        for (int y = 0; y < 63; ++y)
            for (int x = 0; x < 63 - (y & 1); ++x)
                map.nodeAt(x, y)->setTerrain((x * 7 + y * 3) % 5);
        auto unit = std::make_unique<Army>(1, false, 0);
        unit->addUnit(std::make_unique<UnitLite>(1, 0, 0, 10), true);
        army = ArmiesManager::instance()->addArmy(std::move(unit), 0);
    }
    ~LargestMap()
    {
        ArmiesManager::destroy();
        CitiesManager::destroy();
        PlayersManager::destroy();
    }
    HexMap map;
    Army* army = nullptr;
};

void fullMapExplore(benchmark::State& state)
{
    LargestMap world;
    const std::unique_ptr<CostAlgorithm> costs = world.map.createMovementCostAlg(*world.army);
    CampaignPathExplorer& explorer = world.map.explorer();
    for (auto _ : state) {
        benchmark::DoNotOptimize(explorer.explore(*world.map.nodeAt(0, 0), 65535, *costs, true));
        benchmark::DoNotOptimize(explorer.takeRecords());
        explorer.reset();
    }
}
BENCHMARK(fullMapExplore)->Unit(benchmark::kMicrosecond);

void cornerToCornerSearch(benchmark::State& state)
{
    LargestMap world;
    CampaignPathExplorer& explorer = world.map.explorer();
    HexNode& target = *world.map.nodeAt(62, 62);
    for (auto _ : state) {
        benchmark::DoNotOptimize(explorer.searchFromArmy(*world.army, target, 65535, true));
        explorer.reset();
    }
}
BENCHMARK(cornerToCornerSearch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
