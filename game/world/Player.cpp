// A campaign nation's gold and reveal lists.
#include "game/world/Player.h"

#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/PlayersManager.h"
#include "game/world/WorldReport.h"

#include <algorithm>

namespace {

// Answers questions about one nation by asking the shared city and army registries under its tribe
// key, so gold, cities and armies are read from there at each call. The object itself keeps two
// reveal lists and two strength figures, which are only as fresh as the last update call.
bool contains(const std::vector<Player*>& list, const Player* player)
{
    return std::find(list.begin(), list.end(), player) != list.end();
}

void addOnce(std::vector<Player*>& list, Player* player)
{
    if (player && !contains(list, player))
        list.push_back(player);
}

}  // namespace

uint16_t Player::gold() const
{
    return services_.cities.playerCities(tribeKey_).gold;
}

void Player::setGold(uint16_t gold)
{
    // A reference into the registry: the report needs the old amount, so it runs before the
    // assignment overwrites it.
    uint16_t& treasury = services_.cities.playerCities(tribeKey_).gold;
    WorldReport::goldChanged(tribeKey_, treasury, gold, WorldReport::Gold::Loaded);
    treasury = gold;
}

bool Player::revealsCitiesTo(const Player* other) const { return contains(citiesRevealedTo_, other); }
bool Player::revealsArmiesTo(const Player* other) const { return contains(armiesRevealedTo_, other); }
void Player::revealCitiesTo(Player* other) { addOnce(citiesRevealedTo_, other); }
void Player::revealArmiesTo(Player* other) { addOnce(armiesRevealedTo_, other); }

const std::vector<City*>& Player::cities() const
{
    return services_.cities.playerCities(tribeKey_).cities;
}

const std::vector<Army*>& Player::armies() const
{
    return services_.armies.armiesOf(tribeKey_);
}

bool Player::allCitiesKnownTo(const Player* other) const
{
    return revealsCitiesTo(other) || !services_.cities.hasCityHiddenFrom(tribeKey_, other);
}

bool Player::allArmiesKnownTo(const Player* other) const
{
    return revealsArmiesTo(other) || !services_.armies.hasArmyUnknownTo(tribeKey_, other);
}

namespace {

// Strength 0 counts as not measured yet; any other stored figure is taken as it is.
float measured(Army& army)
{
    if (army.strength() == 0.0f && !army.isGarrison())
        army.updateStrength();
    return army.strength();
}

}  // namespace

void Player::noteArmyStrength(const Army& army)
{
    strongestArmy_ = std::max(strongestArmy_, army.strength());
}

// Rebuilds the total from zero but only raises the strongest. With armies of 10 and 25, a garrison
// of 5 and a strongest of 30, the total becomes 40 and the strongest stays 30. Garrisons are added
// at their stored strength, which updateStrongestArmy() refreshes.
void Player::updateArmyStrength()
{
    totalArmyStrength_ = 0;
    for (Army* army : armies()) {
        const float strength = measured(*army);
        totalArmyStrength_ += strength;
        strongestArmy_ = std::max(strongestArmy_, strength);
    }
    for (City* city : cities())
        totalArmyStrength_ += city->garrison().strength();
}

// Measures every field army and garrison again but leaves the total alone, so updateArmyStrength()
// has to follow for the total to match.
void Player::updateStrongestArmy()
{
    for (Army* army : armies()) {
        army->updateStrength();
        strongestArmy_ = std::max(strongestArmy_, army->strength());
    }
    for (City* city : cities())
        city->garrison().updateStrength();
}

std::vector<Player*> Player::neighbourPlayers(const HexMap& map) const
{
    std::vector<Player*> result;
    result.reserve(16);
    const CitiesManager& citiesManager = services_.cities;
    const PlayersManager& players = services_.players;
    for (const City* city : cities())
        for (uint16_t piece : city->territoryOutline(map))
            for (uint16_t around : map.neighbours(piece)) {
                const HexNode* node = map.nodeAtPos(around);
                if (!node || node->territory() == HexNode::kNoTerritory)
                    continue;
                // A territory number is the index of its city, so the node leads straight to the
                // city and from there to its owner.
                const City* other = citiesManager.cityAt(node->territory());
                if (!other || other->ownerKey() == tribeKey_)
                    continue;
                Player* owner = players.playerById(other->ownerIndex());
                // Many border hexes lead to the same owner; the check keeps each one once.
                if (owner && !contains(result, owner))
                    result.push_back(owner);
            }
    return result;
}
