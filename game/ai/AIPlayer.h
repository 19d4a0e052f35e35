// A computer-controlled nation: a Player with its war cooldowns, peace-offer turns, city planners and save record.
#pragma once
#include "game/ai/CityAIManager.h"
#include "game/framework/Serializable.h"
#include "game/world/Player.h"

#include <cstdint>
#include <vector>

class AIPlayer : public Player, public Serializable {
public:
    // What the save record holds: cooldowns by registry index (the player's own entry is not
    // saved), the two peace-offer turns, and one planner per city the player owns.
    struct PlannerRecord {
        uint8_t cityIndex = 0;
        CityBuildPlanner::SavedFields fields;
    };
    struct Record {
        std::vector<uint8_t> warCooldown;
        uint16_t peaceOfferTurn[2] = {0, 0};
        std::vector<PlannerRecord> planners;
    };

    // The record's length for a player owning `cityCount` cities: (cities x 84 + 85) / 8.
    static uint16_t recordSize(size_t cityCount) { return uint16_t((cityCount * 84 + 85) / 8); }
    // Reads the record of player `ownId` in a registry of `playerCount` players owning
    // `cityCount` cities; false when it is short.
    static bool decode(const uint8_t* bytes, size_t size, uint8_t ownId, uint8_t playerCount,
                       size_t cityCount, Record& record);
    // True when every planner names a different city that the player owns (cityOwnerIds holds
    // the owner id of every city by city index) and its fields are within their ranges.
    static bool isValid(const Record& record, uint8_t ownId, const std::vector<uint8_t>& cityOwnerIds);

    AIPlayer(uint8_t id, int tribeKey);

    // Null when the planners do not match the cities the player owns.
    const uint8_t* write(uint16_t& length) override;
    bool read(std::vector<uint8_t> buffer) override;
    uint16_t saveSize() const override;

    // Turns left before this player reconsiders peace with a player; 0 for unknown ids.
    uint8_t warCooldown(uint8_t id) const { return id < warCooldown_.size() ? warCooldown_[id] : 0; }
    uint16_t peaceOfferTurn(uint8_t humanIndex) const { return peaceOfferTurn_[humanIndex & 1]; }
    CityAIManager& cityAI() { return cityAIManager_; }
    const CityAIManager& cityAI() const { return cityAIManager_; }

private:
    // The number of cities the player owns now.
    size_t ownedCityCount() const;

    std::vector<uint8_t> warCooldown_;
    uint16_t peaceOfferTurn_[2] = {0, 0};
    CityAIManager cityAIManager_;
};
