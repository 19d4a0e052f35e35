// The context of the world's registries: the players, the cities and the armies.
#pragma once

class ArmiesManager;
class CitiesManager;
class PlayersManager;

// Nothing of the screens: the world's rules are handed this alone.
struct WorldServices {
    PlayersManager& players;
    CitiesManager& cities;
    ArmiesManager& armies;

    static WorldServices fromSingletons();
};
