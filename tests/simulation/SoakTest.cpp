// Whole campaigns of computer players only over every shipped map: after each round the save survives a load into a fresh world byte for byte and the world keeps its limits; one seed replays the same game, and the campaigns are not idle.
#include "game/data/CampaignTypes.h"
#include "game/saves/SavesManager.h"
#include "game/world/PlayersManager.h"
#include "tests/support/CampaignSimulator.h"
#include "tests/support/SimulatorFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Simulation;

namespace {

#ifdef MERIDAN_SOAK_SANITIZED
// Under the sanitizers: every tenth campaign, a short run of each.
constexpr int kCampaigns = 10;
constexpr int kCampaignStride = 10;
constexpr int kRounds = 12;
#else
constexpr int kCampaigns = 100;
constexpr int kCampaignStride = 1;
constexpr int kRounds = SOAK_ROUNDS;
#endif

// Every shipped map, in list order.
std::vector<int> shippedTypes()
{
    std::vector<int> types = GameData::largeCampaignTypes();
    for (int type : GameData::multiCampaignTypes())
        types.push_back(type);
    return types;
}

// Campaign n of the soak: the maps taken in turn, each time with another seed.
Options soakOptions(int n)
{
    static const std::vector<int> types = shippedTypes();
    Options options;
    options.campaignType = types[size_t(n) % types.size()];
    options.seed = 20261215u + uint32_t(n) * 7919u;
    options.rounds = kRounds;
    return options;
}

class SoakTest : public TestSupport::SimulatorFixture {};

class SoakCampaign : public SoakTest, public ::testing::WithParamInterface<int> {};

TEST_P(SoakCampaign, EveryRoundSavesLoadsAndSavesAgainTheSameAndKeepsTheWorldsLimits)
{
    ASSERT_TRUE(simulator->dataLoaded());
    Options options = soakOptions(GetParam());
    options.saveRoundTrip = true;
    options.checkWorld = true;
    const Result result = simulateCampaign(*simulator, options);
    EXPECT_NE(result.stop, Stop::Failed) << result.error;
    EXPECT_TRUE(result.error.empty()) << result.error;
    EXPECT_GT(result.rounds, 0) << GameData::campaignName(options.campaignType) << ", seed " << options.seed;
    // No verdict ends a campaign without humans before its last year.
    if (result.stop == Stop::LastYear) {
        EXPECT_EQ(result.yearsLeft, 0) << GameData::campaignName(options.campaignType) << ", seed " << options.seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Campaigns, SoakCampaign, ::testing::Range(0, kCampaigns * kCampaignStride, kCampaignStride));

TEST_F(SoakTest, ASeedPlayedAgainGivesTheSameHashes)
{
    ASSERT_TRUE(simulator->dataLoaded());
    for (int n : {0, 7, 13}) {
        Options options = soakOptions(n);
        options.rounds = std::min(kRounds, 20);
        // One of them goes through the save round trip every round: loaded worlds replay alike too.
        options.saveRoundTrip = n == 13;
        const Result first = simulateCampaign(*simulator, options);
        ASSERT_TRUE(first.error.empty()) << first.error;
        const Result again = simulateCampaign(*simulator, options);
        ASSERT_TRUE(again.error.empty()) << again.error;
        EXPECT_FALSE(first.hashes.empty());
        EXPECT_EQ(first.hashes, again.hashes) << GameData::campaignName(options.campaignType) << ", seed "
                                              << options.seed;
    }
}

// Some campaign of the soak sees a war declared, a city captured and a building started, so the
// soak is not idle.
TEST_F(SoakTest, SomeCampaignSeesAWarACaptureAndABuilding)
{
    ASSERT_TRUE(simulator->dataLoaded());
    std::string seen;
    for (int n = 0; n < 16; ++n) {
        Options options = soakOptions(n);
        options.rounds = 40;
        const Result result = simulateCampaign(*simulator, options);
        ASSERT_TRUE(result.error.empty()) << result.error;
        seen += GameData::campaignName(options.campaignType) + ": " + std::to_string(result.wars) + " wars, " +
                std::to_string(result.captures) + " captures, " + std::to_string(result.builds) + " builds\n";
        if (result.wars > 0 && result.captures > 0 && result.builds > 0)
            return;
    }
    ADD_FAILURE() << "no campaign saw all three:\n" << seen;
}

}  // namespace
