// A computer player's city build planners, one per city it owns.
#pragma once
#include "game/ai/CityBuildPlanner.h"

#include <memory>
#include <vector>

class AIPlayer;
class City;
class Player;

class CityAIManager {
public:
    explicit CityAIManager(AIPlayer* owner) : owner_(owner) {}

    AIPlayer* owner() const { return owner_; }
    const std::vector<std::unique_ptr<CityBuildPlanner>>& planners() const { return planners_; }
    void deleteAllPlanners() { planners_.clear(); }
    // Appends a planner rebuilt from the owner's save record.
    CityBuildPlanner* addRestoredPlanner(City* city, const CityBuildPlanner::SavedFields& fields)
    {
        planners_.push_back(std::make_unique<CityBuildPlanner>(this, city, fields));
        return planners_.back().get();
    }

    // The city the city AI has marked and the player paired with it; none until the city AI plans.
    City* markedCity() const { return markedCity_; }
    Player* markedPlayer() const { return markedPlayer_; }

private:
    AIPlayer* owner_;
    City* markedCity_ = nullptr;
    Player* markedPlayer_ = nullptr;
    std::vector<std::unique_ptr<CityBuildPlanner>> planners_;
};
