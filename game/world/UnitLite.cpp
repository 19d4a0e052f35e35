// A unit's statistics, value and battle unit from its type and experience.
#include "game/world/UnitLite.h"

#include "game/data/RuleTables.h"
#include "game/world/ArmiesManager.h"
#include "game/world/WorldReport.h"

// Derives a unit's tier, statistics and value from its type, experience and men with the help of
// ArmiesManager. The constructors and the destructor tell a listening WorldReport, so makings and
// deletions can be matched.
uint8_t UnitLite::experienceThreshold(int tier)
{
    return tier == 1 ? 2 : tier == 2 ? 5 : 0;
}

int UnitLite::experienceTier() const { return ArmiesManager::experienceTier(experience); }

void UnitLite::addExperience(uint8_t n)
{
    const uint8_t sum = uint8_t(experience + n);
    // Experience 18 plus 5 gives 23, kept as 20.
    experience = sum > kMaxExperience ? kMaxExperience : sum;
}

UnitTypeStats UnitLite::stats(uint8_t all, uint8_t defence, uint8_t attack) const
{
    const ArmiesManager* armies = ArmiesManager::instance();
    UnitTypeStats row = armies->unitTypeStats(type, 0);
    ArmiesManager::applyStatBonuses(row, all, defence, attack);
    // The tier goes last, so it works on figures that already hold the bonuses.
    ArmiesManager::applyExperienceTier(row, experienceTier());
    return row;
}

float UnitLite::strength() const
{
    // Ten men give the full value, five give half.
    return ArmiesManager::instance()->unitValue(type, experienceTier()) * float(men) / 10.0f;
}

UnitLite::UnitLite(int owner, int type, uint8_t experience, uint8_t men)
    : owner(owner), type(type), experience(experience), men(men)
{
    if (WorldReport* report = WorldReport::current())
        report->onUnitMade(*this);
}

UnitLite::UnitLite(const UnitLite& other)
    : owner(other.owner), type(other.type), experience(other.experience), men(other.men)
{
    // Copies report themselves too, because their deletion will be reported.
    if (WorldReport* report = WorldReport::current())
        report->onUnitMade(*this);
}

UnitLite::~UnitLite()
{
    if (WorldReport* report = WorldReport::current())
        report->onUnitDeleted(*this);
}

void UnitLite::clear()
{
    // Experience and men keep their old values; the type alone marks the slot empty.
    type = kEmptySlot;
    owner = kNobody;
}
