// Benchmarks of whole computer turns through the map's turn loop (not tests): the slowest single think step on the largest shipped campaign and on a 63 x 63 campaign of 16 nations, 28 cities and 84 armies, and one round of every computer's turn on the largest shipped campaign. build/tests/game/ai/bench_ai_turns
#include "game/data/CampaignMapFormat.h"
#include "game/data/CampaignTypes.h"
#include "game/data/DistanceTablesFormat.h"
#include "game/world/ArmiesManager.h"
#include "game/world/CitiesManager.h"
#include "game/world/PlayersManager.h"
#include "tests/support/CampaignSimulator.h"
#include "tests/support/CrowdedCampaignMap.h"
#include "tests/support/TempFolder.h"
#include "tools/content/ContentCompiler.h"
#include "tools/content/modules/CampaignMapModule.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

using Simulation::CampaignSimulator;
using Simulation::Options;

// Rounds each benchmark iteration plays before the campaign starts over.
constexpr int kRoundsPerCampaign = 30;

CampaignSimulator& simulator()
{
    static CampaignSimulator* shared = new CampaignSimulator;
    return *shared;
}

// The fullest map, its cities and armies of the 16 nations in turn.
CampaignMapFile sixteenNations()
{
    std::vector<uint8_t> nations(CampaignMap::kMaxNations);
    for (size_t i = 0; i < nations.size(); ++i)
        nations[i] = uint8_t(i);
    return TestSupport::crowdedCampaignMap(nations, 600);
}

// The map's ".dist": step distances from every city, then every point, as the content tool makes them.
std::vector<uint8_t> distancesOf(const CampaignMapFile& map)
{
    std::vector<std::vector<uint8_t>> sources;
    const std::vector<uint16_t> cityOrder = CampaignMap::cityOrder(map);
    const std::vector<uint16_t> pointOrder = CampaignMap::pointOrder(map);
    for (uint16_t c : cityOrder)
        sources.push_back(Content::stepDistances(map, c & 0xFF, c >> 8));
    for (uint16_t p : pointOrder)
        sources.push_back(Content::stepDistances(map, p & 0xFF, p >> 8));
    DistanceTables::Tables tables;
    tables.width = map.width();
    tables.height = map.height();
    tables.nA = cityOrder.size();
    tables.nB = pointOrder.size();
    for (int y = 0; y < tables.height; ++y)
        for (int x = 0; x < tables.width - (y & 1); ++x) {
            std::vector<uint8_t> entry;
            for (const auto& d : sources)
                entry.push_back(d[size_t(y) * tables.width + x]);
            tables.entries.push_back(std::move(entry));
        }
    return DistanceTables::write(tables);
}

// The fixture's archives in a folder kept for the run; empty when they could not be made.
std::string sixteenNationsFolder()
{
    static TestSupport::TempFolder* folder = new TestSupport::TempFolder;
    static const bool made = [] {
        const CampaignMapFile map = sixteenNations();
        std::map<std::string, std::vector<uint8_t>> archives;
        Content::Report report(false);
        if (!Content::packArchives({{"Sixteen.dsm", CampaignMap::write(map)}, {"Sixteen.dist", distancesOf(map)}},
                                   archives, report))
            return false;
        for (const auto& [name, bytes] : archives)
            TestSupport::writeBytes(folder->path() / name, bytes);
        return true;
    }();
    return made ? folder->path().string() : std::string();
}

// Of the large campaigns, the one with the most nations, then the most cities.
Options largestCampaign()
{
    static const int type = simulator().largestType();
    Options options;
    options.campaignType = type;
    options.seed = 20261215;
    options.rounds = kRoundsPerCampaign;
    return options;
}

Options sixteenNationsCampaign()
{
    Options options;
    options.campaignType = 9;
    options.mapName = "Sixteen";
    options.mapFolder = sixteenNationsFolder();
    options.seed = 20261215;
    options.rounds = kRoundsPerCampaign;
    return options;
}

// Plays round after round (a new campaign after kRoundsPerCampaign or its end); each iteration's
// time is the slowest think step of its round.
void slowestStep(benchmark::State& state, const Options& options)
{
    CampaignSimulator& sim = simulator();
    std::string error;
    if (!sim.dataLoaded() || options.campaignType < 0 || !sim.start(options, error)) {
        state.SkipWithError(("the campaign did not start: " + error).c_str());
        return;
    }
    state.SetLabel(options.mapName.empty() ? GameData::campaignName(options.campaignType) : options.mapName);
    state.counters["nations"] = double(PlayersManager::instance()->playerCount());
    state.counters["cities"] = double(CitiesManager::instance()->allCities().size());
    state.counters["armies"] = double(ArmiesManager::instance()->allArmies().size());
    double slowest = 0.0;
    for (auto _ : state) {
        sim.resetSlowestStep();
        if (!sim.playRound(error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(sim.slowestStep() / 1e6);
        slowest = std::max(slowest, sim.slowestStep());
        if (sim.finished() != Simulation::Stop::RoundCap || sim.roundsPlayed() >= options.rounds)
            sim.start(options, error);
    }
    state.counters["slowest_ms"] = slowest / 1000.0;
    sim.stop();
}

void SlowestStepLargestCampaign(benchmark::State& state) { slowestStep(state, largestCampaign()); }
BENCHMARK(SlowestStepLargestCampaign)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void SlowestStepSixteenNations(benchmark::State& state) { slowestStep(state, sixteenNationsCampaign()); }
BENCHMARK(SlowestStepSixteenNations)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// One round: every computer player's turn, through the map's end of turn.
void RoundLargestCampaign(benchmark::State& state)
{
    const Options options = largestCampaign();
    CampaignSimulator& sim = simulator();
    std::string error;
    if (!sim.dataLoaded() || options.campaignType < 0 || !sim.start(options, error)) {
        state.SkipWithError(("the campaign did not start: " + error).c_str());
        return;
    }
    state.SetLabel(GameData::campaignName(options.campaignType));
    for (auto _ : state) {
        if (!sim.playRound(error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        if (sim.finished() != Simulation::Stop::RoundCap || sim.roundsPlayed() >= options.rounds) {
            state.PauseTiming();
            sim.start(options, error);
            state.ResumeTiming();
        }
    }
    sim.stop();
}
BENCHMARK(RoundLargestCampaign)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
