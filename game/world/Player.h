// One nation of a campaign: its registry id, tribe key, gold and whom it reveals its cities and armies to.
#pragma once
#include "game/data/Tribes.h"
#include "game/world/WorldServices.h"

#include <cstdint>
#include <vector>

class Army;
class City;
class HexMap;

class Player {
public:
    // The registry adds players itself: making one registers nothing. The player's cities, armies
    // and gold are those the registries given hold (by default the game's).
    Player(GameData::PlayerId id, GameData::TribeKey tribeKey,
           const WorldServices& services = WorldServices::fromSingletons())
        : services_(services), id_(id.value), tribeKey_(tribeKey.value)
    {
    }
    virtual ~Player() = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    GameData::PlayerId id() const { return GameData::PlayerId(id_); }
    GameData::TribeKey tribeKey() const { return GameData::TribeKey(tribeKey_); }

    // The treasury of the player's tribe, kept by CitiesManager.
    uint16_t gold() const;
    void setGold(uint16_t gold);

    bool revealsCitiesTo(const Player* other) const;
    bool revealsArmiesTo(const Player* other) const;
    // Adds the player to the list unless it is there.
    void revealCitiesTo(Player* other);
    void revealArmiesTo(Player* other);

    // The tribe's cities (CitiesManager) and field armies (ArmiesManager).
    const std::vector<City*>& cities() const;
    const std::vector<Army*>& armies() const;
    // Revealed to the other player, or none of them is hidden from it.
    bool allCitiesKnownTo(const Player* other) const;
    bool allArmiesKnownTo(const Player* other) const;

    // Strengths: the sum over field armies and garrisons, and the greatest field army seen (only
    // ever raised). An army of strength 0 that is not a garrison is measured first.
    float totalArmyStrength() const { return totalArmyStrength_; }
    float strongestArmy() const { return strongestArmy_; }
    void noteArmyStrength(const Army& army);
    void updateArmyStrength();
    void updateStrongestArmy();
    // Both strengths as they were kept (a saved game's).
    void restoreArmyStrengths(float total, float strongest)
    {
        totalArmyStrength_ = total;
        strongestArmy_ = strongest;
    }

    // The owners of the cities across the edges of this player's territories, in the order met.
    std::vector<Player*> neighbourPlayers(const HexMap& map) const;

private:
    WorldServices services_;
    uint8_t id_;
    int tribeKey_;
    std::vector<Player*> citiesRevealedTo_;
    std::vector<Player*> armiesRevealedTo_;
    float totalArmyStrength_ = 0;
    float strongestArmy_ = 0;
};
