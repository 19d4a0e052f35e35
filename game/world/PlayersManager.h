// The player registry: at most 16 players in id order, the computer players and the (at most two) humans.
#pragma once
#include "engine/core/Singleton.h"

#include <cstdint>
#include <memory>
#include <vector>

class AIPlayer;
class Player;

class PlayersManager : public Kestra::Singleton<PlayersManager> {
public:
    static constexpr uint8_t kMaxPlayers = 16;
    static constexpr uint8_t kNone = 255;

    PlayersManager();
    ~PlayersManager();
    PlayersManager(const PlayersManager&) = delete;
    PlayersManager& operator=(const PlayersManager&) = delete;

    // Adds a computer player with the next id; nothing when the key is registered already or the
    // registry is full (ids are saved in 4 bits). The new player, or null.
    AIPlayer* addPlayer(int tribeKey, bool playable);
    // Moves a registered computer player to the human list (at most two humans).
    void makeHuman(Player* player);
    // Deletes every player and empties the lists.
    void clear();

    uint8_t playerCount() const { return uint8_t(players_.size()); }
    // Null when the id is not below the number of players.
    Player* playerById(uint8_t id) const;
    Player* playerByKey(int tribeKey) const;
    // 255 when no player has the key.
    uint8_t idOfKey(int tribeKey) const;
    AIPlayer* aiPlayerById(uint8_t id) const;

    const std::vector<Player*>& humanPlayers() const { return humans_; }
    const std::vector<AIPlayer*>& aiPlayers() const { return computers_; }
    // Null when the position is not below the number of humans.
    Player* humanAt(uint8_t position) const;
    // The player's position in the human list, or the list's length when absent.
    uint8_t humanIndexOf(const Player* player) const;
    // 255 when the id is not a human's.
    uint8_t humanIndexOfId(uint8_t id) const;
    bool isHumanId(uint8_t id) const { return humanIndexOfId(id) != kNone; }
    bool isHumanKey(int tribeKey) const;
    bool isAIId(uint8_t id) const { return id < players_.size() && !isHumanId(id); }

    // The players a human may choose, in id order.
    std::vector<Player*> playablePlayers() const;

private:
    std::vector<std::unique_ptr<Player>> players_;
    std::vector<bool> playable_;
    std::vector<AIPlayer*> computers_;
    std::vector<Player*> humans_;
};
