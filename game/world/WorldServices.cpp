// The world's context.
#include "game/world/WorldServices.h"

#include "game/world/ArmiesManager.h"
#include "game/world/CitiesManager.h"
#include "game/world/PlayersManager.h"

// Binds a bundle of references to the three registries through their instance calls, finds the
// campaign's map through it, and tells the living registries to drop the bundle they hold.
WorldServices WorldServices::fromSingletons()
{
    return WorldServices{
        .players = *PlayersManager::instance(),
        .cities = *CitiesManager::instance(),
        .armies = *ArmiesManager::instance(),
    };
}

HexMap* WorldServices::campaignMap() const { return armies.hexMap() ? armies.hexMap() : cities.hexMap(); }

void WorldServices::forgetHeldContexts()
{
    // A null answer from existing() means nothing to forget.
    if (PlayersManager* players = PlayersManager::existing())
        players->forgetServices();
    if (CitiesManager* cities = CitiesManager::existing())
        cities->forgetServices();
    if (ArmiesManager* armies = ArmiesManager::existing())
        armies->forgetServices();
}
