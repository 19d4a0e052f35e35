// The tuning file "params.cfg": its groups and keys, which the game's loader and the content
// compiler's check both walk.
//
// <any root>
//   <AIParam>   <diplomacy .../> <summoning .../> <city .../> <battle .../>   </AIParam>
//   <GameParam> <battle .../> </GameParam>
// </any root>
// "AIParam" and "GameParam" may come in any order and more than once. A group element present
// assigns the keys of its group it gives; a key it lacks keeps its default (and is warned about).
#pragma once
#include <span>

namespace GameData::Params {

inline constexpr const char* kFile = "params.cfg";

// How a key is stored: bytes and 32-bit integers keep the low bits of a wider value.
enum class Width { Byte, Int32, Float };

struct Key {
    const char* section;  // "AIParam" or "GameParam"
    const char* group;    // the group element inside it
    const char* name;     // the attribute, spelled exactly so ("PERCENTEGE")
    Width width;
};

// The 36 keys, group by group in the order the game reads them.
std::span<const Key> keys();

}  // namespace GameData::Params
