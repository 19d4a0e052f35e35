// The fixed build orders the computer players' city planners follow: lists of building levels by category, variant and stage.
#pragma once
#include "game/data/RuleTables.h"

#include <array>
#include <cstdint>
#include <vector>

class BuildOrderTable {
public:
    // Codes standing for a kind resolved per city: its wonder, and its first, second and third
    // military building.
    static constexpr int kWonder = 24;
    static constexpr int kMilitary1 = 25;
    static constexpr int kMilitary2 = 26;
    static constexpr int kMilitary3 = 27;
    static constexpr int kCodes = 28;

    static const BuildOrderTable& instance();

    // 1 for category 0, 3 for category 1, 0 otherwise.
    uint8_t variantCount(uint8_t a) const;
    // (0,0) 3, (1,0) 2, (1,1) 2, (1,2) 3; 0 for any other plan.
    uint8_t stageCount(uint8_t a, uint8_t b) const;
    // Some item of the list has the code as its kind; false for a code or plan out of range.
    bool inList(int code, uint8_t a, uint8_t b, uint8_t c) const;
    // Empty for a plan out of range.
    const std::vector<BuildingLevel>& list(uint8_t a, uint8_t b, uint8_t c) const;
    struct Plan {
        uint8_t a = 0, b = 0, c = 0;
        bool operator==(const Plan&) const = default;
    };
    // Category 1 on a draw below 70 of 100, then a drawn variant; stage 0.
    Plan randomPlan() const;
    // From the start category up to 1: a drawn variant, kept when the city's buildings fit its
    // first stage well enough (a fit of -9 keeps it on an odd draw). `plan` keeps its value when
    // no category chooses.
    void planForCity(const std::vector<BuildingLevel>& built, uint8_t startCategory, Plan& plan) const;

private:
    BuildOrderTable();
    struct Slot {
        std::vector<BuildingLevel> items;
        std::array<uint8_t, kCodes> members{};
    };
    static size_t slotIndex(uint8_t a, uint8_t b, uint8_t c) { return size_t(a) * 9 + size_t(b) * 3 + c; }
    void fill(uint8_t a, uint8_t b, uint8_t c, std::vector<BuildingLevel> items);
    // The next stage: the previous one without every item of a kind, then the new items.
    void nextStage(uint8_t a, uint8_t b, uint8_t c, int removedKind, const std::vector<BuildingLevel>& added);
    std::array<Slot, 18> slots_;
};
