// The context of the world's registries: the players, the cities and the armies.
#pragma once

#include <optional>

class ArmiesManager;
class CitiesManager;
class HexMap;
class PlayersManager;

// Nothing of the screens: the world's rules are handed this alone.
struct WorldServices {
    PlayersManager& players;
    CitiesManager& cities;
    ArmiesManager& armies;

    static WorldServices fromSingletons();
    // The map the campaign stands on: the armies' link to it, else the cities' (null before one is built).
    HexMap* campaignMap() const;
    // A registry is going: each one still alive forgets the context it holds, and names the
    // registries again when next asked (a registry made after is then the one reached).
    static void forgetHeldContexts();
};

// How a registry holds the context of the others: the three make each other on first use, so
// none can name the others while it is being made; it names them the first time its rules ask.
class HeldWorldServices {
public:
    const WorldServices& get() const
    {
        if (!services_)
            services_.emplace(WorldServices::fromSingletons());
        return *services_;
    }
    void forget() { services_.reset(); }

private:
    mutable std::optional<WorldServices> services_;
};
