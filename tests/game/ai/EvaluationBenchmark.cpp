// Benchmarks of the computer players' heaviest evaluations, as the army planning phase asks them:
// one army of six units against each of 59 others of six (a sixteen-nation campaign's field
// armies), the fight simulation and the mean duel score of each pair. A phase should stay well
// within a millisecond for a player's few armies.
#include "game/ai/AIServices.h"
#include "game/ai/Evaluation.h"
#include "game/framework/GameModeSettings.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/HexMap.h"
#include "game/world/PlayersManager.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

namespace {

struct SixteenNations {
    SixteenNations() : map(30, 30, MapGeometry{76, 66, 0, 0, 1024, 768})
    {
        GameModeSettings::instance()->setDifficulty(1);
        for (int key = 0; key < 16; ++key)
            PlayersManager::instance()->addPlayer(key, true);
        CitiesManager::instance()->setHexMap(&map);
        ArmiesManager::instance()->setHexMap(&map);
        // Every kind of fighter: melee of various strength, archers with a few volleys.
        UnitStatsTable table;
        for (int type = 0; type < 28; ++type) {
            UnitTypeStats row{};
            row.unitClass = ArmiesManager::unitClassOfType(type);
            row.movement = 3;
            row.meleeAttack = uint8_t(2 + type % 7);
            row.secondAttack = uint8_t(2 + type % 5);
            row.defence = uint8_t(type % 4);
            if (type % 3 == 0) {
                row.rangedAttack = 6;
                row.range = 3;
                row.ammunition = uint8_t(1 + type % 4);
            }
            table[type] = row;
        }
        std::map<int, std::vector<Army*>> nations;
        for (int key = 0; key < 16; ++key)
            nations[key];
        ArmiesManager::instance()->adoptLoaded(std::move(nations), std::move(table));
        for (int i = 0; i < 60; ++i) {
            const int owner = i % 16;
            auto army = std::make_unique<Army>(owner, false, 0);
            for (int u = 0; u < 6; ++u)
                army->addUnit(std::make_unique<UnitLite>(owner, (i * 5 + u * 3) % 28, uint8_t(u % 3), uint8_t(6 + (i + u) % 5)),
                              true);
            armies.push_back(ArmiesManager::instance()->addArmy(std::move(army), uint16_t((i % 30) | ((i / 30 * 7) << 8))));
        }
    }
    ~SixteenNations()
    {
        ArmiesManager::destroy();
        CitiesManager::destroy();
        PlayersManager::destroy();
        GameModeSettings::destroy();
    }
    HexMap map;
    std::vector<Army*> armies;
};

void fightSimulationAgainstEveryArmy(benchmark::State& state)
{
    SixteenNations world;
    Army& attacker = *world.armies[0];
    const AIServices services = AIServices::fromSingletons();
    for (auto _ : state)
        for (size_t i = 1; i < world.armies.size(); ++i)
            benchmark::DoNotOptimize(canDefeatArmy(services, nullptr, &world.map, attacker, *world.armies[i], 0));
}
BENCHMARK(fightSimulationAgainstEveryArmy)->Unit(benchmark::kMicrosecond);

void duelScoreAgainstEveryArmy(benchmark::State& state)
{
    SixteenNations world;
    Army& attacker = *world.armies[0];
    for (auto _ : state)
        for (size_t i = 1; i < world.armies.size(); ++i)
            benchmark::DoNotOptimize(garrisonDuel(attacker, *world.armies[i]));
}
BENCHMARK(duelScoreAgainstEveryArmy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
