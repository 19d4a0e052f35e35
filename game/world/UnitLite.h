// One unit of an army or a garrison: owner, unit type, experience and men.
#pragma once
#include "game/data/Tribes.h"

#include <cstdint>

struct UnitTypeStats;

struct UnitLite {
    static constexpr int kNobody = GameData::kNoTribe;  // owner of a cleared unit
    static constexpr int kEmptySlot = 29;
    static constexpr int kPlaceholder = 30;
    static constexpr uint8_t kMaxExperience = 20;
    static constexpr uint8_t kMaxMen = 10;

    UnitLite(int owner, int type, uint8_t experience, uint8_t men);
    UnitLite(const UnitLite& other);
    UnitLite& operator=(const UnitLite&) = delete;
    // Each unit made and deleted is told to the world's listener (WorldReport), when there is one.
    ~UnitLite();

    int owner;
    int type;  // 0 to 27; 29 an empty slot; 30 a placeholder without a picture
    uint8_t experience;
    uint8_t men;

    // Types a saved unit may carry: a real unit, an empty slot or a placeholder.
    static bool isSavedType(uint32_t type) { return type <= 27 || type == 29 || type == 30; }
    // A unit type 0 to 27 (not an empty slot, a placeholder or anything else).
    static bool isRealType(int type) { return type >= 0 && type <= 27; }
    // A real unit with men: one the world's reports count as its nation's (WorldReport).
    bool isCounted() const { return isRealType(type) && men > 0; }
    // The experience at which a tier begins: 2 for tier 1, 5 for tier 2, else 0.
    static uint8_t experienceThreshold(int tier);

    // 0 for experience 0-1, 1 for 2-4, 2 from 5 on.
    int experienceTier() const;
    // Experience + n, at most 20.
    void addExperience(uint8_t n);
    // The type's statistics with the bonuses, then the experience tier, applied.
    UnitTypeStats stats(uint8_t all, uint8_t defence, uint8_t attack) const;
    // Value at its tier x men / 10.
    float strength() const;
    // Leaves an empty slot of nobody.
    void clear();
};
