// Thirty rounds of a shipped campaign played by computer players only: every turn ends once and in time, relations stay sound, and one seed always gives the same game.
#include "AICampaign.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace AITest;

namespace {

constexpr int kRounds = 30;

class ComputerCampaignTest : public ::testing::Test {
protected:
    ComputerCampaignTest()
    {
        destroyAll();
        campaign = std::make_unique<ComputerCampaign>();
    }
    ~ComputerCampaignTest() override
    {
        campaign.reset();
        destroyAll();
    }
    static void destroyAll()
    {
        AIManager::destroy();
        ArmiesManager::destroy();
        CitiesManager::destroy();
        PlayersManager::destroy();
        GameModeSettings::destroy();
    }

    // Plays the rounds from the seed on the campaign with the most nations; the state hash at the end.
    uint64_t play(uint32_t seed)
    {
        static const int type = campaign->largestType();
        std::string error;
        EXPECT_TRUE(campaign->load(type, seed, error)) << error;
        PlayersManager* players = PlayersManager::instance();
        AIManager* ai = AIManager::instance();
        int turns = 0;
        for (int round = 0; round < kRounds; ++round) {
            do {
                std::string stall;
                const int steps = campaign->playTurn(stall);
                EXPECT_GT(steps, 0) << stall;
                if (steps < 0)
                    return 0;
                ++turns;
                const AIPlayer* done = campaign->lastPlayer();
                EXPECT_EQ(done->phase(), 0);
                EXPECT_FALSE(done->isTurnActive());
                EXPECT_EQ(done->busyCount(), 0u);
                EXPECT_TRUE(done->jointAttacks().empty());
                if (!campaign->current()) {
                    ADD_FAILURE() << "nobody is left alive";
                    return 0;
                }
            } while (!players->opensRound(campaign->current()));
        }
        EXPECT_EQ(campaign->turnsEnded(), turns);
        EXPECT_EQ(campaign->rules().yearsElapsed(), kRounds);
        for (uint8_t a = 1; a < players->playerCount(); ++a)
            for (uint8_t b = 0; b < a; ++b) {
                const float attitude = ai->storedAttitude(a, b);
                EXPECT_TRUE(std::isfinite(attitude) && attitude >= -100.0f && attitude <= 100.0f)
                    << int(a) << "," << int(b) << ": " << attitude;
            }
        return campaign->stateHash();
    }

    std::unique_ptr<ComputerCampaign> campaign;
};

TEST_F(ComputerCampaignTest, ThirtyRoundsEndEveryTurnOnceAndReplayFromTheirSeed)
{
    ASSERT_TRUE(campaign->dataLoaded());
    const uint64_t first = play(20261215);
    EXPECT_TRUE(PlayersManager::instance()->humanPlayers().empty());
    EXPECT_GE(PlayersManager::instance()->playerCount(), 4);
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(first, 0u);
    // The next campaign in the same run: the same seed, the same game.
    EXPECT_EQ(play(20261215), first);
}

}  // namespace
