// City build planners: the build order and its codes, the turn's decision, recruiting, building, saving and the garrison delay.
#include "game/ai/CityBuildPlanner.h"

#include "engine/core/GameRandom.h"
#include "engine/platform/LogSink.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/BuildOrderTable.h"
#include "game/ai/CityAIManager.h"
#include "game/ai/Evaluation.h"
#include "game/ai/RandomBag.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TuningParams.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/Building.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"

#include <algorithm>
#include <set>

namespace {

// Decides what one city does with its turn. think weighs threats, garrison and gold, settles a
// mode and hands over to recruit or decide; the mode and a reserved unit persist between turns
// until something is done or given up. decide asks nextItem for the first unfinished step of the
// plan, with codes resolved through the city's military order and wonder, then builds it, swaps it
// for something needed first, or starts saving. The plan is the category, variant and stage in
// fields_; list_ points at the matching table entry and must be refreshed whenever they change.
constexpr int kFirstWonder = KindCastle;
constexpr int kLastWonder = KindPalace;

// Tests a range, so the wonder kinds must stay consecutive from KindCastle to KindPalace.
bool isWonder(int kind) { return kind >= kFirstWonder && kind <= kLastWonder; }
bool isNothing(BuildingLevel item) { return item.kind == KindNone; }

// The shares of building and recruiting in a turn's decision: steady, or arming against an enemy
// on the way.
struct Weighting {
    float build;
    float recruit;
};
// Each pair adds up to 100, but chooseMode rescales whatever options are open, so a lone option
// gets the full 100.
constexpr Weighting kSteady{45.0f, 55.0f};
constexpr Weighting kArming{25.0f, 75.0f};

}  // namespace

bool CityBuildPlanner::isWeighting(float build, float recruit)
{
    return (build == kSteady.build && recruit == kSteady.recruit) || (build == kArming.build && recruit == kArming.recruit);
}

CityBuildPlanner::CityBuildPlanner(const AIServices& services, CityAIManager* manager, CampaignRules* rules, City* city)
    : services_(services), manager_(manager), rules_(rules), city_(city)
{
    const TuningParams& tuning = TuningParams::current();
    // Set once for the planner and kept in fields_; the restoring constructor takes both weights
    // from the saved fields instead. chooseUnit multiplies a type's value and rarity by them.
    fields_.valueWeight = jitter(tuning.unitValueWeight, tuning.plannerWeightJitter);
    fields_.rarityWeight = jitter(tuning.unitRarityWeight, tuning.plannerWeightJitter);
    reinit();
}

CityBuildPlanner::CityBuildPlanner(const AIServices& services, CityAIManager* manager, CampaignRules* rules, City* city,
                                   const SavedFields& fields)
    : services_(services), manager_(manager), rules_(rules), city_(city), fields_(fields), restored_(true)
{
    // restored_ is already true here, which makes reinit keep the saved plan and work out saving_
    // at once.
    reinit();
}

CityBuildPlanner::WorkingState CityBuildPlanner::workingState() const
{
    return {militaryOrder_, saving_, vault_, done_, restored_, buildWeight_, recruitWeight_};
}

void CityBuildPlanner::restoreWorkingState(const WorkingState& state)
{
    // Replaces the order the constructor made, which may differ because its gaps are filled by
    // random draws.
    militaryOrder_ = state.militaryOrder;
    saving_ = state.saving;
    vault_ = state.vault;
    done_ = state.done;
    restored_ = state.restored;
    buildWeight_ = state.buildWeight;
    recruitWeight_ = state.recruitWeight;
}

bool CityBuildPlanner::enabled() const { return services_.settings.isAutoCityManagement(); }

const std::vector<BuildingLevel>& CityBuildPlanner::currentList() const
{
    static const std::vector<BuildingLevel> none;
    return list_ ? *list_ : none;
}

void CityBuildPlanner::refreshList()
{
    // The table lives until the program ends, so the pointer stays good; before the first call
    // currentList gives an empty list.
    list_ = &BuildOrderTable::instance().list(fields_.category, fields_.variant, fields_.stage);
}

uint16_t CityBuildPlanner::yearsElapsed() const { return rules_ ? rules_->yearsElapsed() : 0; }

void CityBuildPlanner::reinit()
{
    buildWeight_ = kSteady.build;
    recruitWeight_ = kSteady.recruit;
    if (!enabled() || !city_)
        return;
    choosePlan();
    setMilitaryOrder();
    // Needs the list and the military order from the two calls above, as nextItem resolves plan
    // codes through them.
    if (restored_)
        updateSaving();
}

void CityBuildPlanner::choosePlan()
{
    if (!enabled() || !city_)
        return;
    if (!restored_) {
        // This planner is not yet among the manager's when the share is counted.
        const float share = manager_ ? manager_->categoryOneShare() : 0.0f;
        // Starting at 1 leaves category 1 as the sole choice; starting at 0 tries both, with
        // category 1 taking over when it fits.
        const uint8_t start = share < TuningParams::current().categoryOneShare ? 1 : 0;
        BuildOrderTable::Plan plan{fields_.category, fields_.variant, fields_.stage};
        BuildOrderTable::instance().planForCity(city_->builtBuildings(), start, plan);
        fields_.category = plan.a;
        fields_.variant = plan.b;
        fields_.stage = plan.c;
    }
    refreshList();
}

void CityBuildPlanner::setMilitaryOrder()
{
    if (!enabled() || !city_)
        return;
    militaryOrder_.clear();
    // Buildings already standing take the first places, so the plan's first military code
    // continues one of them instead of opening another. With Stables alone, the order starts with
    // Stables and the other two follow by chance.
    for (int kind : {int(KindArmoury), int(KindStables), int(KindPractiseRange)})
        if (city_->hasBuilding(kind, 0))
            militaryOrder_.push_back(kind);
    auto missing = [this](int kind) {
        return std::find(militaryOrder_.begin(), militaryOrder_.end(), kind) == militaryOrder_.end();
    };
    // A generator left unseeded (all zero) repeats one value: the draws are bounded, the rest in order.
    for (int draw = 0; draw < 64 && militaryOrder_.size() < 3; ++draw) {
        // Adds 0, 1 or 2 to KindArmoury, so the three military kinds must be consecutive and begin
        // there.
        const int kind = KindArmoury + int(Kestra::GameRandom::next() % 3);
        if (missing(kind))
            militaryOrder_.push_back(kind);
    }
    for (int kind : {int(KindArmoury), int(KindStables), int(KindPractiseRange)})
        if (missing(kind))
            militaryOrder_.push_back(kind);
}

int CityBuildPlanner::resolveItemCode(int code) const
{
    if (code == BuildOrderTable::kWonder)
        return wonderKind();
    if (code >= BuildOrderTable::kMilitary1 && code <= BuildOrderTable::kMilitary3) {
        const size_t at = size_t(code - BuildOrderTable::kMilitary1);
        if (at < militaryOrder_.size())
            return militaryOrder_[at];
    }
    return code;
}

int CityBuildPlanner::wonderKind() const
{
    for (const BuildingLevel& b : city_->builtBuildings())
        if (isWonder(b.kind))
            return b.kind;
    return wonderKindForNation(city_->ownerKey());
}

BuildingLevel CityBuildPlanner::nextItem() const
{
    const bool ownsWonder = services_.cities.playerCities(city_->ownerKey()).ownsWonder != 0;
    for (const BuildingLevel& item : currentList()) {
        BuildingLevel candidate{resolveItemCode(item.kind), item.level};
        // One wonder a nation: another city of the owner holds or builds it.
        if (isWonder(candidate.kind) && ownsWonder && !city_->hasBuilding(candidate.kind, 0))
            candidate.kind = KindFortification;
        if (city_->hasBuildingLevel(candidate))
            continue;
        // The step returned may be one the plan does not list: a requirement comes before the item
        // that needs it.
        const BuildingLevel missing = services_.cities.firstMissingRequirement(*city_, candidate);
        return isNothing(missing) ? candidate : missing;
    }
    return {KindNone, 0};
}

bool CityBuildPlanner::canAfford(BuildingLevel item) const
{
    const CitiesManager& cities = services_.cities;
    return city_->ownerGold() >= cities.buildingGoldCost(*city_, item.kind, item.level) &&
           city_->populationCap() >= cities.requiredPopulation(item.kind, item.level);
}

bool CityBuildPlanner::wantsVaultUpgrade() const
{
    const int level = city_->buildingLevel(KindVault);
    // A city without a Vault has a negative level and one at level 2 is finished, so both say no;
    // at level 0 the price checked is that of level 1.
    return level >= 0 && level < 2 && canAfford({KindVault, uint8_t(level + 1)});
}

void CityBuildPlanner::updateSaving()
{
    if (!enabled() || !city_)
        return;
    const BuildingLevel next = nextItem();
    saving_ = !(isNothing(next) || canAfford(next) || wantsVaultUpgrade());
}

uint8_t CityBuildPlanner::misfitCount(const std::vector<BuildingLevel>& list) const
{
    uint8_t misfits = 0;
    // Kinds are compared through the list's level 0 items, so the level of a standing building
    // does not matter. Three buildings, two of them started by the list, give 1; lower is a better
    // fit.
    for (const BuildingLevel& built : city_->builtBuildings())
        if (std::none_of(list.begin(), list.end(),
                         [&](const BuildingLevel& item) { return item.level == 0 && item.kind == built.kind; }))
            ++misfits;
    return misfits;
}

void CityBuildPlanner::think()
{
    if (!enabled() || !city_)
        return;
    // Comes before the task check, so the wait also shortens while the city is busy or freshly
    // captured.
    if (fields_.delay > 0)
        --fields_.delay;
    if (city_->hasTask() || city_->isRecentlyCaptured())
        return;

    const TuningParams& tuning = TuningParams::current();
    const AIManager* ai = AIManager::instance();
    const uint8_t ownerId = city_->ownerIndex();
    const Army* near = ai->nearestHostileArmy(city_->position(), ownerId, tuning.nearHexRadius);
    const size_t garrison = garrisonSize();
    if (near) {
        buildWeight_ = kSteady.build;
        recruitWeight_ = kSteady.recruit;
    } else if (ai->nearestHostileArmy(city_->position(), ownerId, tuning.farHexRadius)) {
        // A garrison at full size has no room for recruits, so the weighting from before is left
        // as it is.
        if (garrison != City::kGarrisonRoom) {
            buildWeight_ = kArming.build;
            recruitWeight_ = kArming.recruit;
        }
    } else {
        buildWeight_ = kSteady.build;
        recruitWeight_ = kSteady.recruit;
    }

    AIPlayer* owner = manager_ ? manager_->owner() : nullptr;
    const bool full = city_->isGarrisonFull();
    const bool barracks = city_->hasBuilding(KindBarracks, 0);
    const bool canAct = (!full && barracks) || canBuildNow(true);
    const bool secure = isSecure(near);
    const size_t armies = owner ? owner->armies().size() : 0;
    // Two limits: the ordinary minimum counts while the city is not secure, the paranoid one while
    // the owner has fewer than two armies or the gold is low. Without an owner, armies is 0 and so
    // below two.
    const bool short_ = (!secure && garrison < tuning.AS_MINIMAL_GARRISON_SIZE_LEFT) ||
                        (garrison < tuning.AS_MINIMAL_GARRISON_SIZE_LEFT_PARANOIC_MODE &&
                         (armies < 2 || city_->ownerGold() < tuning.lowGoldThreshold));
    // An urgent need for troops goes before holding gold; otherwise a secure city may end its turn
    // here with its mode kept.
    if (canAct && short_)
        fields_.mode = ModeRecruitThenBuild;
    else if (secure && owner && shouldHoldGold(*owner, yearsElapsed()))
        return;

    // Overrides the mode just set: with ModeRecruit the turn does not fall back to building when
    // recruiting is impossible.
    if (hasMilitaryBuilding() && garrison < tuning.AS_MINIMAL_GARRISON_SIZE_LEFT_PARANOIC_MODE)
        fields_.mode = ModeRecruit;

    if (fields_.mode == ModeUndecided) {
        fields_.mode = chooseMode();
        // The draw is 0 to 7, so an empty garrison turns to recruiting in 6 of 8 cases, one of 4
        // in 2 of 8, and one of 6 or more not at all.
        if (!full && city_->canRecruitBasicUnit() && int(Kestra::GameRandom::next() & 7) < 6 - int(garrison))
            fields_.mode = ModeRecruit;
    }

    // Comes after the mode is settled, so a skipped turn delays the choice without losing it.
    if (services_.settings.difficultyLevel() == Difficulty::Easy && Kestra::GameRandom::next() % 100 < 35)
        return;

    switch (fields_.mode) {
    case ModeRecruit:
        if (canRecruit(true))
            recruit();
        break;
    case ModeBuild:
        decide(false);
        break;
    case ModeRecruitThenBuild:
        if (canRecruit(true))
            recruit();
        else if (canBuildNow(true))
            decide(false);
        break;
    default:
        break;
    }
}

uint8_t CityBuildPlanner::chooseMode()
{
    if (!enabled())
        return ModeUndecided;
    struct Option {
        float total;
        uint8_t mode;
    };
    std::vector<Option> options{{0.0f, ModeUndecided}};
    float total = 0.0f;
    if (!city_->isGarrisonFull() && city_->hasBuilding(KindBarracks, 0)) {
        total += recruitWeight_;
        options.push_back({total, ModeRecruit});
    }
    if (enabled() && !done_ && (city_->emptySlotCount() > 0 || city_->hasAvailableAction())) {
        total += buildWeight_;
        options.push_back({total, ModeBuild});
    }
    if (options.size() == 1)
        return ModeUndecided;
    // Turns the running totals into a scale of 100. With both options open at 45 and 55,
    // recruiting ends at 55 and building at 100; since the comparison below includes equality,
    // draws 0 to 55 recruit and 56 to 99 build.
    const float scale = 100.0f / options.back().total;
    for (Option& option : options)
        option.total = option.total * scale;
    // Set outright, so rounding cannot leave the highest draw without an option.
    options.back().total = 100.0f;
    const float r = float(Kestra::GameRandom::next() % 100);
    for (size_t i = 1; i < options.size(); ++i)
        if (options[i].total >= r)
            return options[i].mode;
    return ModeUndecided;
}

uint8_t CityBuildPlanner::chooseUnit(bool basicUnits)
{
    if (!enabled())
        return kNoUnit;
    const std::set<int> recruitable = city_->recruitableUnits({.checkGold = false, .addBasic = basicUnits});
    if (recruitable.empty())
        return kNoUnit;
    std::vector<int> candidates(recruitable.begin(), recruitable.end());
    if (hasMilitaryBuilding()) {
        // Plain infantry gives way to what the military buildings offer, while two choices remain.
        for (auto it = candidates.begin(); it != candidates.end();) {
            if (ArmiesManager::unitClassOfType(*it) == 0 && candidates.size() >= 2)
                it = candidates.erase(it);
            else
                ++it;
        }
    }

    ArmiesManager& armies = services_.armies;
    armies.updateMaxUnitValue();
    const float maxValue = armies.maxUnitValue();
    const int tier = city_->recruitExperienceTier();
    const int most = manager_ ? manager_->maxUnitCount() : 0;
    auto desirability = [&](int type) {
        const float value = maxValue > 0.0f ? fields_.valueWeight * armies.unitValue(type, tier) / maxValue : 0.0f;
        float rarity = 0.0f;
        // Gives 1 for a type the owner has none of and 0 for the most common. most is above 0 just
        // when there is a manager, so the pointer is not null here.
        if (most > 0)
            rarity = float(most - manager_->unitCount(size_t(type))) / float(most);
        return value + fields_.rarityWeight * rarity;
    };
    std::vector<std::pair<float, int>> ranked;
    for (int type : candidates)
        ranked.push_back({desirability(type), type});
    // Candidates come from the set in ascending type order, and a stable sort keeps that order on
    // ties, so equal ratings rank the lower type first.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    if (ranked.size() == 1 || Kestra::GameRandom::next() % 2 == 0)
        return uint8_t(ranked.front().second);
    // p picks how many of the best take part and q one among them, which favours the front. With
    // three ranked, groups of 1, 2 and 3 are about equally likely, giving the places roughly
    // 11/18, 5/18 and 2/18.
    const uint32_t p = Kestra::GameRandom::next();
    const uint32_t q = Kestra::GameRandom::next();
    const uint32_t n = uint32_t(ranked.size());
    return uint8_t(ranked[q % (p % n + 1)].second);
}

void CityBuildPlanner::recruit()
{
    if (!enabled() || city_->isGarrisonFull() || !city_->canRecruitBasicUnit())
        return;
    // A unit reserved on an earlier turn is tried first; a new one is chosen without the basic
    // units added.
    if (fields_.reservedUnit == kNoUnit)
        fields_.reservedUnit = chooseUnit(false);
    if (fields_.reservedUnit == kNoUnit) {
        fields_.mode = ModeUndecided;
        return;
    }
    const int unit = fields_.reservedUnit;
    if (city_->canRecruit(unit)) {
        city_->aiRecruit(unit);
        fields_.reservedUnit = kNoUnit;
        fields_.mode = ModeUndecided;
        return;
    }
    // Only gold or people are missing: choose afresh next time. A unit the city can no longer
    // recruit at all (its building gone) is dropped too; only a fresh capture keeps the wait.
    if (city_->canRecruitWith(unit, {.gold = false, .capture = true}) ||
        !city_->canRecruitWith(unit, {.gold = false, .capture = false})) {
        fields_.reservedUnit = kNoUnit;
        fields_.mode = ModeUndecided;
    }
}

void CityBuildPlanner::decide(bool instant)
{
    if (!enabled() || !city_)
        return;
    // An instant call goes on even when the plan is done or no action is available, as it puts its
    // result into the city directly.
    if (!instant && (done_ || !city_->hasAvailableAction()))
        return;
    CitiesManager& cities = services_.cities;

    if (vault_) {
        const int vaultLevel = city_->buildingLevel(KindVault);
        // The next level when an upgrade is affordable, else level 0 for a first Vault: a Vault
        // standing at 0 asks for 1.
        const BuildingLevel vault{KindVault, uint8_t(wantsVaultUpgrade() ? vaultLevel + 1 : 0)};
        bool planOn = false;
        if (!canAfford(vault)) {
            saving_ = vault_ = false;
        } else if (city_->canStartBuildItem(vault)) {
            city_->aiPerformBuildItem(vault.kind, vault.level > 0);
            saving_ = vault_ = false;
        } else {
            // Affordable but blocked: its first missing building comes first; with none to start
            // the city goes on with its plan rather than wait for ever.
            const BuildingLevel missing = cities.firstMissingRequirement(*city_, vault);
            if (!isNothing(missing) && missing != vault && city_->canStartBuildItem(missing)) {
                city_->aiPerformBuildItem(missing.kind, missing.level > 0);
                // vault_ stays set, so the Vault is tried again on a later turn, after this
                // requirement.
                return;
            }
            vault_ = false;
            planOn = true;
        }
        if (!planOn) {
            // Once a Vault was started or found too dear, the turn ends here, unless the Vault is
            // at its top level and the plan can go on.
            if (city_->buildingLevel(KindVault) != 2)
                return;
            saving_ = vault_ = false;
        }
    }

    BuildingLevel next = nextItem();
    bool substituted = false;
    if (isNothing(next)) {
        if (city_->hasBuilding(KindStables, 0) && city_->hasBuilding(KindBlacksmith, 1) &&
            !city_->hasBuilding(KindBlacksmith, 2)) {
            next = {KindBlacksmith, 2};
            substituted = true;
        } else {
            // Plan (1,0) has 2 stages: stage 0 moves on to 1, and at stage 1 the plan is done.
            if (fields_.stage + 1 < BuildOrderTable::instance().stageCount(fields_.category, fields_.variant))
                advanceStage();
            else
                done_ = true;
            fields_.mode = ModeUndecided;
            // Starts the turn's decision over with the new state. The recursion ends because each
            // round either moves up a stage, of which a plan has at most three, or sets done_,
            // which closes building.
            think();
            return;
        }
    }
    // A level 0 item is a new building and needs a free slot. A city with a Vault or Fortification
    // raises its Town Hall to level 2 before anything is pulled down.
    if (!substituted && next.level == 0 && !city_->hasEmptySlot()) {
        if ((city_->hasBuilding(KindVault, 0) || city_->hasBuilding(KindFortification, 0)) &&
            !city_->hasBuilding(KindTownHall, 2))
            next = {KindTownHall, 2};
        else
            demolishForSlot();
    }
    if (next == BuildingLevel{KindTownHall, 2} && city_->hasBuilding(KindQuarry, 0) && !city_->hasBuilding(KindQuarry, 1))
        next = {KindQuarry, 1};
    // The check made in nextItem does not cover an item swapped in above, so requirements are
    // looked up again.
    const BuildingLevel missing = cities.firstMissingRequirement(*city_, next);
    if (!isNothing(missing))
        next = missing;

    if (instant) {
        if (next.level > 0) {
            Building* building = city_->findBuilding(next.kind);
            if (building && !building->isEmptySlot() && building->level() < next.level)
                city_->completeUpgrade(building->slotIndex());
            return;
        }
        // No free slot (nothing could be demolished): nothing is placed.
        if (city_->hasBuilding(next.kind, 0))
            return;
        const uint8_t slot = city_->randomEmptySlot();
        if (slot != City::kNoSlot)
            city_->setBuildingInSlot(next.kind, slot);
        return;
    }
    if (city_->canStartBuildItem(next)) {
        city_->aiPerformBuildItem(next.kind, next.level > 0);
        fields_.mode = ModeUndecided;
        return;
    }
    // Gold and population suffice, so something else blocks the start and saving would not help.
    // The mode stays, and a later turn tries again.
    if (canAfford(next)) {
        saving_ = false;
        return;
    }
    if (wantsVaultUpgrade()) {
        const BuildingLevel upgrade{KindVault, uint8_t(city_->buildingLevel(KindVault) + 1)};
        if (city_->canStartBuildItem(upgrade))
            city_->aiPerformBuildItem(upgrade.kind, true);
        return;
    }
    // updateMarkedCity picks its candidates among saving cities. Room in the garrison is still
    // used in the meantime.
    saving_ = true;
    if (canRecruit(true))
        recruit();
}

void CityBuildPlanner::demolishForSlot()
{
    if (!enabled())
        return;
    const std::vector<BuildingLevel>& list = currentList();
    // Codes are resolved first, so a wonder or military building the plan asks for by code is not
    // taken for one outside the plan.
    std::set<int> keep;
    for (const BuildingLevel& item : list)
        keep.insert(resolveItemCode(item.kind));
    const std::vector<BuildingLevel> built = city_->builtBuildings();
    for (const BuildingLevel& b : built)
        if (!keep.count(b.kind) && city_->isUnneeded(b.kind, b.level, true)) {
            city_->demolishBuilding(b.kind, true);
            return;
        }
    // Walks back from the end, so the latest planned item that stands goes first. The search stops
    // at the first match: when that is the Town Hall, no slot is freed.
    for (auto item = list.rbegin(); item != list.rend(); ++item)
        if (std::find(built.begin(), built.end(), *item) != built.end()) {
            if (item->kind != KindTownHall)
                city_->demolishBuilding(item->kind, true);
            return;
        }
}

void CityBuildPlanner::randomPlan()
{
    if (!enabled())
        return;
    const BuildOrderTable::Plan plan = BuildOrderTable::instance().randomPlan();
    setPlan(plan.a, plan.b, plan.c);
}

// The plan is not checked: one out of range gives an empty list, and nextItem then finds nothing
// to build.
void CityBuildPlanner::setPlan(uint8_t a, uint8_t b, uint8_t c)
{
    if (!enabled())
        return;
    fields_.category = a;
    fields_.variant = b;
    fields_.stage = c;
    refreshList();
}

void CityBuildPlanner::advanceStage()
{
    if (!enabled())
        return;
    ++fields_.stage;
    refreshList();
}

bool CityBuildPlanner::planHasKind(int code) const
{
    // Tests the code as written in the plan, so a military building is found by its code and not
    // by the kind it resolves to.
    return BuildOrderTable::instance().inList(code, fields_.category, fields_.variant, fields_.stage);
}

void CityBuildPlanner::startVaultSaving()
{
    // Just a request: decide tries the Vault ahead of the plan and clears the flag when it starts
    // one or gives up.
    if (enabled())
        vault_ = true;
}

void CityBuildPlanner::demolishAll()
{
    if (!enabled() || !city_)
        return;
    for (const BuildingLevel& b : city_->builtBuildings())
        if (b.kind != KindTownHall)
            city_->demolishBuilding(b.kind, false);
}

bool CityBuildPlanner::canRecruit(bool barracks) const
{
    if (city_->isGarrisonFull())
        return false;
    return barracks ? city_->hasBuilding(KindBarracks, 0) : city_->canRecruitBasicUnit();
}

bool CityBuildPlanner::canBuildNow(bool emptySlot) const
{
    if (!enabled() || done_)
        return false;
    return (emptySlot && city_->emptySlotCount() > 0) || city_->hasAvailableAction();
}

bool CityBuildPlanner::hasMilitaryBuilding() const
{
    return city_->hasBuilding(KindArmoury, 0) || city_->hasBuilding(KindStables, 0) ||
           city_->hasBuilding(KindPractiseRange, 0);
}

bool CityBuildPlanner::isSecure(const Army* nearThreat) const
{
    const TuningParams& tuning = TuningParams::current();
    if (nearThreat || yearsElapsed() < tuning.secureMinYears)
        return false;
    return AIManager::instance()->cityThreat(city_) < tuning.secureThreatLevel;
}

void CityBuildPlanner::resetDelay()
{
    const uint8_t wanted = TuningParams::current().AS_SUMMON_TURN_DELAY;
    if (wanted > kMaxSavedDelay)
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error,
                               "AS_SUMMON_TURN_DELAY %u is above %u, the most a save keeps; %u is used\n", unsigned(wanted),
                               unsigned(kMaxSavedDelay), unsigned(kMaxSavedDelay));
    // The clamp keeps the delay within what a save record can hold; think then counts it down.
    fields_.delay = std::min(wanted, kMaxSavedDelay);
}

size_t CityBuildPlanner::garrisonSize() const { return city_ ? city_->garrisonSize() : 0; }
