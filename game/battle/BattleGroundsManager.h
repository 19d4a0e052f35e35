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

// The generator and the creators the battle screen receives come with the battles.
class BattleGroundsManager : public Kestra::Singleton<BattleGroundsManager> {
public:
    // Registers the record under the terrain key and takes it over; a key already present keeps
    // its first record (the new one is deleted).
    void add(int terrain, BattleGroundRecord* record);
    // The key's record, or null.
    const BattleGroundRecord* find(int terrain) const;
    size_t size() const { return records.size(); }
    // Frees every record.
    void clear() { records.clear(); }

private:
    std::map<int, std::unique_ptr<BattleGroundRecord>> records;
};
