// One unit of an army or a garrison: owner, unit type, experience and men.
#pragma once
#include <cstdint>

struct UnitLite {
    static constexpr int kNobody = 55;  // owner of a cleared unit
    static constexpr int kEmptySlot = 29;
    static constexpr int kPlaceholder = 30;
    static constexpr uint8_t kMaxExperience = 20;
    static constexpr uint8_t kMaxMen = 10;

    UnitLite(int owner, int type, uint8_t experience, uint8_t men)
        : owner(owner), type(type), experience(experience), men(men)
    {
    }

    int owner;
    int type;  // 0 to 27; 29 an empty slot; 30 a placeholder without a picture
    uint8_t experience;
    uint8_t men;

    // Types a saved unit may carry: a real unit, an empty slot or a placeholder.
    static bool isSavedType(uint32_t type) { return type <= 27 || type == 29 || type == 30; }
};
