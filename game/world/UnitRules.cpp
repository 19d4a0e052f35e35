// Unit grades and the nations' own unit types.
#include "game/world/UnitRules.h"

namespace UnitRules {

// Answers from fixed tables what grade a unit type has and whether a nation may have it.
int grade(int type)
{
    static const uint8_t kGrades[28] = {0, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 1, 1, 2, 2, 2, 2, 3, 4, 5, 1, 1, 2, 3, 4, 4};
    return type >= 0 && type < 28 ? kGrades[type] : 0;
}

bool isAvailableTo(int type, int tribeKey)
{
    switch (type) {
    // Types 4 and 5 exclude each other: tribe 15 gets 4, every other tribe 5.
    case 4: return tribeKey == 15;
    case 5: return tribeKey != 15;
    case 8: return tribeKey != 3 && tribeKey != 12;
    case 9: return tribeKey == 3;
    case 10: return tribeKey == 12;
    case 13: return tribeKey != 11 && tribeKey != 16;
    case 14: return tribeKey == 11;
    case 15: return tribeKey == 16;
    case 26: return tribeKey != 13;
    case 27: return tribeKey == 13;
    // Types without a case are open to every nation.
    default: return true;
    }
}

}  // namespace UnitRules
