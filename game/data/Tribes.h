// Tribe keys: the nation codes that name a player in the campaign's records.
#pragma once

namespace GameData {

// The key of no tribe: the owner of nothing (a cleared unit slot, a battle side without a nation,
// a result without a winner), and "any owner" where a look-up by hex takes an owner.
inline constexpr int kNoTribe = 55;

}  // namespace GameData
