// Tribe keys: the nation codes that name a player in the campaign's records.
#pragma once
#include <cstdint>

namespace GameData {

// A nation's tribe key and a player's id in the registry (the order it was added in) are both
// small numbers, and one passed for the other names another nation without a word from the
// compiler: the players, cities and armies hand them out as these, and the registry's look-ups take
// them. One is made from a number only on purpose (a record, a data file, a loop over the
// registry); either reads as its number wherever a number is wanted (a comparison, an index, a
// record), but never becomes the other.
struct TribeKey {
    constexpr explicit TribeKey(int key) : value(key) {}
    constexpr operator int() const { return value; }
    int value;
};
struct PlayerId {
    constexpr explicit PlayerId(uint8_t id) : value(id) {}
    constexpr operator uint8_t() const { return value; }
    uint8_t value;
};

// The key of no tribe: the owner of nothing (a cleared unit slot, a battle side without a nation,
// a result without a winner), and "any owner" where a look-up by hex takes an owner.
inline constexpr int kNoTribe = 55;
// The number of tribe keys: a nation's key is below it.
inline constexpr int kTribeKeyCount = 44;

}  // namespace GameData
