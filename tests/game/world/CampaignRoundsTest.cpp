// Shipped campaigns played without a window by players who only pass: one year per round, each
// nation's armies moving again when its own turn ends, and each year's verdict.
#include "tests/game/world/WorldFixture.h"

#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "game/campaign/CampaignLoad.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/Game.h"
#include "game/world/CampaignRules.h"

using namespace WorldTest;

namespace {

// "VictoryofDefeated": one human nation against computers, a calendar of 33 years.
constexpr int kVictoryOfTheDefeated = 9;

class CampaignRoundsTest : public WorldFixture {
protected:
    CampaignRoundsTest()
    {
        previous = Kestra::getBase()->filesystem;
        Kestra::getBase()->filesystem = &files;
        files.setArchiveFolder(MERIDAN_RUN_DIR);
        loaded = game.loadGameData();
    }
    ~CampaignRoundsTest() override
    {
        unloadCampaignWorld(world);
        Kestra::getBase()->filesystem = previous;
    }

    // Loads the campaign with its first playable nation as the one human, who opens the rounds.
    void load(int type)
    {
        GameModeSettings* settings = GameModeSettings::instance();
        settings->setCampaignId(type);
        settings->disableHotSeat();
        std::string error;
        ASSERT_TRUE(loadCampaignWorld(GameData::campaignName(type), {}, world, error)) << error;
        PlayersManager* players = PlayersManager::instance();
        human = players->playerByKey(GameData::playableNations(type).front());
        ASSERT_NE(human, nullptr);
        players->makeHuman(human);
        players->setRoundStartPlayer(human);
        world.rules->createObjectivesProcessor(human);
    }

    // Every player passes in turn order; each round closes a year. Returns the verdict of each
    // year closed, stopping after the first that is not 0 or after `years`.
    std::vector<int> playRounds(size_t years)
    {
        PlayersManager* players = PlayersManager::instance();
        ArmiesManager* armies = ArmiesManager::instance();
        CampaignRules& rules = *world.rules;
        std::vector<int> verdicts;
        Player* current = human;
        while (verdicts.size() < years) {
            // With every army on the map spent, the player passes: only its own armies move again.
            for (Army* army : armies->allArmies())
                army->finishTurn();
            rules.notifyTurnEnded(current->tribeKey());
            for (Army* army : armies->allArmies())
                EXPECT_EQ(army->canMove(), army->owner() == current->tribeKey() && army->hasRealUnits())
                    << "an army of " << army->owner() << " after the turn of " << current->tribeKey();
            Player* next = players->nextLivingPlayer(current);
            if (players->opensRound(next)) {
                const uint16_t before = rules.currentYear();
                verdicts.push_back(rules.endYear());
                EXPECT_EQ(rules.yearsElapsed(), verdicts.size());
                EXPECT_EQ(rules.currentYear(), uint16_t(rules.isCountingUp() ? before + 1 : before - 1));
                if (verdicts.back() != CampaignRules::GoOn)
                    break;
            }
            current = next;
        }
        return verdicts;
    }

    Kestra::CompressedFilesystemManager files;
    Kestra::FilesystemManager* previous = nullptr;
    Game game;
    bool loaded = false;
    CampaignWorld world;
    Player* human = nullptr;
};

TEST_F(CampaignRoundsTest, EveryLargeCampaignRunsItsCalendarToAVerdictItsObjectivesGive)
{
    ASSERT_TRUE(loaded);
    for (int type : GameData::largeCampaignTypes()) {
        SCOPED_TRACE(GameData::campaignName(type));
        load(type);
        const CampaignRules& rules = *world.rules;
        const size_t span = rules.yearsRemaining() + 1u;
        const std::vector<int> verdicts = playRounds(span + 1);
        ASSERT_FALSE(verdicts.empty());
        for (size_t i = 0; i + 1 < verdicts.size(); ++i)
            EXPECT_EQ(verdicts[i], 0) << "year " << i;
        // The last verdict is what the objectives' results say.
        std::vector<int> statuses;
        for (const auto& entry : rules.objectives())
            statuses.push_back(entry.status);
        const bool anyFailed = std::count(statuses.begin(), statuses.end(), 2) > 0;
        const bool allMet = std::count(statuses.begin(), statuses.end(), 1) == long(statuses.size());
        switch (verdicts.back()) {
        case CampaignRules::AllMet: EXPECT_TRUE(allMet); break;
        case CampaignRules::Failed: EXPECT_TRUE(anyFailed); break;
        case CampaignRules::TimeOver:
            EXPECT_EQ(verdicts.size(), span);
            EXPECT_FALSE(allMet || anyFailed);
            break;
        default: ADD_FAILURE() << "no verdict after " << verdicts.size() << " years";
        }
        unloadCampaignWorld(world);
    }
}

TEST_F(CampaignRoundsTest, VictoryOfTheDefeatedRunsOutOfTimeUnlessPlayedOn)
{
    ASSERT_TRUE(loaded);
    load(kVictoryOfTheDefeated);
    ASSERT_EQ(world.rules->yearsRemaining(), 32);
    std::vector<int> expected(32, CampaignRules::GoOn);
    expected.push_back(CampaignRules::TimeOver);
    EXPECT_EQ(playRounds(40), expected);
    unloadCampaignWorld(world);

    load(kVictoryOfTheDefeated);
    GameModeSettings::instance()->setPlayOn(true);
    EXPECT_EQ(playRounds(36), std::vector<int>(36, CampaignRules::GoOn));
    EXPECT_EQ(GameModeSettings::instance()->year(), 36);
}

}  // namespace
