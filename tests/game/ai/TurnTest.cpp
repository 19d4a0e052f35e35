// A computer player's turn machine step by step, its callbacks and its save record with city planners.
#include "AIFixture.h"

#include "game/world/CampaignRules.h"

#include <numeric>

using namespace AITest;

namespace {

// Drives a computer player's turn phase by phase and checks the phase reached, the turn ends
// counted by a sink, and the bits of the player's save record. A test sets up nations and calls
// initForCampaign, then either goes through step() or sets a phase by hand and calls think(). The
// record tests write a player out, look up fields by bit position and read the bytes back into the
// same player.
class Turn : public AIFixture {
protected:
    Turn() { ai().setTurnSink(&sink); }
    // Detached here because the sink is a member: it is destroyed before the base fixture, and the
    // manager must not keep a pointer to it.
    ~Turn() override { ai().setTurnSink(nullptr); }

    // One idle step of the player; the phase it leaves.
    uint8_t step(AIPlayer* player)
    {
        ai().setWorldIdle(true);
        ai().stepAI(player);
        return player->phase();
    }

    TurnSink sink;
    CampaignRules rules;
};

TEST_F(Turn, AQuietTurnRunsEveryPhaseOnceAndEndsOnce)
{
    addNations(3, {0});
    AIPlayer* player = computer(1);
    player->initForCampaign(map.get(), &rules);
    ai().stepAI(player);  // the world is not idle yet
    EXPECT_EQ(player->phase(), 0);

    std::vector<int> trace;
    // The cap of 40 steps ends the loop if the turn never does; a quiet turn takes 17. Phase 13 is
    // missing from the expected trace because no order is pending.
    for (int i = 0; i < 40 && sink.ends == 0; ++i)
        trace.push_back(step(player));
    std::vector<int> expected(11);
    std::iota(expected.begin(), expected.end(), 1);  // 1..11
    for (int phase : {12, 14, 15, 16, 17, 0})
        expected.push_back(phase);
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(sink.ends, 1);
    EXPECT_FALSE(player->isTurnActive());
}

TEST_F(Turn, APendingOrderReturnsToTheOrdersAndAChangeInTheWorldReplans)
{
    addNations(3, {0});
    AIPlayer* player = computer(1);
    player->initForCampaign(map.get(), &rules);
    Army* army = addArmy(1, hex(3, 2), {0});
    while (player->phase() != 12)
        step(player);
    player->queuePendingOrder(army, hex(4, 2));
    EXPECT_EQ(player->phase(), 13);
    EXPECT_EQ(step(player), 12);

    player->setPhase(5);
    ArmiesManager::instance()->removeArmy(army);
    EXPECT_EQ(player->phase(), 2);
    player->setPhase(7);
    // The city passes from player 0 to player 2, so player 1 replans even for a change it has no
    // part in.
    CitiesManager::instance()->transferCity(2, CitiesManager::instance()->cityAt(0), {.notifyAI = true});
    EXPECT_EQ(player->phase(), 2);

    // Between turns nothing moves.
    while (sink.ends == 0)
        step(player);
    addArmy(1, hex(6, 2), {0});
    ArmiesManager::instance()->removeArmy(ArmiesManager::instance()->armiesOf(1).front());
    EXPECT_EQ(player->phase(), 0);
}

TEST_F(Turn, ADeadPlayerEndsItsTurnAtOnceAndStartsTheNext)
{
    addNations(3, {0}, false);
    addCity(0, hex(0, 0));
    AIPlayer* player = computer(2);
    player->initForCampaign(map.get(), &rules);
    // Player 2 has neither city nor army. One step both reports the end and leaves phase 1, the
    // first phase of the following turn.
    EXPECT_EQ(step(player), 1);
    EXPECT_EQ(sink.ends, 1);
}

TEST_F(Turn, TheEndOfTurnCountsDownCooldownsAndLetsAnOfferLapseAfterTenTurns)
{
    addNations(3, {0});
    AIPlayer* player = computer(1);
    player->initForCampaign(map.get(), &rules);
    ai().declareWar(1, 2, false);
    const uint8_t cooldown = player->warCooldown(2);
    rules.setYearsElapsed(20);
    // The offer dates from turn 11: at 20 it is 9 turns old and stays, at 21 it is 10 turns old
    // and lapses. Each think() in phase 17 also ends a turn, hence two ends.
    player->setPeaceOfferTurn(0, 11);
    player->setPhase(17);
    player->think();
    EXPECT_EQ(player->warCooldown(2), cooldown - 1);
    EXPECT_TRUE(player->hasPeaceOffer(0));
    rules.setYearsElapsed(21);
    player->setPhase(17);
    player->think();
    EXPECT_FALSE(player->hasPeaceOffer(0));
    EXPECT_EQ(sink.ends, 2);
}

std::vector<uint8_t> written(AIPlayer& player)
{
    return player.record();
}

// Reads count bits as a number, the most significant bit of each byte first: 4 bits at 0 of the
// byte 0xA0 give 10. The range must lie inside bytes, so callers check the size first, and count
// may be at most 32.
uint32_t bitsAt(const std::vector<uint8_t>& bytes, size_t first, unsigned count)
{
    uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i) {
        const size_t bit = first + i;
        value = (value << 1) | ((bytes[bit / 8] >> (7 - bit % 8)) & 1u);
    }
    return value;
}

// With 16 players the layout is 15 cooldowns of 4 bits, two offer turns of 9 bits, then 84 bits
// per planner: planners start at bit 60 + 18 = 78. The size rounds up to whole bytes, so one city
// takes 162 bits, or 21 bytes.
TEST_F(Turn, TheRecordKeepsCooldownsOffersAndOnePlannerPerCity)
{
    for (int key = 0; key < 16; ++key)
        addPlayer(key);
    makeMap(16, 4);
    PlayersManager::instance()->makeHuman(PlayersManager::instance()->playerById(GameData::PlayerId(0)));
    for (int n = 0; n < 3; ++n)
        addCity(2, hex(n, 1));
    addCity(1, hex(9, 1));
    addCity(0, hex(0, 0));
    addArmy(3, hex(12, 3), {0});
    CitiesManager::instance()->indexCities();
    ai().resetRelationTables();
    for (AIPlayer* p : PlayersManager::instance()->aiPlayers())
        p->initForCampaign(map.get(), &rules);

    struct Case {
        uint8_t id;
        size_t cities;
    };
    for (Case c : {Case{3, 0}, {1, 1}, {2, 3}}) {
        SCOPED_TRACE(int(c.id));
        AIPlayer* player = computer(c.id);
        for (uint8_t other = 0; other < 16; ++other)
            if (other != c.id)
                player->startWarCooldown(other);
        // 300 does not fit in 8 bits, so this also proves the ninth bit of the field.
        player->setPeaceOfferTurn(0, 300);
        const std::vector<uint8_t> bytes = written(*player);
        ASSERT_EQ(bytes.size(), (84 * c.cities + 85) / 8);
        EXPECT_EQ(bitsAt(bytes, 0, 4), player->warCooldown(c.id == 0 ? 1 : 0));
        EXPECT_EQ(bitsAt(bytes, 60, 9), 300u);
        EXPECT_EQ(bitsAt(bytes, 69, 9), 0u);
        for (size_t k = 0; k < c.cities; ++k) {
            const CityBuildPlanner& planner = *player->cityAI().planners()[k];
            const size_t at = 78 + 84 * k;
            EXPECT_EQ(bitsAt(bytes, at, 5), planner.city()->index());
            EXPECT_EQ(bitsAt(bytes, at + 5, 2), 3u);    // undecided
            EXPECT_EQ(bitsAt(bytes, at + 7, 5), 29u);   // no unit
            EXPECT_EQ(bitsAt(bytes, at + 12, 32), std::bit_cast<uint32_t>(planner.valueWeight()));
        }
        // Read back into a fresh set of planners: the same bytes.
        player->cityAI().deleteAllPlanners();
        ASSERT_TRUE(player->read(bytes));
        EXPECT_EQ(player->cityAI().planners().size(), c.cities);
        EXPECT_EQ(written(*player), bytes);
    }

    // Sixteen computer players holding 28 cities fit the room of 470 bytes however they share them.
    for (std::vector<size_t> share : {std::vector<size_t>{28}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1},
                                      {13, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {7, 7, 7, 7}}) {
        size_t total = 0;
        for (size_t k = 0; k < 16; ++k)
            total += AIPlayer::recordSize(k < share.size() ? share[k] : 0);
        // By the size formula above, the share of 13 and fifteen single cities takes 147 + 15 * 21
        // = 462 bytes.
        EXPECT_LE(total, 470u);
    }
}

TEST_F(Turn, AForeignPlannerIsDroppedAndTheOwnedCityPlannedAfresh)
{
    addNations(3, {0});
    AIPlayer* player = computer(2);
    player->initForCampaign(map.get(), &rules);
    ASSERT_EQ(player->cityAI().planners().size(), 1u);
    std::vector<uint8_t> bytes = written(*player);
    // The planner names city 0, the human's.
    const size_t at = 2 * 4 + 18;
    // Clears the planner's 5-bit city index. With three players it starts at 2 * 4 + 18 = 26, so
    // the bits cleared are 0x20 down to 0x02 of byte 3.
    for (size_t bit = at; bit < at + 5; ++bit)
        bytes[bit / 8] = uint8_t(bytes[bit / 8] & ~(0x80 >> (bit % 8)));
    ASSERT_EQ(bitsAt(bytes, at, 5), 0u);
    ASSERT_TRUE(player->read(bytes));
    ASSERT_EQ(player->cityAI().planners().size(), 1u);
    EXPECT_EQ(player->cityAI().planners()[0]->city(), CitiesManager::instance()->cityAt(2));
    EXPECT_FALSE(player->cityAI().planners()[0]->isRestored());

    // A summon delay above what 2 bits keep is cut to 3.
    TuningParams::current().AS_SUMMON_TURN_DELAY = 7;
    player->cityAI().resetDelay(CitiesManager::instance()->cityAt(2));
    EXPECT_EQ(player->cityAI().planners()[0]->delay(), 3);
}

}  // namespace
