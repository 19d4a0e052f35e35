// The computer players' war, peace and tribute decisions, their draws, and the diplomacy phase.
#include "AIFixture.h"

#include "game/ai/DiplomacyTests.h"
#include "game/ai/Evaluation.h"
#include "game/ai/ScenarioAIScript.h"
#include "game/world/CampaignRules.h"

using namespace AITest;

namespace {

class Diplomacy : public AIFixture {
protected:
    Diplomacy()
    {
        ai().script().setSeed(0);
        GameModeSettings::instance()->setCampaignId(9);
    }
    // The set-up of a campaign on the fixture's map; relations start at 0.
    void startCampaign() { ai().initForCampaign(map.get(), &rules, {}); }
    // The human (0) and computer 1 (two cities) share a border; computer 2 lies beyond. The
    // campaign is set up.
    void neighbouringNations()
    {
        makeMap(10, 4);
        for (int key = 0; key < 3; ++key)
            addPlayer(key);
        PlayersManager::instance()->makeHuman(PlayersManager::instance()->playerById(GameData::PlayerId(0)));
        addCity(0, hex(1, 1), {hex(0, 1), hex(1, 1), hex(2, 1)});
        addCity(1, hex(4, 1), {hex(3, 1), hex(4, 1)});
        addCity(1, hex(5, 3), {hex(5, 3)});
        addCity(2, hex(8, 3), {hex(8, 3)});
        CitiesManager::instance()->indexCities();
        for (City* city : CitiesManager::instance()->allCities())
            for (uint16_t h : city->territory())
                map->nodeAtPos(h)->setTerritory(city->index());
        startCampaign();
    }
    CampaignRules rules;
};

TEST_F(Diplomacy, AHumanIsWeakByCitiesAndDifficulty)
{
    addNations(2, {0});  // the human holds 1 of 2 cities: a share of 0.5
    for (int x = 2; x < 12; ++x)
        addCity(1, hex(x, 2));
    CitiesManager::instance()->indexCities();
    struct Case {
        int difficulty;
        int chance;  // -1: false without a draw
    };
    for (Case c : {Case{0, 92}, {1, 82}, {2, -1}}) {
        GameModeSettings::instance()->setDifficulty(c.difficulty);
        const uint32_t draw = peekDraws(1)[0] % 100;
        const RandomState before = RandomState::now();
        EXPECT_EQ(humanIsWeak(*computer(1), 0), c.chance >= 0 && draw < uint32_t(c.chance)) << c.difficulty;
        EXPECT_EQ(drawsSince(before), c.chance >= 0 ? 1 : 0);
        // A computer player asked about stands for the first living human.
        if (c.chance >= 0) {
            const uint32_t next = peekDraws(1)[0] % 100;
            EXPECT_EQ(humanIsWeak(*computer(1), 1), next < uint32_t(c.chance));
        }
    }
    GameModeSettings::instance()->setDifficulty(1);
    for (int x = 0; x < 5; ++x)
        addCity(0, hex(x, 3));  // six cities: not weak, no draw
    const RandomState before = RandomState::now();
    EXPECT_FALSE(humanIsWeak(*computer(1), 0));
    EXPECT_EQ(drawsSince(before), 0);
}

// Each test answers in its turn, and says which answered: the one the refusal card reads out.
TEST_F(Diplomacy, PeaceIsRefusedEarlyByCitiesCooldownOrDislikeAndSaysWhich)
{
    addNations(3, {0});
    startCampaign();
    addCity(1, hex(5, 2));
    CitiesManager::instance()->indexCities();
    GameModeSettings::instance()->setDifficulty(1);
    // One city fewer: refused on a draw below 80, else on to the other tests.
    const uint32_t fewer = peekDraws(1)[0] % 100;
    RandomState before = RandomState::now();
    const PeaceAnswer smaller = weighPeace(*computer(1), 2, true);
    EXPECT_EQ(smaller == PeaceAnswer::Smaller, fewer < 80);
    EXPECT_GE(drawsSince(before), 1);
    addCity(1, hex(6, 2));
    addCity(1, hex(7, 2));  // computer 1 holds 4 cities, computer 2 one
    CitiesManager::instance()->indexCities();
    before = RandomState::now();
    EXPECT_EQ(weighPeace(*computer(1), 2, false), PeaceAnswer::MuchSmaller);  // 3 fewer cities
    EXPECT_FALSE(acceptsPeace(*computer(1), 2, false));
    EXPECT_EQ(drawsSince(before), 0);

    GameModeSettings::instance()->setDifficulty(0);  // easy never refuses for fewer cities
    ai().declareWar(1, 2, false);
    before = RandomState::now();
    EXPECT_EQ(weighPeace(*computer(1), 2, false), PeaceAnswer::TooSoon);  // the cooldown runs
    EXPECT_FALSE(acceptsPeace(*computer(1), 2, false));
    EXPECT_EQ(drawsSince(before), 0);
    ai().setAttitude(1, 2, -41.0f);
    EXPECT_EQ(weighPeace(*computer(1), 2, true), PeaceAnswer::Hatred);  // below the floor of -40
    EXPECT_FALSE(acceptsPeace(*computer(1), 2, true));
    EXPECT_EQ(drawsSince(before), 0);
    ai().setAttitude(1, 2, 0.0f);
    // Every test passed: the last draw answers, and a no says it was the draw.
    for (int i = 0; i < 6; ++i) {
        const RandomState draw = RandomState::now();
        const PeaceAnswer answer = weighPeace(*computer(1), 2, true);
        EXPECT_TRUE(answer == PeaceAnswer::Accepted || answer == PeaceAnswer::Drawn);
        EXPECT_EQ(drawsSince(draw), 1);  // only the final draw
        draw.restore();
        EXPECT_EQ(acceptsPeace(*computer(1), 2, true), answer == PeaceAnswer::Accepted) << "the same draw, the same answer";
    }
    GameModeSettings::instance()->setCooperative(true);
    before = RandomState::now();
    EXPECT_EQ(weighPeace(*computer(1), 2, true), PeaceAnswer::Allies);
    EXPECT_FALSE(shouldPayTribute(*computer(1), 2, 1, 0));
    EXPECT_EQ(drawsSince(before), 0);
}

// A proposal reports the answer the nation gave, for the refusal to say why.
TEST_F(Diplomacy, AProposalSaysWhyItWasAnswered)
{
    addNations(2, {0});
    startCampaign();
    ai().declareWar(1, 0, false);
    PeaceAnswer why = PeaceAnswer::Accepted;
    EXPECT_FALSE(ai().proposePeace(0, 1, &why));
    EXPECT_EQ(why, PeaceAnswer::TooSoon);
    computer(1)->setPeaceOfferTurn(0, 5);
    EXPECT_TRUE(ai().proposePeace(0, 1, &why));
    EXPECT_EQ(why, PeaceAnswer::Accepted);
    EXPECT_FALSE(ai().proposePeace(0, 0, &why));
    EXPECT_EQ(why, PeaceAnswer::Gone) << "no computer player to answer";
}

TEST_F(Diplomacy, ARunningOfferAcceptsAHumansProposalWithoutADraw)
{
    addNations(2, {0});
    startCampaign();
    ai().declareWar(1, 0, false);
    computer(1)->setPeaceOfferTurn(0, 5);
    const RandomState before = RandomState::now();
    EXPECT_TRUE(ai().proposePeace(0, 1));
    EXPECT_EQ(drawsSince(before), 0);
    EXPECT_EQ(ai().relationState(0, 1), 0);

    // An accepted proposal notes the offset itself as the offer's entry.
    ai().declareWar(1, 0, false);
    computer(1)->clearPeaceOffer(0);
    ai().setAttitude(0, 1, 100.0f);
    GameModeSettings::instance()->setDifficulty(0);
    computer(1)->initForCampaign(map.get(), &rules);  // cooldowns over
    bool accepted = false;
    for (int i = 0; i < 20 && !accepted; ++i)
        accepted = respondToPeaceProposal(*computer(1), 0);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(computer(1)->peaceOfferTurn(0), TuningParams::current().DIP_HUMAN_PEACE_OFFER_OFFSET);
}

TEST_F(Diplomacy, AttacksNeedNeighboursAWarLimitAndNoGracePeriod)
{
    neighbouringNations();
    GameModeSettings::instance()->setDifficulty(2);
    AIPlayer& me = *computer(1);
    me.updateBookkeeping();
    ASSERT_TRUE(me.isNeighbour(0));
    EXPECT_FALSE(me.isNeighbour(2));

    struct Case {
        uint16_t turn;
        bool may;
    };
    // Hard: a grace period below turn 1 with seed 0, and a war limit of 0 before turn 2.
    for (Case c : {Case{0, false}, {1, false}, {2, true}}) {
        EXPECT_EQ(mayAttackPlayer(me, c.turn, 0), c.may) << c.turn;
    }
    EXPECT_FALSE(mayAttackPlayer(me, 5, 2));  // not a neighbour
    ai().setRelationState(1, 2, 1);
    EXPECT_TRUE(mayAttackPlayer(me, 0, 2));  // already at war
    ai().declareWar(2, 0, false);            // one computer at war with the human: the limit of 1 is full
    EXPECT_FALSE(mayAttackPlayer(me, 7, 0));
    EXPECT_TRUE(mayAttackPlayer(me, 8, 0));
    GameModeSettings::instance()->setCampaignId(ScenarioAIScript::kQBabylon);
    EXPECT_FALSE(mayAttackPlayer(me, 8, 2));

    // The war candidate: not friendly, not at war, no running offer, not below -30, two cities.
    GameModeSettings::instance()->setCampaignId(9);
    const Player& human = *PlayersManager::instance()->playerById(GameData::PlayerId(0));
    EXPECT_TRUE(isWarCandidate(me, human));
    ai().setAttitude(0, 1, -31.0f);
    EXPECT_FALSE(isWarCandidate(me, human));
    ai().setAttitude(0, 1, 0.0f);
    me.setPeaceOfferTurn(0, 4);
    EXPECT_FALSE(isWarCandidate(me, human));
    EXPECT_FALSE(isPotentialEnemy(me, 8, 0));
    me.clearPeaceOffer(0);
    EXPECT_TRUE(isPotentialEnemy(me, 8, 0));
    EXPECT_FALSE(isWarCandidate(*computer(2), human));  // one city
}

TEST_F(Diplomacy, WithoutHumansNobodyIsChosenForWar)
{
    addNations(3);
    startCampaign();
    uint8_t out = 77;
    const RandomState before = RandomState::now();
    EXPECT_FALSE(chooseWarTarget(*computer(1), 30, out));
    EXPECT_EQ(drawsSince(before), 0);
}

TEST_F(Diplomacy, AnOfferIsReadyAtTSentAtTPlus3AndLapsesAtTPlus10)
{
    addNations(2, {0});
    startCampaign();
    AIPlayer& me = *computer(1);
    ai().declareWar(1, 0, false);
    me.initForCampaign(map.get(), &rules);  // the cooldown is over
    ai().setAttitude(0, 1, 100.0f);
    GameModeSettings::instance()->setDifficulty(0);
    rules.setYearsElapsed(40);
    for (int i = 0; i < 30 && !me.hasPeaceOffer(0); ++i)
        me.readyPeaceOffers();
    ASSERT_EQ(me.peaceOfferTurn(0), 40);
    for (uint16_t turn = 41; turn <= 50; ++turn) {
        rules.setYearsElapsed(turn);
        const size_t cardsBefore = cards.cards.size();
        me.setPhase(15);
        me.conductDiplomacy();
        EXPECT_EQ(me.phase(), 16);
        EXPECT_EQ(cards.cards.size() - cardsBefore, turn == 43 ? 1u : 0u) << turn;
        me.setPhase(17);
        me.endTurn();
        EXPECT_EQ(me.hasPeaceOffer(0), turn < 50) << turn;
    }
    EXPECT_EQ(cards.cards.back().text, L"peace 24 N1");
}

// A war the computer chooses on the human takes its diplomacy's turn: it then makes no peace
// with the computer it is fighting, which it does in a turn without a new war.
TEST_F(Diplomacy, AChosenWarOnTheHumanMakesNoPeaceInTheSameTurn)
{
    neighbouringNations();
    AIPlayer& me = *computer(1);
    rules.setYearsElapsed(40);
    GameModeSettings::instance()->setDifficulty(0);
    int chosenWars = 0, peaces = 0;
    for (int trial = 0; trial < 60; ++trial) {
        me.initForCampaign(map.get(), &rules);  // every cooldown over
        computer(2)->initForCampaign(map.get(), &rules);
        me.updateBookkeeping();
        ASSERT_TRUE(me.isNeighbour(0));
        ai().setAttitude(0, 1, -50.0f);  // disliked, and no war candidate for a neighbour's war
        ai().setRelationState(1, 0, 0);
        ai().setAttitude(1, 2, 100.0f);  // the computers would make peace at once
        ai().setRelationState(1, 2, 1);
        me.setPhase(15);
        me.conductDiplomacy();
        ASSERT_EQ(me.phase(), 16);
        const bool chosenWar = ai().atWar(1, 0);
        const bool stillFighting = ai().atWar(1, 2);
        EXPECT_TRUE(!chosenWar || stillFighting) << "trial " << trial;
        chosenWars += chosenWar ? 1 : 0;
        peaces += !chosenWar && !stillFighting ? 1 : 0;
    }
    EXPECT_GT(chosenWars, 0);
    EXPECT_GT(peaces, 0);
}

TEST_F(Diplomacy, TributeToAHumanIsCappedByTheGoldAndMovesNoneFromThePayer)
{
    addNations(2, {0});
    startCampaign();
    AIPlayer& me = *computer(1);
    ai().declareWar(1, 0, false);
    ai().setAttitude(0, 1, -100.0f);
    GameModeSettings::instance()->setDifficulty(0);
    CitiesManager::instance()->playerCities(0).goldCap = 60000;
    me.setGold(200);
    PlayersManager::instance()->playerById(GameData::PlayerId(0))->setGold(10);
    me.setPeaceOfferTurn(0, 10);
    const uint16_t deadline = me.peaceOfferDeadline(0);
    ASSERT_GE(deadline, 10);
    ASSERT_LE(deadline, 12);
    rules.setYearsElapsed(deadline);
    const uint16_t need = ai().tributeForAttitude(1, 0, -98.0f);
    ASSERT_LE(need, 80);
    me.offerTributes();
    const uint16_t paid = uint16_t(PlayersManager::instance()->playerById(GameData::PlayerId(0))->gold() - 10);
    EXPECT_GE(paid, need);
    EXPECT_LE(paid, 80);
    EXPECT_EQ(me.gold(), 200);
    EXPECT_GT(ai().attitude(0, 1), -100.0f);
    ASSERT_FALSE(cards.cards.empty());
    EXPECT_EQ(cards.cards.back().text, L"tribute 17 " + std::to_wstring(paid) + L" N1");
    // A partial "params.cfg" with an offer offset of 0 still gives a deadline.
    TuningParams::current().DIP_HUMAN_PEACE_OFFER_OFFSET = 0;
    EXPECT_EQ(me.peaceOfferDeadline(0), 10);
}

TEST_F(Diplomacy, ACooperativeGameOnlyMovesOnAndTheLeaderIsByCitiesThenId)
{
    addNations(4, {0});
    startCampaign();
    GameModeSettings::instance()->setCooperative(true);
    ai().declareWar(1, 0, false);
    AIPlayer& me = *computer(1);
    me.setPhase(15);
    const RandomState before = RandomState::now();
    me.conductDiplomacy();
    EXPECT_EQ(me.phase(), 16);
    EXPECT_EQ(drawsSince(before), 0);
    EXPECT_TRUE(cards.cards.empty());

    EXPECT_TRUE(computer(1)->leadsComputerPlayers(nullptr));  // equal cities: the lower id
    EXPECT_FALSE(computer(2)->leadsComputerPlayers(nullptr));
    EXPECT_TRUE(computer(2)->leadsComputerPlayers(computer(1)));
    EXPECT_FALSE(computer(1)->leadsComputerPlayers(computer(1)));
    addCity(3, hex(9, 3));
    EXPECT_TRUE(computer(3)->leadsComputerPlayers(nullptr));
    EXPECT_EQ(computer(1)->leadFactor(), 0.5f);
    EXPECT_TRUE(computer(3)->isStrongCityAI());
}

}  // namespace
