// Benchmarks of the battle (not tests): a battleground with a river generated, a unit's reach on a
// full board, and a six-against-six resolution of two armies.
#include "BattleFixtures.h"
#include "ScriptedBattle.h"
#include "engine/core/GameRandom.h"
#include "game/battle/AutoResolve.h"
#include "game/battle/BattleGroundGenerator.h"
#include "game/battle/BattleRandom.h"
#include "game/world/UnitLite.h"

#include <benchmark/benchmark.h>

namespace {

struct NullCanvas : ICanvas {
    void setHexTerrain(int, int, int terrain, int) override { benchmark::DoNotOptimize(terrain); }
    void setHexEdge(int, int, int, int, int) override {}
    void setVariant(int) override {}
};

void GenerateWithARiver(benchmark::State& state)
{
    const BattleGroundRecord record{uint8_t(state.range(0)), true,
                                    {{0, 70, 0, 0, 0}, {1, 20, 0, 0, 0}, {2, 10, 0, 0, 1}}};
    NullCanvas canvas;
    uint32_t seed = 0;
    for (auto _ : state) {
        Kestra::GameRandom::seed(seed++);
        GeneratedBattleGroundCreator(&record).create(&canvas);
    }
}
BENCHMARK(GenerateWithARiver)->Arg(0)->Arg(1);

void ReachOnAFullBoard(benchmark::State& state)
{
    using namespace BattleFixtures;
    BattleBoard board(0, false);
    BattleUnit* unit = put(board, 1, 2, 3, {.movement = 5});
    for (int i = 0; i < 5; ++i) {
        put(board, 1, i, 0);
        put(board, 0, i, 6);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(board.reachableHexes(*unit->hex, 5, unit, false, nullptr, true, false));
}
BENCHMARK(ReachOnAFullBoard);

void SixAgainstSix(benchmark::State& state)
{
    ScriptedBattle::adoptShippedUnitTypes();
    uint32_t seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Army a(3, false, 0);
        Army b(4, false, 0);
        for (int i = 0; i < 6; ++i) {
            a.addUnit(std::make_unique<UnitLite>(3, (i * 5) % 28, 0, 10), true);
            b.addUnit(std::make_unique<UnitLite>(4, (i * 7 + 3) % 28, 0, 10), true);
        }
        Kestra::GameRandom::seed(seed);
        ShuffleRandom::shared().seed(seed++);
        state.ResumeTiming();
        autoResolveBattle(&a, &b, nullptr, nullptr, 2, 0, 666, 0, false);
    }
}
BENCHMARK(SixAgainstSix);

}  // namespace

BENCHMARK_MAIN();
