// The build orders of the city planners, filled once on first use.
#include "game/ai/BuildOrderTable.h"

#include "engine/core/GameRandom.h"
#include "game/world/Building.h"

#include <algorithm>

namespace {

// Holds the planners' build orders as lists of building levels and answers questions about them.
// The constructor writes a first stage per variant with fill and derives the later ones with
// nextStage, so those calls must run in stage order. Beside its list a slot keeps a flag per code,
// which lets inList answer without a search; stageCount bounds both lookups. planForCity scores a
// city's buildings against first stages, while randomPlan ignores the city.
BuildingLevel at(int kind, uint8_t level) { return BuildingLevel{kind, level}; }

std::vector<BuildingLevel> allLevels(int kind) { return {at(kind, 0), at(kind, 1), at(kind, 2)}; }

}  // namespace

const BuildOrderTable& BuildOrderTable::instance()
{
    static const BuildOrderTable table;
    return table;
}

BuildOrderTable::BuildOrderTable()
{
    // M1 is a code, not a building kind: each planner turns it into the first entry of its own
    // military order, so one list serves cities with different military buildings.
    const int M1 = kMilitary1;
    fill(0, 0, 0,
         {at(KindTownHall, 0), at(KindQuarry, 0), at(KindMarket, 0), at(KindMine, 0), at(KindHouses, 0),
          at(KindBarracks, 0), at(KindHouses, 1), at(KindQuarry, 1), at(KindBarracks, 1), at(KindTownHall, 1),
          at(KindBlacksmith, 0), at(KindHouses, 2), at(KindMarket, 1), at(KindTownHall, 2), at(KindInn, 0),
          at(KindInn, 1), at(KindInn, 2), at(KindBarracks, 2), at(KindBlacksmith, 1), at(KindMine, 1), at(KindMine, 2),
          at(KindMarket, 2)});
    // Of the 22 items, the three Inn levels go and three wonder levels come, so stage 1 again has
    // 22; stage 2 then drops two Quarry items and adds three, making 23.
    nextStage(0, 0, 1, KindInn, allLevels(kWonder));
    nextStage(0, 0, 2, KindQuarry, allLevels(KindFortification));

    fill(1, 0, 0,
         {at(KindTownHall, 0), at(KindQuarry, 0), at(KindMarket, 0), at(KindMine, 0), at(KindHouses, 0),
          at(KindBarracks, 0), at(KindQuarry, 1), at(KindBarracks, 1), at(KindMarket, 1), at(KindTownHall, 1),
          at(KindBlacksmith, 0), at(KindHouses, 1), at(KindBarracks, 2), at(KindHouses, 2), at(KindBlacksmith, 1),
          at(KindMine, 1), at(KindTownHall, 2), at(M1, 0), at(M1, 1), at(M1, 2), at(KindMine, 2), at(KindMarket, 2)});
    nextStage(1, 0, 1, KindQuarry, allLevels(KindWell));

    fill(1, 1, 0,
         {at(KindTownHall, 0), at(KindQuarry, 0), at(KindMine, 0), at(KindFortification, 0), at(KindHouses, 0),
          at(KindBarracks, 0), at(KindTownHall, 1), at(KindMarket, 0), at(KindHouses, 1), at(KindMarket, 1),
          at(KindQuarry, 1), at(KindBarracks, 1), at(KindFortification, 1), at(KindMarket, 2), at(KindBarracks, 2),
          at(KindTownHall, 2), at(KindMine, 1), at(KindBlacksmith, 0), at(KindHouses, 2), at(KindBlacksmith, 1),
          at(KindMine, 2), at(KindFortification, 2)});
    nextStage(1, 1, 1, KindQuarry, allLevels(M1));

    fill(1, 2, 0,
         {at(KindTownHall, 0), at(KindQuarry, 0), at(KindMarket, 0), at(KindHouses, 0), at(KindFortification, 0),
          at(KindHouses, 1), at(KindBarracks, 0), at(KindHouses, 2), at(KindMarket, 1), at(KindTownHall, 1),
          at(KindIronMine, 0), at(KindQuarry, 1), at(KindTownHall, 2), at(M1, 0), at(M1, 1), at(KindFortification, 1),
          at(KindFortification, 2), at(KindMarket, 2), at(KindBarracks, 1)});
    nextStage(1, 2, 1, KindIronMine, {at(KindBlacksmith, 0), at(M1, 2), at(KindBarracks, 2), at(KindBlacksmith, 1)});
    nextStage(1, 2, 2, KindQuarry, allLevels(KindIronMine));
}

void BuildOrderTable::fill(uint8_t a, uint8_t b, uint8_t c, std::vector<BuildingLevel> items)
{
    Slot& slot = slots_[slotIndex(a, b, c)];
    slot.items = std::move(items);
    slot.members.fill(0);
    for (const BuildingLevel& item : slot.items)
        if (item.kind >= 0 && item.kind < kCodes)
            slot.members[size_t(item.kind)] = 1;
}

// c must be at least 1, since c - 1 names the slot copied from. The work is done on a copy, so the
// earlier stage stays intact.
void BuildOrderTable::nextStage(uint8_t a, uint8_t b, uint8_t c, int removedKind, const std::vector<BuildingLevel>& added)
{
    std::vector<BuildingLevel> items = slots_[slotIndex(a, b, uint8_t(c - 1))].items;
    std::erase_if(items, [removedKind](const BuildingLevel& item) { return item.kind == removedKind; });
    items.insert(items.end(), added.begin(), added.end());
    fill(a, b, c, std::move(items));
}

uint8_t BuildOrderTable::variantCount(uint8_t a) const { return a == 0 ? 1 : a == 1 ? 3 : 0; }

// inList and list rely on these counts to keep slotIndex in bounds: the highest plan, (1,2,2),
// gives 9 + 6 + 2 = 17, the last of the 18 slots.
uint8_t BuildOrderTable::stageCount(uint8_t a, uint8_t b) const
{
    if (a == 0)
        return b == 0 ? 3 : 0;
    if (a == 1)
        return b == 0 || b == 1 ? 2 : b == 2 ? 3 : 0;
    return 0;
}

bool BuildOrderTable::inList(int code, uint8_t a, uint8_t b, uint8_t c) const
{
    if (code < 0 || code >= kCodes || c >= stageCount(a, b))
        return false;
    return slots_[slotIndex(a, b, c)].members[size_t(code)] != 0;
}

const std::vector<BuildingLevel>& BuildOrderTable::list(uint8_t a, uint8_t b, uint8_t c) const
{
    // Static, so the reference stays valid after the call; planners keep a pointer to what is
    // returned here.
    static const std::vector<BuildingLevel> none;
    return c < stageCount(a, b) ? slots_[slotIndex(a, b, c)].items : none;
}

BuildOrderTable::Plan BuildOrderTable::randomPlan() const
{
    Plan plan;
    plan.a = Kestra::GameRandom::next() % 100 < 70 ? 1 : 0;
    // The variant is drawn even for category 0, where modulo 1 gives 0, so a plan takes two draws
    // either way.
    plan.b = uint8_t(Kestra::GameRandom::next() % variantCount(plan.a));
    plan.c = 0;
    return plan;
}

void BuildOrderTable::planForCity(const std::vector<BuildingLevel>& built, uint8_t startCategory, Plan& plan) const
{
    // Categories are tried upwards and a later fit overwrites an earlier one: from 0, category 1
    // wins when both fit. A start above 1 leaves plan alone.
    for (uint8_t a = startCategory; a <= 1; ++a) {
        const uint8_t b = uint8_t(Kestra::GameRandom::next() % variantCount(a));
        int fit = 0;
        // A building counts +1 when its kind is in the first stage and -1 otherwise, whatever its
        // level. Ten buildings with one match give 1 - 9 = -8, still accepted, and a city with
        // fewer than nine cannot fail.
        for (const BuildingLevel& item : built)
            fit += inList(item.kind, a, b, 0) ? 1 : -1;
        fit = int8_t(std::clamp(fit, -128, 127));
        if (fit >= -8 || (fit == -9 && (Kestra::GameRandom::next() & 1u)))
            plan = Plan{a, b, 0};
    }
}
