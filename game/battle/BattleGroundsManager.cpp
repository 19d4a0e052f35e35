// The battleground registry.
#include "game/battle/BattleGroundsManager.h"

void BattleGroundsManager::add(int terrain, BattleGroundRecord* record)
{
    std::unique_ptr<BattleGroundRecord> owned(record);
    if (owned)
        records.try_emplace(terrain, std::move(owned));
}

const BattleGroundRecord* BattleGroundsManager::find(int terrain) const
{
    const auto found = records.find(terrain);
    return found == records.end() ? nullptr : found->second.get();
}
