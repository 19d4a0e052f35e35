// The spy missions on a foreign army or city: their price, their chance and what they reveal.
#pragma once
#include <cstdint>
#include <functional>

class Army;
class City;
class Player;

// What a spy is sent to learn: one army or city, or every army or city of its owner.
enum class SpyScope : uint8_t { OneArmy, AllArmies, OneCity, AllCities };

struct SpyTerms {
    uint16_t cost;
    // A draw modulo 100 below this succeeds.
    uint32_t chance;
    // The treasury must hold more than the cost, not merely as much.
    bool goldAboveCost;
};

// The terms of each scope.
constexpr SpyTerms spyTerms(SpyScope scope)
{
    switch (scope) {
    case SpyScope::OneArmy: return {75, 75, false};
    case SpyScope::AllArmies: return {500, 60, false};
    case SpyScope::OneCity: return {150, 75, true};
    case SpyScope::AllCities: return {400, 60, true};
    }
    return {0, 0, false};
}

// What a mission came to, for the map to show: the card, the markers to refresh.
struct SpyOutcome {
    enum class Result : uint8_t { CannotPay, Succeeded, Caught };
    Result result = Result::CannotPay;
    // The gold taken from the spy's treasury (none when it could not pay).
    uint16_t paid = 0;
    // On success, what the spy now knows: the one army or city, or the owner whose every army or
    // city is revealed to the spy.
    Army* army = nullptr;
    City* city = nullptr;
    Player* revealingOwner = nullptr;
};

// The random source of a mission: the game's generator, or what a test hands in.
using SpyDraw = std::function<uint32_t()>;

// True when the spy's treasury pays for the mission.
bool canPayForSpying(const Player& spy, SpyScope scope);

// Sends the spy: checks the gold again (an offer may be answered long after it was made), pays,
// charges the order against the action limit, draws once and, on success, reveals the target (OneArmy, OneCity) or its owner's every army or
// city (AllArmies, AllCities). A caught spy is reported to the world's observer with the owner of
// what it spied on. The scope picks which of the two targets is used; the other may be null.
SpyOutcome sendSpy(Player& spy, SpyScope scope, Army* army, City* city, const SpyDraw& draw);
