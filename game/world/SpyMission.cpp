// The spy missions: payment, the draw and what a successful one reveals.
#include "game/world/SpyMission.h"

#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/OrderActions.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "game/world/WorldObserver.h"
#include "game/world/WorldReport.h"

// Runs a spy mission from payment to result. sendSpy repeats the canPayForSpying check, takes the
// gold, charges the order and only then draws, so a caught spy costs as much as a successful one.
// Both functions read their price from spyTerms, where a city mission needs gold above its cost:
// 150 gold does not pay for a single city, while 75 pays for a single army.
bool canPayForSpying(const Player& spy, SpyScope scope)
{
    const SpyTerms terms = spyTerms(scope);
    const uint16_t gold = spy.gold();
    return terms.goldAboveCost ? gold > terms.cost : gold >= terms.cost;
}

SpyOutcome sendSpy(Player& spy, SpyScope scope, Army* army, City* city, const SpyDraw& draw)
{
    const bool onArmies = scope == SpyScope::OneArmy || scope == SpyScope::AllArmies;
    const bool wide = scope == SpyScope::AllArmies || scope == SpyScope::AllCities;
    SpyOutcome outcome;
    // A missing target for the scope ends here too, as CannotPay with nothing paid, charged or
    // drawn.
    if ((onArmies && !army) || (!onArmies && !city) || !canPayForSpying(spy, scope))
        return outcome;
    const SpyTerms terms = spyTerms(scope);
    // The report names the missions one city, all cities, one army, all armies as 0 to 3.
    static constexpr int kMission[] = {2, 3, 0, 1};
    // Told before pay, so that a listener can price the deal against the untouched treasury.
    WorldReport::deal({WorldReport::Deal::Spy, spy.tribeKey(), nullptr, kMission[int(scope)]});
    CitiesManager::instance()->pay(spy.tribeKey(), terms.cost);
    outcome.paid = terms.cost;
    chargeOrderAction();
    PlayersManager* players = PlayersManager::instance();
    const uint32_t roll = draw() % 100;
    // With a chance of 75, rolls 0 to 74 succeed and 75 to 99 are caught.
    if (roll < terms.chance) {
        outcome.result = SpyOutcome::Result::Succeeded;
        if (wide) {
            if (Player* owner = players->playerByKey(onArmies ? army->owner() : city->ownerKey())) {
                onArmies ? owner->revealArmiesTo(&spy) : owner->revealCitiesTo(&spy);
                outcome.revealingOwner = owner;
            }
        } else if (onArmies) {
            army->addSpiedBy(&spy);
            outcome.army = army;
        } else {
            city->addSpiedBy(&spy);
            outcome.city = city;
        }
        return outcome;
    }
    outcome.result = SpyOutcome::Result::Caught;
    if (WorldObserver* observer = WorldObserver::current())
        observer->onSpyCaught(spy.id(), onArmies ? army->ownerIndex() : city->ownerIndex(), wide);
    return outcome;
}
