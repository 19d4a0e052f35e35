// The unit types' grades and which nations may have them, as the city's recruitment reads them.
#pragma once
#include <cstdint>

namespace UnitRules {

// The grade of a type 0-27 (its rank within its class); 0 for another.
int grade(int type);
// Whether the nation may have units of the type (a few types belong to a few nations).
bool isAvailableTo(int type, int tribeKey);
// The experience at which a tier begins: 2 for tier 1, 5 for tier 2, else 0.
inline uint8_t experienceThreshold(int tier) { return tier == 1 ? 2 : tier == 2 ? 5 : 0; }

}  // namespace UnitRules
