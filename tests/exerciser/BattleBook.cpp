// The exerciser's check of a battle's outcome against the battle itself.
#include "tests/exerciser/BattleBook.h"

#include "game/world/Army.h"
#include "game/world/UnitLite.h"

#include <algorithm>

namespace {

std::string describe(int type, int owner)
{
    return "a unit of type " + std::to_string(type) + " of tribe " + std::to_string(owner);
}

}  // namespace

// Takes a snapshot of both armies before the result is written back, for onWritten() to compare
// against. A null army leaves its side empty, and with two null armies nothing is pending.
void BattleBook::onDecided(const Army* first, const Army* second, const std::vector<WorldReport::Fallen>& units)
{
    const Army* armies[2] = {first, second};
    pending_ = false;
    for (int s = 0; s < 2; ++s) {
        sides_[s] = Side{armies[s], {}};
        if (!armies[s])
            continue;
        pending_ = true;
        for (const auto& unit : armies[s]->units()) {
            const auto found = std::find_if(units.begin(), units.end(),
                                            [&](const WorldReport::Fallen& f) { return f.unit == unit.get(); });
            // A unit that the result doesn't list gets -1, which keeps it apart from 0, a listed
            // death. Its strength before the battle is stored as well, as that is what it should
            // come back with.
            sides_[s].units.push_back({unit.get(), unit->owner, unit->type, found == units.end() ? -1 : found->men,
                                       unit->men});
        }
    }
}

// Returns the first mismatch as text, or an empty string if all agrees or nothing is pending.
// Clearing the pending mark means that each snapshot is checked once.
std::string BattleBook::onWritten()
{
    if (!pending_)
        return "";
    pending_ = false;
    ++checked_;
    for (const Side& side : sides_) {
        if (!side.army)
            continue;
        // Reads through the stored pointer, so the army must still exist when this is called.
        const auto& now = side.army->units();
        for (const Fielded& f : side.units) {
            // The stored unit pointer is only compared, not followed, because a unit that died may
            // no longer exist.
            const auto found =
                std::find_if(now.begin(), now.end(), [&](const auto& unit) { return unit.get() == f.unit; });
            const bool dead = f.men == 0;
            if (found == now.end()) {
                if (!dead)
                    return "(i) a battle lost " + describe(f.type, f.owner) + " its result does not list as dead (" +
                           std::to_string(f.men < 0 ? f.menBefore : f.men) + " men left it)";
                // Absent and listed as dead is the expected end, so there is nothing more to
                // compare.
                continue;
            }
            const UnitLite& unit = **found;
            if (dead)
                return "(i) " + describe(f.type, f.owner) + " came back from a battle whose result lists it as dead (" +
                       std::to_string(unit.men) + " men)";
            if (unit.owner != f.owner || unit.type != f.type)
                return "(i) " + describe(f.type, f.owner) + " came back from a battle as type " +
                       std::to_string(unit.type) + " of tribe " + std::to_string(unit.owner);
            // A unit of 40 men that isn't listed must still have 40, while one listed with 12 must
            // have 12.
            const int men = f.men < 0 ? f.menBefore : f.men;
            if (unit.men != men)
                return "(i) " + describe(f.type, f.owner) + " came back from a battle with " +
                       std::to_string(unit.men) + " men, the battle left it " + std::to_string(men);
        }
        // The loop above starts from the snapshot and can't notice additions, so this one goes the
        // other way and finds units that were not in it.
        for (const auto& unit : now)
            if (std::none_of(side.units.begin(), side.units.end(), [&](const Fielded& f) { return f.unit == unit.get(); }))
                return "(i) " + describe(unit->type, unit->owner) + " came back from a battle it did not fight in";
    }
    return "";
}
