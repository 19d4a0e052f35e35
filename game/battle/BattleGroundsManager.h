// The battleground registry: one descriptor per campaign terrain type, from which battlefields are generated.
#pragma once
#include "engine/core/Singleton.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// One terrain of a descriptor's mix.
struct TerrainQuota {
    uint16_t terrain = 0;
    uint16_t percent = 0;
    uint16_t count = 0;
    uint8_t flagA = 0;
    uint8_t blocked = 0;
};

// The generator's descriptor for one campaign terrain type.
struct BattleGroundRecord {
    uint8_t mode = 0;  // 0 scattered patches, 1 grown regions
    bool rivers = false;
    std::vector<TerrainQuota> quotas;
};

class BattleGroundCreator;
class HexMap;

class BattleGroundsManager : public Kestra::Singleton<BattleGroundsManager> {
public:
    // Registers the record under the terrain key and takes it over; a key already present keeps
    // its first record (the new one is deleted).
    void add(int terrain, BattleGroundRecord* record);
    // The key's record, or null.
    const BattleGroundRecord* find(int terrain) const;
    size_t size() const { return records.size(); }
    // Frees every record and forgets the map.
    void clear()
    {
        records.clear();
        hexMap = nullptr;
    }
    // The campaign map whose hexes battles are fought on (null when none is loaded).
    void bindMap(HexMap* map) { hexMap = map; }
    HexMap* boundMap() const { return hexMap; }
    // A creator over the record of the terrain at the packed position (column low byte, row high
    // byte), owned by the caller; null without a bound map, a hex there or a record for its terrain.
    std::unique_ptr<BattleGroundCreator> createForHex(uint16_t position) const;

private:
    HexMap* hexMap = nullptr;
    std::map<int, std::unique_ptr<BattleGroundRecord>> records;
};
