// The atlas registry's file names by id, which the game loads and the content compiler checks.
#pragma once
#include <cstdint>
#include <string>

namespace GameData {

// Ids 0 to 61; 8 to 23 are the armies of players 0 to 15.
inline constexpr uint8_t kAtlasCount = 62;

// "atlas/<name>.atl", or empty for an id without an atlas (5, 61 and ids past the table).
std::string atlasFile(uint8_t id);

}  // namespace GameData
