// The bit widths of the fields an army's and a city's saved records share.
#pragma once
#include <cstdint>

namespace RecordBits {

inline constexpr unsigned kOwnerBits = 4;
inline constexpr unsigned kSpiedBits = 2;
inline constexpr unsigned kExperienceBits = 5;
inline constexpr unsigned kMenBits = 4;
// The spied-by value of a unit no human player has spied.
inline constexpr uint8_t kNoSpy = 3;

}  // namespace RecordBits
