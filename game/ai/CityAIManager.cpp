// A computer player's city planners: their life with the cities it owns, and the queries over them.
#include "game/ai/CityAIManager.h"

#include "game/ai/AIPlayer.h"
#include "game/framework/TuningParams.h"
#include "game/world/Army.h"
#include "game/world/City.h"

#include <algorithm>

namespace {
constexpr int kBarracks = 8;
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
    for (City* city : owner_->cities())
        planners_.push_back(std::make_unique<CityBuildPlanner>(this, rules_, city));
}

CityBuildPlanner* CityAIManager::addPlanner(City* city, bool resetDelay)
{
    planners_.push_back(std::make_unique<CityBuildPlanner>(this, rules_, city));
    if (resetDelay)
        planners_.back()->resetDelay();
    return planners_.back().get();
}

void CityAIManager::removePlanner(const City* city)
{
    if (!city)
        return;
    std::erase_if(planners_, [city](const auto& planner) {
        return planner->city() && planner->city()->index() == city->index();
    });
}

CityBuildPlanner* CityAIManager::addRestoredPlanner(City* city, const CityBuildPlanner::SavedFields& fields)
{
    removePlanner(city);
    planners_.push_back(std::make_unique<CityBuildPlanner>(this, rules_, city, fields));
    return planners_.back().get();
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
        for (const auto& unit : army.units())
            if (unit && unit->type >= 0 && unit->type < int(kUnitTypes))
                ++unitCounts_[size_t(unit->type)];
    };
    for (const Army* army : owner_->armies())
        count(*army);
    for (const City* city : owner_->cities())
        count(city->garrison());
    maxUnitCount_ = *std::max_element(unitCounts_.begin(), unitCounts_.end());
}

void CityAIManager::updateBarracksFlag()
{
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

bool CityAIManager::hasOrPlansBarracks() const
{
    return barracks_ || std::any_of(planners_.begin(), planners_.end(),
                                    [](const auto& planner) { return planner->planHasKind(8); });
}
