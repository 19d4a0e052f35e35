// Benchmarks of the battle (not tests): a battleground with a river generated, a unit's reach on a
// full board, a six-against-six resolution of two armies, and a whole turn of the tactical AI.
#include "BattleFixtures.h"
#include "ScriptedBattle.h"
#include "engine/core/GameRandom.h"
#include "game/battle/AutoResolve.h"
#include "game/battle/BattleGroundGenerator.h"
#include "game/battle/BattleRandom.h"
#include "game/battle/TacticalAI.h"
#include "game/world/UnitLite.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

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

// One turn of the AI with six units against six, two shooters a side, on open ground: the time of
// its steps alone in this thread's processor time, so that other work on the machine does not count
// (the animations finish instantly between orders); "longest step" is the most one frame spends in
// the AI in a turn, averaged over the turns.
void TacticalAITurn(benchmark::State& state)
{
    using namespace BattleFixtures;
    auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    const Stats shooter{.unitClass = 4, .movement = 3, .attackVsFoot = 2, .attackVsMounted = 2, .defence = 2,
                        .rangedAttack = 5, .range = 3, .ammunition = 4};
    const Stats foot{.unitClass = 0, .movement = 3, .attackVsFoot = 5, .attackVsMounted = 3, .defence = 3};
    const Stats riders{.unitClass = 2, .movement = 5, .attackVsFoot = 6, .attackVsMounted = 4, .defence = 3};
    double longestSum = 0.0;
    for (auto _ : state) {
        double longest = 0.0;
        BattleBoard board(1, false);
        board.clock().instant = true;
        for (int i = 0; i < 6; ++i) {
            const Stats& s = i < 2 ? shooter : i < 4 ? foot : riders;
            put(board, 0, i, 1 + (i & 1), s);
            put(board, 1, i, 5, s);
        }
        bool ended = false;
        TacticalAI ai(board, 1, [&ended] { ended = true; });
        double total = 0.0;
        ai.beginTurn();
        for (int frame = 0; frame < 2000 && !ended; ++frame) {
            const double start = now();
            ai.step();
            const double seconds = now() - start;
            total += seconds;
            longest = std::max(longest, seconds);
            board.update(1);
        }
        state.SetIterationTime(total);
        longestSum += longest;
    }
    state.counters["longest step ms"] = longestSum * 1000.0 / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(TacticalAITurn)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
