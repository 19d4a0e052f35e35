// The 40-byte header of a save slot: army count, the human players, and every player's gold and reveal codes.
#pragma once
#include "game/framework/BitRecordFields.h"
#include "game/framework/Serializable.h"
#include "game/world/ArmiesManager.h"
#include "game/world/WorldServices.h"

#include <cstdint>
#include <vector>

class GameSaveParams : public Serializable {
public:
    static constexpr uint16_t kRecordSize = 40;
    // Gold is kept in 15 bits; more is saved as this much.
    static constexpr uint16_t kMaxSavedGold = 0x7FFF;

    // Per player: gold, and who sees its cities and armies (1 = the first human, 2 = the second).
    static constexpr BitRecord::Field kGold{"gold", 15};
    struct PlayerEntry {
        uint16_t gold = 0;
        uint8_t citiesCode = 0;
        uint8_t armiesCode = 0;

        template <class V, class R>
        static void describe(V& v, R& r)
        {
            v.field(kGold, r.gold);
            v.field({"cities revealed", 2}, r.citiesCode);
            v.field({"armies revealed", 2}, r.armiesCode);
        }
    };
    // `players` holds an entry for every player of the registry, in id order.
    struct Record {
        uint8_t armyCount = 0;
        uint8_t firstPlayerId = 0;
        uint8_t secondPlayerId = 0;
        bool savedByFirst = false;
        std::vector<PlayerEntry> players;

        template <class V, class R>
        static void describe(V& v, R& r)
        {
            v.field({"army count", 7, &BitRecord::upTo<ArmiesManager::kMaxArmies>}, r.armyCount);
            v.field({"first human", 4}, r.firstPlayerId);
            v.field({"second human", 4}, r.secondPlayerId);
            v.field({"saved by the first human", 1}, r.savedByFirst);
            v.parts(r.players);
        }
    };
    // Reads the header of a registry of `playerCount` players; false when it is short.
    static bool decode(const uint8_t* bytes, size_t size, uint8_t playerCount, Record& record);
    // Empty when the players do not fit the record.
    static std::vector<uint8_t> encode(const Record& record);
    // The army count fits the image and both human ids are registered players.
    static bool isValid(const Record& record, uint8_t playerCount);
    // Where the header of a registry of `playerCount` players keeps each one's gold: its first
    // bit, by id.
    static std::vector<size_t> goldBits(uint8_t playerCount);

    // The header of the registries' players and armies; writing: the id of the player who saves.
    explicit GameSaveParams(const WorldServices& services, uint8_t savingPlayerId = 0)
        : services_(services), firstPlayerId_(savingPlayerId)
    {
    }

    // Null when there is no human player or more armies than the image holds.
    std::vector<uint8_t> record() const override;
    // A campaign of computer players only is written too: both human ids 0, nothing revealed.
    void allowNoHumans(bool allow) { allowNoHumans_ = allow; }
    // Restores every registered player's gold and adds the reveals the codes give.
    bool read(std::vector<uint8_t> buffer) override;
    uint16_t saveSize() const override { return kRecordSize; }

    // Sets the gold of the last read again (reading the cities may have clipped it).
    void reapplyGold() const;

    uint8_t armyCount() const { return armyCount_; }
    uint8_t firstPlayerId() const { return firstPlayerId_; }
    uint8_t secondPlayerId() const { return secondPlayerId_; }
    bool savedByFirst() const { return savedByFirst_; }

private:
    WorldServices services_;
    uint8_t armyCount_ = 0;
    uint8_t firstPlayerId_;
    uint8_t secondPlayerId_ = 0;
    bool savedByFirst_ = false;
    bool allowNoHumans_ = false;
    std::vector<uint16_t> gold_;
};
