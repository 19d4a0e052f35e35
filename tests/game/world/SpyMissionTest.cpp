// The spy missions as a rule: payment, the order's action, one draw, what success reveals and the
// report of a caught spy.
#include "game/world/SpyMission.h"
#include "game/world/WorldObserver.h"

#include "tests/game/world/WorldFixture.h"

#include <string>

namespace {

using namespace WorldTest;
using Result = SpyOutcome::Result;

// Records the caught spies the world reports; the army and city reports are not looked at here.
class CaughtSpies : public WorldObserver {
public:
    // Takes the place of the current observer on construction and keeps the one it displaced. The
    // destructor puts that one back, so these objects must end in the reverse order of their
    // making.
    CaughtSpies() : previous_(current()) { setCurrent(this); }
    ~CaughtSpies() override { setCurrent(previous_); }
    void onArmyPlaced(Army*, const std::vector<uint16_t>&) override {}
    void onArmyMoveEnded() override {}
    void onArmyMoveStarted() override {}
    void onCityOwnerChanged(City*, uint8_t) override {}
    void onArmyCreated(Army*) override {}
    void onArmyRemoved(Army*) override {}
    void onArmyChanged(Army*) override {}
    void onArmyUnitsChanged(Army*) override {}
    void onSpyCaught(uint8_t spy, uint8_t spied, bool wide) override
    {
        // The text holds player ids, not tribe keys: key 1 caught by key 2 reads "0 caught by 1".
        // A wide mission adds " (all)".
        reports.push_back(std::to_string(spy) + " caught by " + std::to_string(spied) + (wide ? " (all)" : ""));
    }
    std::vector<std::string> reports;

private:
    WorldObserver* previous_;
};

class SpyMissionTest : public WorldFixture {
protected:
    // Keys 1 (human, id 0), 2 (computer, id 1) and 3 (human or computer, id 2); player 2 has an
    // army at (1, 1) and a city at (3, 2), player 3 an army at (2, 0).
    void build()
    {
        // The order of adding gives the ids, so keys 1, 2, 3 become ids 0, 1, 2, which the
        // expected reports rely on.
        for (int key : {1, 2, 3})
            addPlayer(key);
        PlayersManager* players = PlayersManager::instance();
        players->makeHuman(players->playerByKey(GameData::TribeKey(1)));
        // The map must exist before the city is added, because addCity links a city to its hex
        // node only when there is a map.
        makeMap(5, 4);
        GameModeSettings::instance()->setActionLimit(5);
        computerArmy = addArmy(2, hex(1, 1), {1});
        city = addCity(2, hex(3, 2));
        thirdArmy = addArmy(3, hex(2, 0), {1});
    }

    // These three are not owned here. The managers hold the objects, so the pointers dangle after
    // destroyServices() until the next build() sets them again.
    Army* computerArmy = nullptr;
    Army* thirdArmy = nullptr;
    City* city = nullptr;
};

TEST_F(SpyMissionTest, PaysDrawsOnceAndRevealsOrReportsTheCaughtSpy)
{
    struct Case {
        const char* name;
        SpyScope scope;
        int spyKey;
        bool thirdIsHuman;
        bool onThird;  // the army of player 3 instead of the computer's
        uint16_t gold;
        // What the random source hands back, not yet a percentage. The cases fit a remainder by
        // 100: for one army 174 counts as 74 and wins while 75 loses; for all armies 59 wins and
        // 260, counting as 60, loses.
        uint32_t draw;
        Result result;
        // A caught spy is still paid for: 80 gold less the 75 of a one-army mission leaves 5.
        uint16_t goldAfter;
        std::vector<std::string> reports;
    };
    // The two kinds of target differ at the exact price. Armies can be spied on with just 75 or
    // 500 gold, but cities need one more than their price: 150 is refused, while 151 pays and
    // leaves 1.
    const Case cases[] = {
        {"one army, last winning draw", SpyScope::OneArmy, 1, false, false, 75, 174, Result::Succeeded, 0, {}},
        {"one army, first losing draw", SpyScope::OneArmy, 1, false, false, 80, 75, Result::Caught, 5, {"0 caught by 1"}},
        {"one army, short of gold", SpyScope::OneArmy, 1, false, false, 74, 0, Result::CannotPay, 74, {}},
        {"all armies, last winning draw", SpyScope::AllArmies, 1, false, false, 500, 59, Result::Succeeded, 0, {}},
        {"all armies, first losing draw", SpyScope::AllArmies, 1, false, false, 600, 260, Result::Caught, 100,
         {"0 caught by 1 (all)"}},
        {"all armies, short of gold", SpyScope::AllArmies, 1, false, false, 499, 0, Result::CannotPay, 499, {}},
        {"one city needs more than its price", SpyScope::OneCity, 1, false, false, 150, 0, Result::CannotPay, 150, {}},
        {"one city", SpyScope::OneCity, 1, false, false, 151, 0, Result::Succeeded, 1, {}},
        {"all cities needs more than its price", SpyScope::AllCities, 1, false, false, 400, 0, Result::CannotPay, 400,
         {}},
        {"all cities, caught", SpyScope::AllCities, 1, false, false, 401, 99, Result::Caught, 1, {"0 caught by 1 (all)"}},
        {"a computer's spy", SpyScope::OneArmy, 3, false, false, 75, 90, Result::Caught, 0, {"2 caught by 1"}},
        {"by another human", SpyScope::OneArmy, 1, true, true, 75, 90, Result::Caught, 0, {"0 caught by 2"}},
    };
    // All cases run inside one test, so the fixture's own set-up and clean-up do not separate
    // them. Each pass builds its world and tears it down at the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        CaughtSpies caught;
        PlayersManager* players = PlayersManager::instance();
        if (c.thirdIsHuman)
            players->makeHuman(players->playerByKey(GameData::TribeKey(3)));
        Player* spy = players->playerByKey(GameData::TribeKey(c.spyKey));
        Player* owner = players->playerByKey(GameData::TribeKey(c.onThird ? 3 : 2));
        spy->setGold(c.gold);
        Army* army = c.onThird ? thirdArmy : computerArmy;
        int draws = 0;
        // Both targets are passed whatever the scope, so the checks below also show that the scope
        // decides which one counts. The lambda counts its calls, to prove that chance is asked
        // once at most.
        const SpyOutcome outcome = sendSpy(*spy, c.scope, army, city, [&] {
            ++draws;
            return c.draw;
        });

        EXPECT_EQ(outcome.result, c.result);
        // A mission that cannot be paid for must end before the draw.
        EXPECT_EQ(draws, c.result == Result::CannotPay ? 0 : 1);
        EXPECT_EQ(spy->gold(), c.goldAfter);
        EXPECT_EQ(outcome.paid, c.result == Result::CannotPay ? 0 : spyTerms(c.scope).cost);
        EXPECT_EQ(GameModeSettings::instance()->actionsLeft(), c.result == Result::CannotPay ? 5 : 4)
            << "a paid mission is one of the turn's orders";
        EXPECT_EQ(caught.reports, c.reports);
        const bool succeeded = c.result == Result::Succeeded;
        const bool wide = c.scope == SpyScope::AllArmies || c.scope == SpyScope::AllCities;
        const bool onArmies = c.scope == SpyScope::OneArmy || c.scope == SpyScope::AllArmies;
        // A wide success names the owner who is revealed, a single one names the army or city
        // itself, and the other fields stay null. Failed missions leave all three null.
        EXPECT_EQ(outcome.revealingOwner, succeeded && wide ? owner : nullptr);
        EXPECT_EQ(outcome.army, succeeded && !wide && onArmies ? army : nullptr);
        EXPECT_EQ(outcome.city, succeeded && !wide && !onArmies ? city : nullptr);
        EXPECT_EQ(owner->revealsArmiesTo(spy), succeeded && c.scope == SpyScope::AllArmies);
        EXPECT_EQ(owner->revealsCitiesTo(spy), succeeded && c.scope == SpyScope::AllCities);
        // Comparing two truth values checks both directions at once: the list must be exactly this
        // spy after a one-army success, and must not be so in every other case.
        EXPECT_EQ(army->spiedBy() == std::vector<Player*>{spy}, succeeded && c.scope == SpyScope::OneArmy);
        EXPECT_EQ(city->spiedBy() == std::vector<Player*>{spy}, succeeded && c.scope == SpyScope::OneCity);
        // The map goes before the services, the same order as in the fixture's destructor.
        map.reset();
        destroyServices();
    }
}

TEST_F(SpyMissionTest, AMissionWithoutItsTargetCostsNothing)
{
    build();
    Player* spy = PlayersManager::instance()->playerByKey(GameData::TribeKey(1));
    // More than either mission's price, 75 and 400, so the refusals below can come only from the
    // null target.
    spy->setGold(1000);
    int draws = 0;
    auto draw = [&] { return uint32_t(++draws); };
    // Each call gives the target its scope does not use and leaves out the one it needs, so a city
    // cannot stand in for an army, nor an army for a city.
    EXPECT_EQ(sendSpy(*spy, SpyScope::OneArmy, nullptr, city, draw).result, Result::CannotPay);
    EXPECT_EQ(sendSpy(*spy, SpyScope::AllCities, computerArmy, nullptr, draw).result, Result::CannotPay);
    EXPECT_EQ(spy->gold(), 1000);
    EXPECT_EQ(draws, 0);
}

}  // namespace
