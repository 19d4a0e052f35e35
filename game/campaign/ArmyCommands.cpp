// Army orders: the exchange of units between two armies.
#include "game/campaign/ArmyCommands.h"

#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"

#include <algorithm>
#include <memory>

namespace {

// Copies of the army's units, split by whether they are listed.
void split(const Army& army, const std::vector<UnitLite*>& listed, std::vector<std::unique_ptr<UnitLite>>& leaving,
           std::vector<std::unique_ptr<UnitLite>>& staying)
{
    // Units are matched by address, so a listed pointer to no unit of this army is ignored and a
    // repeated one counts once. The armies get the copies back, so the caller's pointers do not
    // name their units afterwards.
    for (const auto& unit : army.units()) {
        const bool goes = std::find(listed.begin(), listed.end(), unit.get()) != listed.end();
        (goes ? leaving : staying).push_back(std::make_unique<UnitLite>(*unit));
    }
}

}  // namespace

void ArmyCommands::exchangeUnits(Army* from, Army* to, const std::vector<UnitLite*>& toSecond,
                                 const std::vector<UnitLite*>& toFirst)
{
    if (!from || !to || from == to)
        return;
    std::vector<std::unique_ptr<UnitLite>> outOfFirst, firstKeeps, outOfSecond, secondKeeps;
    // Both armies are split before either is cleared, since the copies are read from the units
    // they still hold.
    split(*from, toSecond, outOfFirst, firstKeeps);
    split(*to, toFirst, outOfSecond, secondKeeps);
    auto refill = [](Army& army, std::vector<std::unique_ptr<UnitLite>>& keep,
                     std::vector<std::unique_ptr<UnitLite>>& incoming, std::vector<std::unique_ptr<UnitLite>>& bounced) {
        army.clearUnitsQuietly();
        for (auto& unit : keep)
            army.restoreUnit(std::move(unit));
        for (auto& unit : incoming) {
            // A full army turns the unit away before its owner is changed, as it goes back where
            // it came from. If one place is free and three units arrive, one enters and two
            // bounce.
            if (army.units().size() >= Army::kMaxUnits) {
                bounced.push_back(std::move(unit));
                continue;
            }
            unit->owner = army.owner();
            army.restoreUnit(std::move(unit));
        }
    };
    std::vector<std::unique_ptr<UnitLite>> backToFirst, backToSecond;
    refill(*to, secondKeeps, outOfFirst, backToFirst);
    // Bounced units join those the first army keeps, so they get their places ahead of the second
    // army's units.
    for (auto& unit : backToFirst)
        firstKeeps.push_back(std::move(unit));
    refill(*from, firstKeeps, outOfSecond, backToSecond);
    for (auto& unit : backToSecond)
        to->restoreUnit(std::move(unit));
    if (from->units().empty() && !from->isGarrison())
        ArmiesManager::instance()->removeArmy(from);
}
