// The battleground registry.
#include "game/battle/BattleGroundsManager.h"

#include "game/battle/BattleGroundGenerator.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"

// Keeps generator descriptors by terrain key and turns a campaign map position into a battlefield
// creator by going from node to terrain to record.
void BattleGroundsManager::add(int terrain, BattleGroundRecord* record)
{
    // Ownership is taken before the lookup: on a duplicate key try_emplace leaves the pointer
    // unmoved, so the rejected record is deleted on return.
    std::unique_ptr<BattleGroundRecord> owned(record);
    if (owned)
        records.try_emplace(terrain, std::move(owned));
}

const BattleGroundRecord* BattleGroundsManager::find(int terrain) const
{
    const auto found = records.find(terrain);
    return found == records.end() ? nullptr : found->second.get();
}

std::unique_ptr<BattleGroundCreator> BattleGroundsManager::createForHex(uint16_t position) const
{
    if (!hexMap)
        return nullptr;
    const HexNode* node = hexMap->nodeAtPos(position);
    if (!node)
        return nullptr;
    const BattleGroundRecord* record = find(node->terrain());
    if (!record)
        return nullptr;
    return std::make_unique<GeneratedBattleGroundCreator>(record);
}
