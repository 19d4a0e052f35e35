// One nation of a campaign: its registry id, tribe key, gold and whom it reveals its cities and armies to.
#pragma once
#include <cstdint>
#include <vector>

class Player {
public:
    // No side effects: the registry adds players itself, and list rows make throw-away copies.
    Player(uint8_t id, int tribeKey) : id_(id), tribeKey_(tribeKey) {}
    virtual ~Player() = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    uint8_t id() const { return id_; }
    int tribeKey() const { return tribeKey_; }

    // The treasury of the player's tribe, kept by CitiesManager.
    uint16_t gold() const;
    void setGold(uint16_t gold);

    bool revealsCitiesTo(const Player* other) const;
    bool revealsArmiesTo(const Player* other) const;
    // Adds the player to the list unless it is there.
    void revealCitiesTo(Player* other);
    void revealArmiesTo(Player* other);

private:
    uint8_t id_;
    int tribeKey_;
    std::vector<Player*> citiesRevealedTo_;
    std::vector<Player*> armiesRevealedTo_;
};
