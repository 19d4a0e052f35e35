// The player registry.
#include "game/world/PlayersManager.h"

#include "game/ai/AIPlayer.h"

#include <algorithm>

PlayersManager::PlayersManager()
{
    players_.reserve(kMaxPlayers);
    computers_.reserve(kMaxPlayers);
    humans_.reserve(2);
}

PlayersManager::~PlayersManager() { clear(); }

AIPlayer* PlayersManager::addPlayer(int tribeKey, bool playable)
{
    if (playerByKey(tribeKey) || players_.size() >= kMaxPlayers)
        return nullptr;
    auto player = std::make_unique<AIPlayer>(uint8_t(players_.size()), tribeKey);
    AIPlayer* added = player.get();
    players_.push_back(std::move(player));
    playable_.push_back(playable);
    computers_.push_back(added);
    return added;
}

void PlayersManager::makeHuman(Player* player)
{
    if (!player || playerById(player->id()) != player || humanIndexOf(player) < humans_.size() ||
        humans_.size() >= 2)
        return;
    computers_.erase(std::remove_if(computers_.begin(), computers_.end(),
                                    [&](AIPlayer* p) { return p == player; }),
                     computers_.end());
    humans_.push_back(player);
}

void PlayersManager::clear()
{
    humans_.clear();
    computers_.clear();
    playable_.clear();
    players_.clear();
}

Player* PlayersManager::playerById(uint8_t id) const
{
    return id < players_.size() ? players_[id].get() : nullptr;
}

Player* PlayersManager::playerByKey(int tribeKey) const
{
    for (const auto& p : players_)
        if (p->tribeKey() == tribeKey)
            return p.get();
    return nullptr;
}

uint8_t PlayersManager::idOfKey(int tribeKey) const
{
    const Player* p = playerByKey(tribeKey);
    return p ? p->id() : kNone;
}

AIPlayer* PlayersManager::aiPlayerById(uint8_t id) const
{
    for (AIPlayer* p : computers_)
        if (p->id() == id)
            return p;
    return nullptr;
}

Player* PlayersManager::humanAt(uint8_t position) const
{
    return position < humans_.size() ? humans_[position] : nullptr;
}

uint8_t PlayersManager::humanIndexOf(const Player* player) const
{
    auto it = std::find(humans_.begin(), humans_.end(), player);
    return uint8_t(it - humans_.begin());
}

uint8_t PlayersManager::humanIndexOfId(uint8_t id) const
{
    for (size_t i = 0; i < humans_.size(); ++i)
        if (humans_[i]->id() == id)
            return uint8_t(i);
    return kNone;
}

bool PlayersManager::isHumanKey(int tribeKey) const
{
    return std::any_of(humans_.begin(), humans_.end(),
                       [&](const Player* p) { return p->tribeKey() == tribeKey; });
}

std::vector<Player*> PlayersManager::playablePlayers() const
{
    std::vector<Player*> list;
    for (size_t i = 0; i < players_.size(); ++i)
        if (playable_[i])
            list.push_back(players_[i].get());
    return list;
}
