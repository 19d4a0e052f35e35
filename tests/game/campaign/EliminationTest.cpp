// The end of the campaign when a nation is eliminated, as the map screen is told of it.
#include "tests/game/world/WorldKits.h"

#include "game/campaign/CampaignMapScreen.h"

#include <optional>

using WorldTest::CampaignRulesFixture;
using WorldTest::hex;

namespace {

using CampaignRulesTest = CampaignRulesFixture;

}  // namespace

// Each case rebuilds who is alive on shared singletons, hands two tribe keys to checkElimination
// and compares the result left pending in the screen's turn loop.
TEST_F(CampaignRulesTest, AnEliminatedNationEndsTheCampaignAsTheGameIsSet)
{
    // Humans: 1 (and 2 in two-human games); computers: 3 and 4. Who lives is set per case.
    addPlayer(4);
    using Result = CampaignTurnLoop::Result;
    // The keys a and b are the two nations checked, in either order; nullopt means the campaign
    // goes on. In hot seat, with 1 fallen and 2 alive, a living computer 3 gives {false, 1,
    // false}, but with 2 alone left it is {true, 2, false}.
    const struct {
        const char* name;
        bool hotSeat, cooperative, secondHuman;
        std::vector<int> alive;
        int a, b;
        std::optional<Result> result;
    } cases[] = {
        {"both alive", false, false, false, {1, 3, 4}, 1, 3, std::nullopt},
        {"the human falls", false, false, false, {3, 4}, 1, 3, Result{false, 1, false}},
        {"the human falls, named second", false, false, false, {3, 4}, 3, 1, Result{false, 1, false}},
        {"a computer falls, another lives", false, false, false, {1, 4}, 1, 3, std::nullopt},
        {"the last computer falls", false, false, false, {1}, 1, 3, Result{true, 1, false}},
        {"the last computer falls, named first", false, false, false, {1}, 3, 1, Result{true, 1, false}},
        {"nobody's tribe", false, false, false, {1, 3}, 1, 55, std::nullopt},
        {"co-op, a human falls", true, true, true, {2, 3}, 1, 3, Result{false, 1, false}},
        {"co-op, the last computer falls", true, true, true, {1, 2}, 3, 1, Result{true, 1, false}},
        {"hot seat, a human falls while computers live", true, false, true, {2, 3}, 1, 3, Result{false, 1, false}},
        {"hot seat, a human falls to the other", true, false, true, {2}, 1, 2, Result{true, 2, false}},
        {"hot seat, the last computer falls, two humans", true, false, true, {1, 2}, 3, 1, std::nullopt},
        {"hot seat, the last computer falls, one human", true, false, true, {2}, 3, 2, Result{true, 2, false}},
        {"hot seat, a computer falls, another lives", true, false, true, {1, 2, 4}, 3, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Armies and cities outlive a case, so both are emptied; otherwise a nation meant to be
        // dead would still own something.
        ArmiesManager::instance()->deleteAllArmies();
        CitiesManager::instance()->clearCities();
        PlayersManager* players = PlayersManager::instance();
        // Nothing turns player 2 back into a computer, so the cases with one human must stay ahead
        // of those with two.
        if (c.secondHuman && players->humanPlayers().size() < 2)
            players->makeHuman(players->playerByKey(GameData::TribeKey(2)));
        // One army and no city is enough to count as alive.
        for (int key : c.alive)
            addArmy(key, hex(key, 5), {1});
        GameModeSettings* settings = GameModeSettings::instance();
        // Both settings are written for every case, since they persist in the singleton.
        c.hotSeat ? settings->enableHotSeat() : settings->disableHotSeat();
        settings->setCooperative(c.cooperative);
        // A new screen per case keeps an earlier pending result from leaking in.
        CampaignMapScreen screen(CampaignServices::fromSingletons());
        rules.checkElimination(c.a, c.b, &screen.turns());
        EXPECT_EQ(screen.turns().pendingResult(), c.result);
        rules.checkElimination(c.a, c.b, nullptr);  // without a screen nothing is shown
    }
}
