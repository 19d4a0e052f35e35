// Shipped campaigns through the map's turn loop: thirty rounds played by computer players only end every turn once and in time, keep relations sound and replay from their seed; and with a person at the map, a computer at war attacks the human's army it can beat.
#include "AICampaign.h"

#include "game/battle/AutoResolve.h"
#include "game/battle/BattleGroundGenerator.h"
#include "game/battle/BattleUnit.h"
#include "game/campaign/CampaignMapScreenModes.h"
#include "game/world/Army.h"
#include "game/world/UnitLite.h"

#include <algorithm>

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



// VictoryofDefeated with Assyria played by a person, at war with every computer: Babylon's host
// stands at (7, 4), beside Assyria's at (6, 4), and five hexes from Babylon's capital at (12, 4).
// A computer's army attacks a human's army within its reach when it wants war with the human (at
// war, and Assyria, with two of the five cities, never counts as weak) and its fight estimate says
// it wins alone: the adjacent host at once, the host beside the capital once the army has marched
// there. A host it cannot beat alone it leaves standing, even beside its capital: no garrison
// sallies out, and no other computer has the armies for it.
TEST_F(ComputerCampaignTest, AtWarAComputerArmyAttacksTheHumansArmyItCanBeat)
{
    ASSERT_TRUE(campaign->dataLoaded());
    constexpr int kVictoryOfDefeated = 9, kBabylon = 8, kAssyria = 12;
    // The nations that attacked Assyria's host.
    static std::vector<int> attacks;
    static const Army* watched = nullptr;
    // The hooks go with the test, however it ends.
    struct HooksGone {
        ~HooksGone()
        {
            AttackMode::setBattleHooks({});
            watched = nullptr;
        }
    } hooksGone;
    // The simulated map binds no battleground: a battle with the human is fought out at once.
    AttackMode::setBattleHooks({[](Army* attacker, Army* defender, int side, int chance, unsigned terrain) {
                                    if (defender == watched)
                                        attacks.push_back(int(attacker->owner()));
                                    autoResolveBattle(attacker, defender, nullptr, nullptr, side, chance,
                                                      kTerrainOwnHex, terrain, true);
                                },
                                nullptr});
    struct Case {
        Difficulty difficulty;
        uint16_t humanAt;  // where Assyria's host stands
        size_t babylonUnits, assyriaUnits;
        bool attacked;  // by Babylon, the host falling
        int lastRound;  // the rounds played: 0 .. lastRound
    };
    const uint16_t besideHost = 6 | (4 << 8), besideCapital = 11 | (4 << 8);
    const Case cases[] = {
        {Difficulty::Hard, besideHost, 6, 1, true, 0},
        {Difficulty::Normal, besideHost, 6, 1, true, 0},
        {Difficulty::Hard, besideCapital, 6, 1, true, 1},
        {Difficulty::Hard, besideCapital, 1, 6, false, 3},
    };
    for (const Case& c : cases) {
        const std::string label = "difficulty " + std::to_string(int(c.difficulty)) + ", host at (" +
                                  std::to_string(c.humanAt & 255) + ", " + std::to_string(c.humanAt >> 8) + ")";
        attacks.clear();
        GameModeSettings::instance()->setDifficulty(c.difficulty);
        Simulation::Options options;
        options.campaignType = kVictoryOfDefeated;
        options.seed = 20261217;
        options.humanKey = kAssyria;
        std::string error;
        ASSERT_TRUE(campaign->start(options, error)) << label << ": " << error;
        PlayersManager* players = PlayersManager::instance();
        const uint8_t human = players->idOfKey(GameData::TribeKey(kAssyria));
        for (uint8_t p = 0; p < players->playerCount(); ++p)
            if (p != human) {
                AIManager::instance()->setAttitude(p, human, -60.0f);
                AIManager::instance()->setRelationState(p, human, 1);
            }
        ArmiesManager* armies = ArmiesManager::instance();
        Army* babylon = armies->armyAt(uint16_t(7 | (4 << 8)), kBabylon);
        ASSERT_TRUE(babylon) << label;
        while (babylon->unitCount() < c.babylonUnits)
            babylon->addUnit(std::make_unique<UnitLite>(GameData::TribeKey(kBabylon), 10, 0, 10), false);
        while (babylon->unitCount() > c.babylonUnits)
            babylon->removeUnit(babylon->units().back().get(), {.deleteIt = true, .notify = true});
        // Assyria's host, as many units strong as the case has, where the case puts it.
        for (Army* army : std::vector<Army*>(armies->armiesOf(kAssyria)))
            armies->removeArmy(army);
        Army* assyria = armies->addArmy(std::make_unique<Army>(kAssyria, false, 0), c.humanAt, true);
        ASSERT_TRUE(assyria) << label;
        for (size_t i = 0; i < c.assyriaUnits; ++i)
            assyria->addUnit(std::make_unique<UnitLite>(GameData::TribeKey(kAssyria), 10, 0, 10), false);
        assyria->startTurn();
        watched = assyria;
        // Until the host falls, or the rounds are over.
        for (int round = 0; round <= c.lastRound && armies->armyAt(c.humanAt, kAssyria); ++round) {
            std::string stall;
            ASSERT_TRUE(campaign->playRound(stall)) << label << ": " << stall;
        }
        if (!c.attacked) {
            EXPECT_TRUE(attacks.empty()) << label << ": attacked by " << attacks.front();
            EXPECT_NE(armies->armyAt(c.humanAt, kAssyria), nullptr) << label;
            continue;
        }
        EXPECT_NE(std::find(attacks.begin(), attacks.end(), kBabylon), attacks.end()) << label;
        // The lone unit lost: the host is gone from the map.
        EXPECT_EQ(armies->armyAt(c.humanAt, kAssyria), nullptr) << label;
    }
}

}  // namespace
