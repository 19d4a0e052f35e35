// A city's economy from its buildings, its own turn, and what it can build or recruit now.
#include "game/world/City.h"

#include "game/data/CampaignMapFormat.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/CityListener.h"
#include "game/world/PlayersManager.h"
#include "game/world/Quantity.h"
#include "game/world/WorldReport.h"

#include <algorithm>

namespace {

// Men given to a newly recruited unit when advanceTask() adds it to the garrison.
constexpr uint8_t kFullMen = 10;
// Unit types with a special case around Barracks: recruitableUnits() adds them for a city without
// one, while canRecruitBasicUnit() asks for a Barracks and the means for either.
constexpr int kBasicUnits[2] = {1, 3};

// Adds in unsigned and stops at 255, so a byte field cannot wrap: 250 + 20 gives 255, not 14.
uint8_t addCapped(uint8_t a, unsigned b) { return uint8_t(std::min<unsigned>(unsigned(a) + b, 255)); }

}  // namespace

// Derives the economy fields from the buildings now standing. The rates, bonuses and counters go
// back to their base values first, so repeated calls do not pile them up. buildingLevel() gives -1
// for a missing building, which is why each effect tests for level 0 or above.
void City::recomputeBuildingEffects()
{
    CitiesManager& cities = services_.cities;
    taxRate_ = 1.0f;
    marketRate_ = 0.0f;
    incomeMultiplier_ = 1.0f;
    baseIncome_ = 5;
    innGold_ = 0;
    growthBonus_ = 0;
    quarryBonus_ = 0;
    bonuses_ = BattleBonuses{};
    buildingCount_ = 0;
    buildingsValue_ = 0;
    static const uint8_t kTownHallCaps[3] = {25, 50, 100};
    // The TownHall assigns the cap, so it must come before the Well and the wonder, which add to
    // it. A TownHall of level 1 with a Well of level 1 gives 50 + 20 = 70.
    if (const int level = buildingLevel(KindTownHall); level >= 0)
        populationCap_ = kTownHallCaps[std::min(level, 2)];
    switch (buildingLevel(KindQuarry)) {
    case 0: quarryBonus_ = 1; break;
    case 1: quarryBonus_ = 2; break;
    default: break;
    }
    if (const int level = buildingLevel(KindHouses); level >= 0) {
        static const uint8_t kGrowth[3] = {2, 3, 5};
        growthBonus_ = kGrowth[std::min(level, 2)];
    }
    // Runs after Houses, whose branch assigns the growth bonus instead of adding to it. Houses of
    // level 2 and a Well give 5 + 1 = 6.
    if (const int level = buildingLevel(KindWell); level >= 0) {
        growthBonus_ = addCapped(growthBonus_, 1);
        if (level >= 1)
            populationCap_ = addCapped(populationCap_, 20);
    }
    switch (buildingLevel(KindFortification)) {
    case 0: bonuses_.defence = 1; break;
    case 1: bonuses_.defence = 1; bonuses_.attack = 1; break;
    case 2: bonuses_.defence = 2; bonuses_.attack = 1; break;
    default: break;
    }
    if (const int level = buildingLevel(KindInn); level >= 0) {
        static const uint8_t kInnGold[3] = {4, 6, 8};
        innGold_ = kInnGold[std::min(level, 2)];
    }
    if (const int level = buildingLevel(KindMarket); level >= 0) {
        static const float kMarket[3] = {0.5f, 1.0f, 1.5f};
        marketRate_ = kMarket[std::min(level, 2)];
    }
    // Mine effects build up with its level: the tax rate from level 0, base income from level 1 if
    // Houses stand, the multiplier from level 2. A Mine of level 1 with Houses of level 2 raises
    // base income from 5 to 5 + 15 * 3 = 50.
    if (const int level = buildingLevel(KindMine); level >= 0) {
        taxRate_ = taxRate_ + 0.5f;
        const int houses = buildingLevel(KindHouses);
        if (level >= 1 && houses >= 0)
            baseIncome_ = addCapped(baseIncome_, 15u * unsigned(houses + 1));
        if (level >= 2)
            incomeMultiplier_ = incomeMultiplier_ + 0.1f;
    }
    for (const auto& b : buildings_)
        if (b && isWonderKind(b->kind())) {
            switch (b->level()) {
            case 0: populationCap_ = addCapped(populationCap_, 20); taxRate_ = taxRate_ + 1.0f; break;
            case 1: populationCap_ = addCapped(populationCap_, 40); taxRate_ = taxRate_ + 2.0f; break;
            default: populationCap_ = addCapped(populationCap_, 60); bonuses_.all = 1; break;
            }
            // Leaves the slot loop, where the breaks above leave only the switch: just the wonder
            // in the lowest slot takes effect.
            break;
        }
    for (int i = kSlotCount - 1; i >= 0; --i) {
        const Building* b = buildings_[size_t(i)].get();
        if (!b || b->isEmptySlot())
            continue;
        ++buildingCount_;
        // A building's value is the gold of every level from 0 up to its current one, unlike
        // upkeep, which counts the current level alone.
        for (uint8_t level = 0; level <= b->level(); ++level)
            buildingsValue_ = uint16_t(buildingsValue_ + cities.buildingCost(b->kind(), level, false).gold);
    }
    cities.markRankingUnsorted();
    // goldCapacity() follows the Vault's level, so a change of buildings can move the owner's gold
    // cap.
    cities.updateGoldCap(ownerKey_);
}

// Each population product is truncated by itself before the sum, and the multiplier comes last.
// With population 50, market rate 0.5, tax rate 1.5, two garrison units and 4 inn gold, the sum is
// 8 + 25 + 75 + 5 = 113.
uint16_t City::income() const
{
    const uint32_t units = uint32_t(garrison_->units().size());
    const uint32_t sum = units * innGold_ + (truncatedProduct(population_, marketRate_) & 0xFFFF) +
                         (truncatedProduct(population_, taxRate_) & 0xFFFF) + baseIncome_;
    return uint16_t(truncatedProduct(sum, incomeMultiplier_) & 0xFFFF);
}

// Works in int so that upkeep above income gives a negative result. A computer owner has an upkeep
// base of 0, so its net equals its income.
int City::netIncome() const
{
    const float rate = rateTimesFactor(CitiesManager::kBuildingUpkeepRate, CitiesManager::upkeepFactor());
    return int(income()) - int(truncatedProduct(buildingUpkeepBase(), rate));
}

uint16_t City::buildingUpkeepBase() const
{
    const CitiesManager& cities = services_.cities;
    if (cities.isComputerKey(ownerKey_))
        return 0;
    uint16_t sum = 0;
    for (const auto& b : buildings_)
        if (b && !b->isEmptySlot())
            sum = uint16_t(sum + cities.buildingCost(b->kind(), b->level(), false).gold);
    return sum;
}

uint16_t City::goldCapacity() const { return CampaignMap::goldCapacity(buildingLevel(KindVault)); }

int City::recruitExperienceTier() const
{
    const int level = buildingLevel(KindFortification);
    return level == 1 || level == 2 ? level : 0;
}

void City::refillGarrison() { garrison_->refill(true); }

// The order of steps matters. A waiting recruit is paid before income and growth, so neither can
// help pay for it this turn. The garrison is refilled before the task advances, so a unit finished
// this turn joins after the refill.
void City::processTurn()
{
    CitiesManager& cities = services_.cities;
    // The waiting mark belongs to a recruiting task only. Left on another task, it would keep
    // advanceTask() from ever counting a turn.
    if (isRecruitWaiting() && task_.type != TaskRecruit)
        setFlag(FlagRecruitWaiting, false);
    // Clearing the mark here lets advanceTask() count the first turn of the new round in this same
    // call.
    if (isRecruitWaiting() && !isGarrisonFull() && cities.canAffordUnit(*this, task_.unitType)) {
        payRecruit(task_.unitType);
        setFlag(FlagRecruitWaiting, false);
    }
    setFlag(FlagGarrisonFresh, true);
    setFlag(FlagRecentlyCaptured, false);
    if (!services_.players.isHumanKey(ownerKey())) {
        WorldReport::deal({WorldReport::Deal::CityIncome, ownerKey_, this});
        // The amount is passed as a signed 16-bit value, so it is held to 32767; an income of
        // 40000 would otherwise turn into -25536.
        cities.addGold(ownerKey_, int16_t(std::min<uint16_t>(income(), 0x7FFF)), false);
    }
    // A population already at or above the cap is left as it is, not cut down. Below it, growth is
    // 1 plus the bonus and stops at the cap: 48 with a bonus of 5 and a cap of 50 becomes 50.
    if (population_ < populationCap_)
        population_ = uint8_t(std::min<unsigned>(unsigned(population_) + 1 + growthBonus_, populationCap_));
    refillGarrison();
    advanceTask();
    notifyMapChanged();
}

// Inside the switch, a break ends the task through clearTask(), while a return keeps it for later
// turns.
void City::advanceTask()
{
    CitiesManager& cities = services_.cities;
    if (!hasTask())
        return;
    // A task that needs 0 turns is treated as needing 1.
    const uint8_t needed = std::max<uint8_t>(task_.turnsNeeded, 1);
    // The count stops at the needed turns, so a recruit held back by a full garrison stays
    // complete and is tried again each turn.
    if (!isRecruitWaiting() && task_.turnsDone < needed)
        ++task_.turnsDone;
    if (isRecruitWaiting() || task_.turnsDone < needed)
        return;
    switch (task_.type) {
    case TaskUpgrade: completeUpgrade(task_.slot); break;
    case TaskBuild: setBuildingInSlot(task_.buildingKind, task_.slot); break;
    case TaskRecruit: {
        if (task_.unitType >= GameData::kUnitTypeCount)
            break;
        // A recruit finished into a full garrison is held, paid, until there is room.
        if (isGarrisonFull())
            return;
        if (garrison_->addUnit(std::make_unique<UnitLite>(ownerKey_, task_.unitType,
                                                          UnitLite::experienceThreshold(recruitExperienceTier()), kFullMen),
                               false))
            WorldReport::unitsChanged(ownerKey_, 1, WorldReport::Units::Recruited);
        // A repeated order pays for its next round at once. If this unit took the sixth place or
        // the means are lacking, the task waits at 0 turns until processTurn() can pay.
        if (!isAIRecruit() && (flags_ & FlagRepeatRecruit)) {
            if (!isGarrisonFull() && cities.canAffordUnit(*this, task_.unitType))
                payRecruit(task_.unitType);
            else
                setFlag(FlagRecruitWaiting, true);
            task_.turnsDone = 0;
            return;
        }
        if (isAIRecruit())
            setFlag(FlagRepeatRecruit, false);
        break;
    }
    default: break;
    }
    clearTask();
}

// Does nothing if the slot no longer holds a building. The level is raised first because
// extendSlots() and the recomputation both read it.
void City::completeUpgrade(uint8_t slot)
{
    Building* building = buildingInSlot(slot);
    if (!building || building->isEmptySlot())
        return;
    building->raiseLevel();
    tell([&](CityListener& listener) { listener.onSlotChanged(slot); });
    selectSlot(selectedSlot_);
    if (building->kind() == KindTownHall)
        extendSlots();
    recomputeBuildingEffects();
}

void City::setBuildingInSlot(int kind, uint8_t slot)
{
    if (slot >= kSlotCount || !isBuildingKind(kind) || !buildings_[slot] || !buildings_[slot]->isEmptySlot())
        return;
    // The new building replaces the object that stood for the free slot, so a pointer taken
    // earlier from buildingInSlot() must not be used afterwards.
    buildings_[slot] = Building::create(this, slot, kind, 0);
    tell([&](CityListener& listener) { listener.onSlotChanged(slot); });
    // buildableKinds() reads this mark to keep the tribe's other cities from being offered the
    // wonder.
    if (isWonderKind(kind))
        services_.cities.playerCities(ownerKey_).ownsWonder = 1;
    selectSlot(selectedSlot_);
    recomputeBuildingEffects();
    if (kind == KindFortification)
        notifyMapChanged();
}

bool City::canUpgrade(int kind) const
{
    const Building* building = findBuilding(kind);
    // Levels count from 0, so with three levels a building at level 2 is finished. Price and
    // required buildings are not asked here; canStartBuildItem() adds canBuild() for that.
    return !isRecentlyCaptured() && building && !building->isEmptySlot() &&
           building->level() + 1 < services_.cities.levelCount(kind);
}

bool City::canUpgradeAny() const
{
    if (isRecentlyCaptured())
        return false;
    const CitiesManager& cities = services_.cities;
    return std::any_of(buildings_.begin(), buildings_.end(), [&](const auto& b) {
        return b && !b->isEmptySlot() && b->level() + 1 < cities.levelCount(b->kind());
    });
}

bool City::canStartBuildItem(BuildingLevel item) const
{
    if (isRecentlyCaptured() || !services_.cities.canBuild(*this, item.kind, item.level, true))
        return false;
    if (item.level > 0)
        return hasBuilding(item.kind, uint8_t(item.level - 1)) && canUpgrade(item.kind);
    return buildingLevel(uint8_t(item.kind)) < 0 && hasEmptySlot();
}

std::set<BuildingLevel> City::buildableKinds(bool check) const
{
    std::set<BuildingLevel> kinds;
    if (check && !hasEmptySlot())
        return kinds;
    CitiesManager& cities = services_.cities;
    auto consider = [&](int kind) {
        const int level = buildingLevel(uint8_t(kind));
        // A missing building has level -1, so its next level is 0, a new building; a standing one
        // is offered its upgrade.
        const uint8_t next = uint8_t(level + 1);
        if (cities.canBuild(*this, kind, next, check))
            kinds.insert({kind, next});
    };
    for (int kind = KindFortification; kind >= 0; --kind)
        consider(kind);
    const int wonder = wonderKindForNation(ownerKey_);
    // Once the tribe owns a wonder, only the city that holds it still considers the kind, for its
    // upgrade.
    if (!cities.playerCities(ownerKey_).ownsWonder || buildingLevel(uint8_t(wonder)) >= 0)
        consider(wonder);
    return kinds;
}

bool City::hasAvailableAction() const { return !isRecentlyCaptured() && (canUpgradeAny() || !buildableKinds(true).empty()); }

bool City::canRecruitWith(int type, RecruitChecks checks) const
{
    if (checks.capture && isRecentlyCaptured())
        return false;
    const CitiesManager& cities = services_.cities;
    // A unit type without a requirements entry needs no buildings.
    if (const UnitRequirements* requirements = cities.unitRequirements(type))
        for (const BuildingLevel& b : requirements->direct())
            if (!hasBuildingLevel(b))
                return false;
    if (checks.gold && !cities.canAffordUnit(*this, type))
        return false;
    return ArmiesManager::isUnitAvailableTo(type, ownerKey_);
}

bool City::canRecruitBasicUnit() const
{
    const CitiesManager& cities = services_.cities;
    return !isRecentlyCaptured() && buildingLevel(KindBarracks) >= 0 &&
           (cities.canAffordUnit(*this, kBasicUnits[0]) || cities.canAffordUnit(*this, kBasicUnits[1]));
}

std::set<int> City::recruitableUnits(RecruitList list) const
{
    std::set<int> types;
    // Capture is not checked, so a city just taken still lists its units.
    for (int type = 0; type < GameData::kUnitTypeCount; ++type)
        if (canRecruitWith(type, {.gold = list.checkGold, .capture = false}))
            types.insert(type);
    if (list.addBasic && buildingLevel(KindBarracks) < 0)
        for (int type : kBasicUnits)
            if (!list.checkGold || services_.cities.canAffordUnit(*this, type))
                types.insert(type);
    return types;
}

// The checks come before cancelTask() so that a refused order leaves the running task alone.
// canBuild() is asked again because cancelling can change the treasury; if it then refuses, false
// is returned with the old task already ended.
bool City::aiBuild(int kind)
{
    if (isRecentlyCaptured() || !services_.cities.canBuild(*this, kind, 0, true))
        return false;
    const uint8_t slot = randomEmptySlot();
    if (slot == kNoSlot)
        return false;
    cancelTask();
    if (!services_.cities.canBuild(*this, kind, 0, true))
        return false;
    startBuilding(kind, slot, true);
    return true;
}

bool City::aiUpgrade(int kind)
{
    Building* building = findBuilding(kind);
    if (isRecentlyCaptured() || !building || building->isEmptySlot())
        return false;
    const uint8_t next = uint8_t(building->level() + 1);
    CitiesManager& cities = services_.cities;
    if (next >= cities.levelCount(kind) || !cities.canBuild(*this, kind, next, true))
        return false;
    // Startup expects no running task, so the old one is ended, and its refund given, before the
    // upgrade is started.
    cancelTask();
    startUpgrade(*building, true);
    return true;
}

bool City::aiRecruit(int type)
{
    if (isRecentlyCaptured() || !services_.cities.canAffordUnit(*this, type))
        return false;
    cancelTask();
    if (!startRecruiting(type, {.repeat = false, .ai = true}))
        return false;
    // Set only once recruiting has started; advanceTask() reads it to end the task after one unit
    // instead of repeating.
    setFlag(FlagAIRecruit, true);
    return true;
}
