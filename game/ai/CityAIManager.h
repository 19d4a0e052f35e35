// A computer player's city build planners, one per city it owns, and the queries the turn phases ask of them.
#pragma once
#include "game/ai/AIServices.h"
#include "game/ai/CityBuildPlanner.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class AIPlayer;
class Army;
class CampaignRules;
class City;
class Player;

class CityAIManager {
public:
    static constexpr size_t kUnitTypes = 28;

    // What the scenario script does to one planner's city at a campaign's start.
    using PlannerSetUp = std::function<void(CityBuildPlanner&)>;
    // Whether the owner has an army (or garrison) that can take a human's weakest city now: its
    // AIPlayer gives its strike search over the human players.
    using StrikeCheck = std::function<bool()>;

    CityAIManager(AIPlayer* owner, const AIServices& services) : owner_(owner), services_(services) {}

    // Clears the marks and creates a planner for every city the owner holds.
    void init(CampaignRules* rules);
    void createPlanners();
    AIPlayer* owner() const { return owner_; }
    const std::vector<std::unique_ptr<CityBuildPlanner>>& planners() const { return planners_; }
    void deleteAllPlanners() { planners_.clear(); }
    // A planner for a city gained later; with the flag its garrison waits the summon delay.
    CityBuildPlanner* addPlanner(City* city, bool resetDelay = true);
    // Drops the planner whose city has the same index.
    void removePlanner(const City* city);
    // Appends a planner rebuilt from the owner's save record, in place of one the city had.
    CityBuildPlanner* addRestoredPlanner(City* city, const CityBuildPlanner::SavedFields& fields);

    // The city phase of the owner's turn: units counted, the marked city kept up to date, then
    // every planner thinks, in an order shuffled from the second random stream.
    void runAll();
    // A new campaign's set-up: units counted, then the set-up on every planner in list order.
    void prepare(const PlannerSetUp& setUp);
    // The saving city with the weakest garrison becomes the mark, unless a city can save for a
    // Vault instead; an unclaimed mark of a player with no Barracks and no strike stays.
    void updateMarkedCity();
    // The planner whose city fits a category-1 order best takes that order.
    void replanBestFit();
    // The owner's strike search; without one no strike is found.
    void setStrikeCheck(StrikeCheck check) { strikeCheck_ = std::move(check); }
    // The flag, or some planner's plan builds a Barracks.
    bool hasOrPlansBarracks() const;
    // The planner whose city can recruit the most unit types (the first on ties and when none
    // can); null without planners.
    CityBuildPlanner* plannerWithMostRecruits(bool basicUnits) const;

    CityBuildPlanner* findPlanner(const City* city) const;
    void resetDelay(const City* city);
    bool delayOver(const City* city) const;
    void resetDelayOfGarrison(const Army* army);
    // Units of each type among the owner's field armies and garrisons.
    void countUnits();
    int unitCount(size_t type) const { return type < kUnitTypes ? unitCounts_[type] : 0; }
    int maxUnitCount() const { return maxUnitCount_; }
    // Some planned city has a Barracks.
    void updateBarracksFlag();
    bool hasBarracks() const { return barracks_; }
    bool anyGarrisonFull() const;
    bool anyGarrisonBelowMinimum(bool paranoid) const;
    float categoryOneShare() const;

    // What the manager keeps between turns besides its planners: the marked city and player (by
    // city index and player id, 255 for none), the Barracks flag and the unit counts.
    struct WorkingState {
        uint8_t markedCity = 255;
        uint8_t markedPlayer = 255;
        bool barracks = false;
        std::array<int, kUnitTypes> unitCounts{};
        int maxUnitCount = 0;
        bool operator==(const WorkingState&) const = default;
    };
    WorkingState workingState() const;
    // False, changing nothing, when a marked city or player is not in the campaign.
    bool restoreWorkingState(const WorkingState& state);

    // The city the city AI has marked and the player paired with it; none until the city AI plans.
    City* markedCity() const { return markedCity_; }
    Player* markedPlayer() const { return markedPlayer_; }
    bool hasMarkedCity() const { return markedCity_ != nullptr; }
    void setMarkedCity(City* city) { markedCity_ = city; }
    void setMarkedPlayer(Player* player) { markedPlayer_ = player; }
    void clearMarkedPlayerIf(const Player* player)
    {
        if (markedPlayer_ == player)
            markedPlayer_ = nullptr;
    }

private:
    AIPlayer* owner_;
    AIServices services_;
    CampaignRules* rules_ = nullptr;
    City* markedCity_ = nullptr;
    Player* markedPlayer_ = nullptr;
    bool barracks_ = false;
    std::array<int, kUnitTypes> unitCounts_{};
    int maxUnitCount_ = 0;
    std::vector<std::unique_ptr<CityBuildPlanner>> planners_;
    StrikeCheck strikeCheck_;
};
