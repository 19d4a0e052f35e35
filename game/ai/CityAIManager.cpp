// A computer player's city planners: their life with the cities it owns, and the queries over them.
#include "game/ai/CityAIManager.h"

#include "game/ai/AIPlayer.h"
#include "game/ai/BuildOrderTable.h"
#include "game/ai/Evaluation.h"
#include "game/battle/BattleRandom.h"
#include "game/framework/TuningParams.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/PlayersManager.h"

#include <algorithm>

namespace {
// Keeps a build planner for each city of a computer player and runs them in the city phase. runAll
// counts the units, settles the marked city and then lets the planners think in shuffled order;
// the counts come first because planners rate a unit type's rarity by them. Planners call back
// into this manager for those counts and for the share of category 1 plans. The mark, the player
// paired with it, the Barracks flag and the counts outlive the turn and travel through
// workingState.
constexpr int kBarracks = 8;
constexpr int kVault = 7;
}  // namespace

void CityAIManager::init(CampaignRules* rules)
{
    rules_ = rules;
    markedCity_ = nullptr;
    markedPlayer_ = nullptr;
    barracks_ = false;
    createPlanners();
}

void CityAIManager::createPlanners()
{
    deleteAllPlanners();
    if (!owner_)
        return;
    // A planner chooses its plan in its constructor, before it enters planners_, so it sees the
    // choices of the earlier ones: with four cities and a first planner on category 1, the second
    // sees a share of 1/4.
    for (City* city : owner_->cities())
        planners_.push_back(std::make_unique<CityBuildPlanner>(services_, this, rules_, city));
}

// Does not look for a planner the city already has. The returned pointer survives growth of the
// vector, which moves just the owning pointers, and ends with the planner's removal.
CityBuildPlanner* CityAIManager::addPlanner(City* city, bool resetDelay)
{
    planners_.push_back(std::make_unique<CityBuildPlanner>(services_, this, rules_, city));
    if (resetDelay)
        planners_.back()->resetDelay();
    return planners_.back().get();
}

void CityAIManager::removePlanner(const City* city)
{
    if (!city)
        return;
    // The mark goes with its planner, and so does the player paired with it. Cities are matched by
    // index, not by address.
    if (markedCity_ && markedCity_->index() == city->index()) {
        markedCity_ = nullptr;
        markedPlayer_ = nullptr;
    }
    std::erase_if(planners_, [city](const auto& planner) {
        return planner->city() && planner->city()->index() == city->index();
    });
}

CityBuildPlanner* CityAIManager::addRestoredPlanner(City* city, const CityBuildPlanner::SavedFields& fields)
{
    // This also drops the mark when it lies on this city, so marks are to be restored after the
    // planners.
    removePlanner(city);
    planners_.push_back(std::make_unique<CityBuildPlanner>(services_, this, rules_, city, fields));
    return planners_.back().get();
}

CityAIManager::WorkingState CityAIManager::workingState() const
{
    WorkingState state;
    state.markedCity = markedCity_ ? markedCity_->index() : 255;
    state.markedPlayer = markedPlayer_ ? markedPlayer_->id() : 255;
    state.barracks = barracks_;
    state.unitCounts = unitCounts_;
    state.maxUnitCount = maxUnitCount_;
    return state;
}

bool CityAIManager::restoreWorkingState(const WorkingState& state)
{
    City* city = state.markedCity == 255 ? nullptr : services_.cities.cityAt(state.markedCity);
    Player* player = state.markedPlayer == 255 ? nullptr : services_.players.playerById(GameData::PlayerId(state.markedPlayer));
    // Both lookups are checked before the first assignment, which is what leaves the state
    // unchanged on failure.
    if ((state.markedCity != 255 && !city) || (state.markedPlayer != 255 && !player))
        return false;
    markedCity_ = city;
    markedPlayer_ = player;
    barracks_ = state.barracks;
    unitCounts_ = state.unitCounts;
    maxUnitCount_ = state.maxUnitCount;
    return true;
}

CityBuildPlanner* CityAIManager::findPlanner(const City* city) const
{
    for (const auto& planner : planners_)
        if (planner->city() == city)
            return planner.get();
    return nullptr;
}

void CityAIManager::resetDelay(const City* city)
{
    if (CityBuildPlanner* planner = findPlanner(city))
        planner->resetDelay();
}

bool CityAIManager::delayOver(const City* city) const
{
    const CityBuildPlanner* planner = findPlanner(city);
    return planner && planner->delayOver();
}

void CityAIManager::resetDelayOfGarrison(const Army* army)
{
    for (const auto& planner : planners_)
        if (planner->city() && &planner->city()->garrison() == army)
            planner->resetDelay();
}

void CityAIManager::countUnits()
{
    unitCounts_.fill(0);
    maxUnitCount_ = 0;
    if (!owner_)
        return;
    auto count = [this](const Army& army) {
        // Empty places and types outside the 28 counters are passed over, so the index below stays
        // inside the array.
        for (const auto& unit : army.units())
            if (unit && unit->type >= 0 && unit->type < int(kUnitTypes))
                ++unitCounts_[size_t(unit->type)];
    };
    for (const Army* army : owner_->armies())
        count(*army);
    for (const City* city : owner_->cities())
        count(city->garrison());
    // The count of the most common type, not a total: with 5 of one type and 2 of another it is 5,
    // and chooseUnit rates the second's rarity as (5 - 2) / 5 = 0.6.
    maxUnitCount_ = *std::max_element(unitCounts_.begin(), unitCounts_.end());
}

void CityAIManager::updateBarracksFlag()
{
    // The flag keeps this answer until it is set again; runAll does not refresh it.
    barracks_ = std::any_of(planners_.begin(), planners_.end(), [](const auto& planner) {
        return planner->city() && planner->city()->hasBuilding(kBarracks, 0);
    });
}

bool CityAIManager::anyGarrisonFull() const
{
    return std::any_of(planners_.begin(), planners_.end(),
                       [](const auto& planner) { return planner->city() && planner->city()->isGarrisonFull(); });
}

bool CityAIManager::anyGarrisonBelowMinimum(bool paranoid) const
{
    const TuningParams& tuning = TuningParams::current();
    const size_t minimum = paranoid ? tuning.AS_MINIMAL_GARRISON_SIZE_LEFT_PARANOIC_MODE : tuning.AS_MINIMAL_GARRISON_SIZE_LEFT;
    return std::any_of(planners_.begin(), planners_.end(),
                       [minimum](const auto& planner) { return planner->garrisonSize() < minimum; });
}

float CityAIManager::categoryOneShare() const
{
    const uint8_t cities = owner_ ? uint8_t(owner_->cities().size()) : 0;
    if (cities == 0)
        return 0.0f;
    const auto ones = std::count_if(planners_.begin(), planners_.end(),
                                    [](const auto& planner) { return planner->category() == 1; });
    return float(ones) / float(cities);
}

void CityAIManager::runAll()
{
    countUnits();
    updateMarkedCity();
    std::vector<CityBuildPlanner*> order;
    for (const auto& planner : planners_)
        order.push_back(planner.get());
    // The second stream shuffles, so the game's own draws stay as they are.
    for (size_t i = 1; i < order.size(); ++i)
        std::swap(order[i], order[ShuffleRandom::shared().next() % uint32_t(i + 1)]);
    // These are plain pointers to what planners_ owns, so no planner may be removed while this
    // loop runs.
    for (CityBuildPlanner* planner : order)
        planner->think();
}

void CityAIManager::prepare(const PlannerSetUp& setUp)
{
    countUnits();
    if (!setUp)
        return;
    for (const auto& planner : planners_)
        setUp(*planner);
}

void CityAIManager::updateMarkedCity()
{
    // The strike search stands last in the test, so it runs just when the rest holds. The mark
    // then stays and one city is put on a category 1 order.
    if (markedCity_ && !markedPlayer_ && !hasOrPlansBarracks() && !(strikeCheck_ && strikeCheck_())) {
        replanBestFit();
        return;
    }
    markedCity_ = nullptr;
    for (const auto& planner : planners_) {
        City* city = planner->city();
        if (!city || !planner->isSaving())
            continue;
        // A negative duel counts as the new city being weaker; a tie keeps the earlier planner's
        // city.
        if (!markedCity_ || garrisonDuel(city->garrison(), markedCity_->garrison()) < 0.0f)
            markedCity_ = city;
    }
    if (!markedCity_)
        return;
    // Reached just when a saving city was found. A Vault to raise, or one planned with a slot
    // free, is looked for in the whole list before the next loop settles for a city with three or
    // more free slots. Either way the mark is given up, and decide acts on the Vault.
    for (const auto& planner : planners_)
        if (planner->wantsVaultUpgrade() || (planner->planHasKind(kVault) && planner->city()->hasEmptySlot())) {
            planner->startVaultSaving();
            markedCity_ = nullptr;
            return;
        }
    for (const auto& planner : planners_)
        if (planner->city()->emptySlotCount() > 2) {
            planner->startVaultSaving();
            markedCity_ = nullptr;
            return;
        }
}

void CityAIManager::replanBestFit()
{
    if (planners_.empty())
        return;
    const BuildOrderTable& table = BuildOrderTable::instance();
    struct Entry {
        uint8_t misfit;
        size_t planner;
        uint8_t variant;
        // Compares in member order: misfit, then planner, then variant. Of {2,0,1}, {1,1,2} and
        // {1,1,0} the last is smallest, so planner 1 takes variant 0.
        auto operator<=>(const Entry&) const = default;
    };
    std::vector<Entry> entries;
    for (size_t p = 0; p < planners_.size(); ++p)
        for (uint8_t v = 0; v < table.variantCount(1); ++v)
            entries.push_back({planners_[p]->misfitCount(table.list(1, v, 0)), p, v});
    const Entry best = *std::min_element(entries.begin(), entries.end());
    planners_[best.planner]->setPlan(1, best.variant, 0);
}

bool CityAIManager::hasOrPlansBarracks() const
{
    return barracks_ ||
           std::any_of(planners_.begin(), planners_.end(), [](const auto& planner) { return planner->planHasKind(kBarracks); });
}

CityBuildPlanner* CityAIManager::plannerWithMostRecruits(bool basicUnits) const
{
    CityBuildPlanner* best = nullptr;
    size_t most = 0;
    for (const auto& planner : planners_) {
        const size_t count = planner->city() ? planner->city()->recruitableUnits({.checkGold = false, .addBasic = basicUnits}).size() : 0;
        // The first planner is taken even with a count of 0; later ones need a strictly higher
        // count, so 0, 3, 3 chooses the second.
        if (!best || count > most) {
            best = planner.get();
            most = count;
        }
    }
    return best;
}
