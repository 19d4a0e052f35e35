// Relations between nations: war and peace curves, stances, tribute, trespass, cards and the opening relations.
#include "AIFixture.h"

#include <cmath>

using namespace AITest;

namespace {

// Drives the AI's relation calls for pairs of nations and checks the attitude, war state, stance,
// cards and cooldowns that follow. A pair shares one attitude and one war state, so many checks
// write with the ids in one order and read them in the other. Cards shown to human players collect
// in the fixture's list, which tells whether a notice was due and whom it names. Results that hang
// on random draws are checked against ranges, and a call that must not draw is compared with a
// saved generator state.
class Relations : public AIFixture {};

TEST_F(Relations, AWorldMadeAfreshIsTheOneTheAIAndItsPlayersWorkOn)
{
    addNations(2, {0});
    ai().declareWar(1, 0, true);
    ASSERT_EQ(cards.cards.size(), 1u);
    freshServices();
    addNations(3, {0});
    EXPECT_EQ(&ai().services().players, PlayersManager::instance());
    EXPECT_EQ(&computer(2)->services().players, PlayersManager::instance());
    EXPECT_EQ(&computer(2)->services().cities, CitiesManager::instance());
    EXPECT_FALSE(ai().atWar(1, 0));  // the old world's war went with it
    ai().declareWar(2, 0, true);
    EXPECT_TRUE(ai().atWar(2, 0));
    EXPECT_GE(computer(2)->warCooldown(0), 8);
    // The notice names the new world's nation, read from its texts.
    ASSERT_EQ(cards.cards.size(), 2u);
    EXPECT_EQ(cards.cards.back().text, L"war 6 N2");
}

TEST_F(Relations, WarAndPeaceFollowTheirCurves)
{
    addNations(2);
    struct Case {
        float before, afterWar;
    };
    // The warmer the pair, the more a war costs: 100 falls by 133.76 and -50 by 22.61, while -100
    // is already the floor.
    for (Case c : {Case{100, -33.76f}, {50, -39.49f}, {33, -43.08f}, {0, -52.44f}, {-50, -72.61f}, {-100, -100}}) {
        SCOPED_TRACE(c.before);
        // Back to peace first, since declaring war on a pair already at war does nothing.
        ai().setRelationState(0, 1, 0);
        ai().setAttitude(0, 1, c.before);
        ai().declareWar(0, 1, true);
        EXPECT_EQ(ai().relationState(1, 0), 1);
        EXPECT_NEAR(ai().attitude(1, 0), c.afterWar, 0.005f);
    }
    // A second declaration changes nothing and draws nothing.
    const uint8_t cooldown = computer(0)->warCooldown(1);
    EXPECT_GE(cooldown, 8);
    EXPECT_LE(cooldown, 12);
    ai().setAttitude(0, 1, 10.0f);
    const RandomState before = RandomState::now();
    ai().declareWar(1, 0, true);
    EXPECT_EQ(ai().attitude(0, 1), 10.0f);
    EXPECT_EQ(drawsSince(before), 0);
    EXPECT_TRUE(cards.cards.empty());  // two computer players

    struct Peace {
        float before, after;
    };
    // Peace closes 33.5 % of the gap to 100: -50 is 150 short, gains 50.25 and ends at 0.25. The
    // last row starts where a war from 0 ends, so war and then peace take a pair from 0 to -1.37.
    for (Peace c : {Peace{-100, -33}, {-50, 0.25f}, {0, 33.5f}, {50, 66.75f}, {100, 100}, {-52.44f, -1.37f}}) {
        SCOPED_TRACE(c.before);
        ai().setRelationState(0, 1, 1);
        ai().setAttitude(0, 1, c.before);
        ai().makePeace(1, 0);
        EXPECT_EQ(ai().relationState(0, 1), 0);
        EXPECT_NEAR(ai().attitude(0, 1), c.after, 0.005f);
    }
    ai().setAttitude(0, 1, 10.0f);
    ai().makePeace(0, 1);  // not at war
    EXPECT_EQ(ai().attitude(0, 1), 10.0f);
}

TEST_F(Relations, StanceHasStrictLimitsWarAndDeadPartners)
{
    addNations(2);
    addPlayer(2);  // no city, no army: dead
    ai().resetRelationTables();
    struct Case {
        float attitude;
        int war;
        uint8_t stance;
    };
    // Exactly 33 or -33 is still neutral, and a war makes the pair hostile even at 90.
    for (Case c : {Case{33.0f, 0, AIManager::kNeutral}, {33.01f, 0, AIManager::kFriendly}, {-33.0f, 0, AIManager::kNeutral},
                   {-33.01f, 0, AIManager::kHostile}, {90.0f, 1, AIManager::kHostile}}) {
        SCOPED_TRACE(c.attitude);
        ai().setAttitude(1, 0, c.attitude);
        ai().setRelationState(0, 1, c.war);
        EXPECT_EQ(ai().stance(0, 1), c.stance);
        EXPECT_EQ(ai().stance(1, 0), c.stance);
    }
    // Nation 2 is dead, so the stance reads neutral in spite of -90, while the stored value stays
    // as it was set. A war still shows through as hostile.
    ai().setAttitude(0, 2, -90.0f);
    EXPECT_EQ(ai().stance(0, 2), AIManager::kNeutral);
    EXPECT_EQ(ai().storedAttitude(2, 0), -90.0f);
    ai().setRelationState(2, 0, 1);
    EXPECT_EQ(ai().stance(0, 2), AIManager::kHostile);
    EXPECT_FLOAT_EQ(ai().hostility(0, 1), 1.0f - (90.0f + 100.0f) / 200.0f);

    // Pairs outside the tables are never written and read as 0.
    ai().setAttitude(1, 1, 50.0f);
    // Only ids 0 to 2 have players here, so 16, 255 and 3 name no pair, and neither does a nation
    // with itself.
    ai().setAttitude(0, 16, 50.0f);
    ai().setAttitude(255, 0, 50.0f);
    ai().setRelationState(3, 0, 1);
    ai().declareWar(1, 1, true);
    EXPECT_EQ(ai().storedAttitude(1, 1), 0.0f);
    EXPECT_EQ(ai().storedAttitude(16, 0), 0.0f);
    EXPECT_EQ(ai().relationState(0, 3), 0);
    EXPECT_EQ(ai().relationState(1, 1), 0);
    EXPECT_EQ(ai().storedAttitude(1, 0), 90.0f);
    ai().setAttitude(1, 0, 500.0f);
    EXPECT_EQ(ai().storedAttitude(0, 1), 100.0f);
}

TEST_F(Relations, TributeBuysAttitudeAndItsPriceIsTheLeastThatReachesTheGoal)
{
    addNations(2, {0});
    GameModeSettings::instance()->setDifficulty(1);
    struct Gain {
        float attitude;
        uint32_t gold;
        float gain;
    };
    // On difficulty 1 these rows buy half a point for each gold piece, whether the attitude is 0
    // or -10.
    for (Gain g : {Gain{0, 20, 10}, {-10, 20, 10}, {-10, 40, 20}}) {
        ai().setAttitude(0, 1, g.attitude);
        EXPECT_NEAR(ai().attitudeGainForTribute(1, 0, g.gold), g.gain, 1e-4f);
    }
    ai().setAttitude(0, 1, 0.0f);
    ai().payTribute(1, 0, 20);
    EXPECT_NEAR(ai().attitude(0, 1), 10.0f, 1e-4f);

    // A goal 2 above small attitudes: never the 65535 of a wrapped estimate.
    for (int difficulty = 0; difficulty < 3; ++difficulty)
        for (int c = -3; c <= 3; ++c) {
            SCOPED_TRACE(testing::Message() << "difficulty " << difficulty << " attitude " << c);
            GameModeSettings::instance()->setDifficulty(difficulty);
            ai().setAttitude(0, 1, float(c));
            const float wanted = float(c) + 2.0f;
            const uint16_t gold = ai().tributeForAttitude(1, 0, wanted);
            EXPECT_LT(gold, 100);
            // The goal counts as reached once the whole points match, so both sides are rounded
            // down before comparing.
            EXPECT_GE(std::floor(float(c) + ai().attitudeGainForTribute(1, 0, gold)), std::floor(wanted));
            // One gold less has to fall short, which proves the price is the least. At price 0
            // there is nothing less to try, and gold - 1u would wrap.
            if (gold > 0) {
                EXPECT_LT(std::floor(float(c) + ai().attitudeGainForTribute(1, 0, gold - 1u)), std::floor(wanted));
            }
        }
    GameModeSettings::instance()->setDifficulty(0);
    ai().setAttitude(0, 1, 99.99f);
    EXPECT_EQ(ai().tributeForAttitude(1, 0, 100.0f), 1);  // not all the gold there is
    ai().setAttitude(0, 1, -100.0f);
    const uint16_t most = ai().tributeForAttitude(1, 0, 100.0f);
    // Buying the full 200 points costs about 3333 gold, an average of 0.06 points a piece.
    EXPECT_NEAR(float(most), 20000.0f / 6.0f, 2.0f);
}

TEST_F(Relations, CardsTellTheHumanOfWarPeaceOffersAndTribute)
{
    addNations(4, {0});
    // The flag asks for a notice: true tells the human and false stays silent. With true, a war
    // between two computers still makes no card, so the three calls leave one.
    ai().declareWar(1, 0, true);
    ai().declareWar(2, 0, false);  // from the diplomacy screen
    ai().declareWar(1, 2, true);   // two computer players
    ASSERT_EQ(cards.cards.size(), 1u);
    EXPECT_EQ(cards.cards[0].text, L"war 6 N1");
    EXPECT_EQ(cards.cards[0].mode, 0);

    ai().sendDiplomaticMessage(1, 0);
    ASSERT_EQ(cards.cards.size(), 2u);
    EXPECT_EQ(cards.cards[1].text, L"peace 24 N1");
    EXPECT_EQ(cards.cards[1].mode, 1);
    EXPECT_EQ(ai().pendingOfferFrom(), 1);
    // Accepting runs the card's callback, which makes the peace and clears the pending offer.
    cards.cards[1].ok();
    EXPECT_EQ(ai().relationState(0, 1), 0);
    EXPECT_EQ(ai().pendingOfferFrom(), AIManager::kNone);

    // With one human the card leaves out the third argument, which is the human's own id. In the
    // hot seat it opens with that nation: 12, 1, 3 gives N3 12 N1.
    ai().showTributeNotice(30, 2, 0);
    EXPECT_EQ(cards.cards.back().text, L"tribute 17 30 N2");

    // Hot seat with two living humans names both nations.
    PlayersManager::instance()->makeHuman(PlayersManager::instance()->playerById(GameData::PlayerId(3)));
    GameModeSettings::instance()->enableHotSeat();
    ai().declareWar(1, 3, true);
    EXPECT_EQ(cards.cards.back().text, L"war 52 N1 N3");
    ai().showTributeNotice(12, 1, 3);
    EXPECT_EQ(cards.cards.back().text, L"tribute 53 N3 12 N1");
    ai().sendDiplomaticMessage(2, 3);
    EXPECT_EQ(cards.cards.back().text, L"peace 70 N2 N3");
}

TEST_F(Relations, AWarNoticeNamesTheNationThatDeclaredIt)
{
    // Player 0 is human; 1 and 2 are computers, and 3 a second human in the hot-seat rows.
    struct Case {
        const char* what;
        bool hotSeat;
        uint8_t declarer, other;
        const wchar_t* card;
    } const cases[] = {
        {"a computer declares on the human", false, 1, 0, L"war 6 N1"},
        {"the human declares (an attack)", false, 0, 2, L"war 30 N2"},
        {"hot seat: a computer declares", true, 2, 3, L"war 52 N2 N3"},
        {"hot seat: a human declares", true, 3, 1, L"war 52 N3 N1"},
    };
    addNations(4, {0});
    // The rows use four different pairs, because wars stay in place and a second declaration would
    // change nothing. Plain rows have to come before hot-seat rows, since the switch is not
    // undone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.hotSeat && !GameModeSettings::instance()->isHotSeat()) {
            PlayersManager::instance()->makeHuman(PlayersManager::instance()->playerById(GameData::PlayerId(3)));
            GameModeSettings::instance()->enableHotSeat();
        }
        cards.cards.clear();
        // The first id is the attacker. With one human the card names the other nation, with a
        // different text for attacking and being attacked; in the hot seat it names the attacker
        // first.
        ai().onAttack(c.declarer, c.other);
        ASSERT_EQ(cards.cards.size(), 1u);
        EXPECT_EQ(cards.cards[0].text, c.card);
        EXPECT_EQ(cards.cards[0].mode, 0);
    }
}

TEST_F(Relations, AttacksSpiesAndCooperativeGames)
{
    addNations(3, {0});
    ai().setRelationState(1, 2, 0);
    computer(1)->setPeaceOfferTurn(0, 7);
    // The attack starts the war, and computer 1 loses the peace offer it held for player 0.
    ai().onAttack(0, 1);
    EXPECT_EQ(ai().relationState(0, 1), 1);
    EXPECT_FALSE(computer(1)->hasPeaceOffer(0));
    // The attack costs the fall of the war curve from 0 to -52.44, and 2 more on top.
    EXPECT_NEAR(ai().attitude(0, 1), -52.44f - 2.0f, 0.005f);

    struct Spy {
        bool war, wide;
        float delta;
    };
    // A caught spy costs less in war than in peace, 2 against 10, and the wide flag raises that to
    // 6 or 15.
    for (Spy s : {Spy{true, false, -2}, {true, true, -6}, {false, false, -10}, {false, true, -15}}) {
        ai().setRelationState(1, 2, s.war);
        ai().setAttitude(1, 2, 0.0f);
        ai().onSpyCaught(2, 1, s.wide);
        EXPECT_EQ(ai().attitude(1, 2), s.delta);
    }

    // Co-operative: a war with a human sets the state only; computers still change attitudes.
    GameModeSettings::instance()->setCooperative(true);
    ai().setAttitude(0, 2, 20.0f);
    ai().declareWar(2, 0, false);
    EXPECT_EQ(ai().relationState(0, 2), 1);
    EXPECT_EQ(ai().attitude(0, 2), 20.0f);
    // Outside co-operative play this call would cost 6, as the pair is now at war; with a human in
    // the pair it costs nothing.
    ai().onSpyCaught(0, 2, true);
    EXPECT_EQ(ai().attitude(0, 2), 20.0f);
    ai().setAttitude(1, 2, 0.0f);
    // Peace between 1 and 2 is left from the last spy row, so the loss is the 10 of that table.
    ai().onSpyCaught(1, 2, false);
    EXPECT_EQ(ai().attitude(1, 2), -10.0f);

    // A refusal starts the cooldown of the lower id, whoever proposed.
    GameModeSettings::instance()->setCooperative(false);
    ai().setAttitude(1, 2, 0.0f);
    computer(1)->initForCampaign(nullptr, nullptr);
    computer(2)->initForCampaign(nullptr, nullptr);
    ai().onPeaceRefused(2, 1);
    EXPECT_EQ(ai().attitude(1, 2), -10.0f);
    EXPECT_GE(computer(1)->warCooldown(2), 8);
    EXPECT_EQ(computer(2)->warCooldown(1), 0);
}

TEST_F(Relations, TrespassCostsByDepthAndStanceAndSkipsHexesWithoutACity)
{
    makeMap(12, 2);
    for (int key = 0; key < 4; ++key)
        addPlayer(key);
    City* friendCity = addCity(0, hex(10, 1));
    addCity(1, hex(0, 1));
    City* hostileCity = addCity(2, hex(3, 1));
    City* neutralCity = addCity(3, hex(7, 1));
    CitiesManager::instance()->indexCities();
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 2; ++y)
            if (HexNode* n = map->nodeAt(x, y))  // odd rows hold one hex fewer
                n->allocCityDistances(4);
    struct Territory {
        City* city;
        int x;
        uint8_t distance;
    };
    // The hostile hexes go from 3 in to 2 and out again; the neutral ones stay at 4, which still
    // counts as depth 1.
    for (Territory t : {Territory{hostileCity, 2, 3}, {hostileCity, 3, 2}, {hostileCity, 4, 3}, {neutralCity, 6, 4},
                        {neutralCity, 7, 4}, {friendCity, 9, 1}, {friendCity, 10, 0}}) {
        node(t.x, 0).setTerritory(t.city->index());
        node(t.x, 0).setDistanceToCity(*t.city, t.distance);
    }
    node(8, 0).setTerritory(20);  // names no city
    ai().resetRelationTables();
    ai().setAttitude(1, 2, -50.0f);
    ai().setAttitude(1, 3, 0.0f);
    ai().setAttitude(1, 0, 50.0f);
    Army* army = addArmy(1, hex(11, 0), {0});
    std::vector<uint16_t> path;
    // The path keeps to row 0, so it crosses the three territories without entering a city's own
    // hex, and it passes hex 8, whose index belongs to no city.
    for (int x = 1; x <= 11; ++x)
        path.push_back(hex(x, 0));
    ai().applyTrespass(*army, path);
    EXPECT_FLOAT_EQ(ai().attitude(1, 2), -54.0f);  // depth 3 - 2 + 1, twice while hostile
    EXPECT_FLOAT_EQ(ai().attitude(1, 3), -1.0f);   // depth 1, neutral
    EXPECT_FLOAT_EQ(ai().attitude(1, 0), 50.0f);   // a friend minds nothing
}

TEST_F(Relations, OpeningRelationsSetNeighboursAndAQuotaAgainstTheHuman)
{
    makeMap(10, 4);
    for (int key = 0; key < 4; ++key)
        addPlayer(key);
    PlayersManager::instance()->makeHuman(PlayersManager::instance()->playerById(GameData::PlayerId(0)));
    struct Place {
        int owner;
        uint16_t at;
        std::vector<uint16_t> territory;
    };
    // The order matters: cities are indexed first, then their hexes take that index, and the AI is
    // set up last, when the map already shows who owns what.
    auto build = [&](const std::vector<Place>& places) {
        for (const Place& p : places) {
            City* city = addCity(p.owner, p.at, p.territory);
            (void)city;
        }
        CitiesManager::instance()->indexCities();
        for (City* city : CitiesManager::instance()->allCities())
            for (uint16_t h : city->territory())
                map->nodeAtPos(h)->setTerritory(city->index());
        AIManager::instance()->initForCampaign(map.get(), nullptr, {});
    };
    // Nations 1 and 2 touch the human's land, at (3, 1) beside (2, 1) and in row 2 next to it;
    // nation 3 lies apart.
    build({{0, hex(1, 1), {hex(0, 1), hex(1, 1), hex(2, 1)}},
           {1, hex(4, 1), {hex(3, 1), hex(4, 1)}},
           {2, hex(1, 2), {hex(1, 2), hex(2, 2)}},
           {3, hex(8, 1), {hex(7, 1), hex(8, 1)}}});
    for (int seed = 0; seed < 5; ++seed) {
        Kestra::GameRandom::setState(uint16_t(seed * 977 + 1), 3, uint16_t(seed * 31 + 7), 11);
        ai().randomizeRelations();
        for (uint8_t rival : {1, 2}) {
            EXPECT_GE(ai().attitude(rival, 0), -49.0f);
            EXPECT_LE(ai().attitude(rival, 0), -25.0f);
        }
        EXPECT_GE(ai().attitude(3, 0), 10.0f);
        EXPECT_LE(ai().attitude(3, 0), 49.0f);
        EXPECT_EQ(ai().attitude(1, 2), 40.0f);
        EXPECT_EQ(ai().relationState(1, 0), 0);
    }
}

TEST_F(Relations, WithOneNeighbourTheQuotaIsDrawnFromTheOtherComputers)
{
    makeMap(12, 4);
    for (int key = 0; key < 4; ++key)
        addPlayer(key);
    PlayersManager::instance()->makeHuman(PlayersManager::instance()->playerById(GameData::PlayerId(0)));
    addCity(0, hex(1, 1), {hex(0, 1), hex(1, 1), hex(2, 1)});
    addCity(1, hex(4, 1), {hex(3, 1), hex(4, 1)});
    addCity(2, hex(8, 3), {hex(8, 3)});
    addCity(3, hex(10, 1), {hex(10, 1)});
    CitiesManager::instance()->indexCities();
    for (City* city : CitiesManager::instance()->allCities())
        for (uint16_t h : city->territory())
            map->nodeAtPos(h)->setTerritory(city->index());
    ai().initForCampaign(map.get(), nullptr, {});
    for (int seed = 0; seed < 6; ++seed) {
        Kestra::GameRandom::setState(uint16_t(seed * 1231 + 5), 1, uint16_t(seed * 17 + 3), 2);
        ai().randomizeRelations();
        EXPECT_GE(ai().attitude(1, 0), -49.0f);
        EXPECT_LE(ai().attitude(1, 0), -25.0f);
        const float a = ai().attitude(2, 0), b = ai().attitude(3, 0);
        // Which of the two is drawn depends on the seed, so they are sorted before the check. The
        // drawn one may be as mild as -10, where the neighbour stays at -25 or below.
        const float disliked = std::min(a, b), liked = std::max(a, b);
        EXPECT_GE(disliked, -49.0f);
        EXPECT_LE(disliked, -10.0f);
        EXPECT_GE(liked, 10.0f);
        EXPECT_LE(liked, 49.0f);
    }
}

TEST_F(Relations, TheSandboxOpeningSetsEveryLivingHumanAgainstEveryLivingComputer)
{
    addNations(3, {0});
    addPlayer(3);  // a dead computer player
    ai().resetRelationTables();
    ai().setAttitude(1, 2, 30.0f);
    // These wars start without a card, and they put the attitude at -100 rather than along the war
    // curve.
    ai().initRelations();
    EXPECT_EQ(ai().relationState(0, 1), 1);
    EXPECT_EQ(ai().relationState(0, 2), 1);
    EXPECT_EQ(ai().relationState(0, 3), 0);
    EXPECT_EQ(ai().relationState(1, 2), 0);
    EXPECT_EQ(ai().attitude(1, 0), -100.0f);
    EXPECT_EQ(ai().attitude(1, 2), 0.0f);
    EXPECT_TRUE(cards.cards.empty());
}

TEST_F(Relations, ArmiesPassOnlyTheirOwnAndFriendsHexes)
{
    addNations(3);
    Army* own = addArmy(0, hex(5, 0), {0});
    Army* friendly = addArmy(1, hex(6, 0), {0});
    Army* other = addArmy(2, hex(7, 0), {0});
    // 40 is above the limit of 33, so nation 1 is a friend of the mover.
    ai().setAttitude(0, 1, 40.0f);
    EXPECT_EQ(ai().passCostThroughArmy(3, 0, own), 3);
    EXPECT_EQ(ai().passCostThroughArmy(3, 0, friendly), 3);
    // Peace alone does not open the way: nation 2 is not at war with the mover but no friend
    // either, and gets the same 255 as an enemy.
    EXPECT_EQ(ai().passCostThroughArmy(3, 0, other), 255);
    ai().setRelationState(0, 1, 1);
    EXPECT_EQ(ai().passCostThroughArmy(3, 0, friendly), 255);
}

}  // namespace
