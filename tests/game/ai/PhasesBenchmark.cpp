// Benchmarks of a computer player's bookkeeping (phase 3, computed afresh and asked again within a step) and diplomacy (phase 15) on the shipped campaign with the most nations and cities, every nation a computer player; each call should stay within a millisecond.
#include "AICampaign.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using AITest::ComputerCampaign;

// The large campaign with the most players, then the most cities, loaded once for every benchmark.
ComputerCampaign& largestCampaign()
{
    static ComputerCampaign* campaign = [] {
        auto* loaded = new ComputerCampaign;
        const int type = loaded->largestType();
        std::string error;
        if (type < 0 || !loaded->load(type, 1, error))
            std::fprintf(stderr, "no campaign loads: %s\n", error.c_str());
        else
            std::fprintf(stderr, "%s: %d players, %zu cities\n", GameData::campaignName(type).c_str(),
                         int(PlayersManager::instance()->playerCount()), CitiesManager::instance()->allCities().size());
        return loaded;
    }();
    return *campaign;
}

// The computer players, in turn, one call each iteration.
template <class Phase>
void eachComputer(benchmark::State& state, Phase phase)
{
    largestCampaign();
    const std::vector<AIPlayer*> computers = PlayersManager::instance()->aiPlayers();
    if (computers.empty()) {
        state.SkipWithError("no computer players");
        return;
    }
    size_t next = 0;
    for (auto _ : state) {
        phase(*computers[next]);
        next = (next + 1) % computers.size();
    }
}

void bookkeeping(benchmark::State& state)
{
    eachComputer(state, [](AIPlayer& ai) {
        ai.forgetBookkeeping();
        ai.updateBookkeeping();
    });
}
BENCHMARK(bookkeeping)->Unit(benchmark::kMicrosecond);

// Asked again within the step with nothing changed, as peace answers do.
void bookkeepingAgain(benchmark::State& state)
{
    eachComputer(state, [](AIPlayer& ai) { ai.updateBookkeeping(); });
}
BENCHMARK(bookkeepingAgain)->Unit(benchmark::kMicrosecond);

void diplomacy(benchmark::State& state)
{
    eachComputer(state, [](AIPlayer& ai) {
        ai.setPhase(15);
        ai.conductDiplomacy();
    });
}
BENCHMARK(diplomacy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
