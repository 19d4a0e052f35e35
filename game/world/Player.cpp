// A campaign nation's gold and reveal lists.
#include "game/world/Player.h"

#include "game/world/CitiesManager.h"

#include <algorithm>

namespace {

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
    return CitiesManager::instance()->playerCities(tribeKey_).gold;
}

void Player::setGold(uint16_t gold)
{
    CitiesManager::instance()->playerCities(tribeKey_).gold = gold;
}

bool Player::revealsCitiesTo(const Player* other) const { return contains(citiesRevealedTo_, other); }
bool Player::revealsArmiesTo(const Player* other) const { return contains(armiesRevealedTo_, other); }
void Player::revealCitiesTo(Player* other) { addOnce(citiesRevealedTo_, other); }
void Player::revealArmiesTo(Player* other) { addOnce(armiesRevealedTo_, other); }
