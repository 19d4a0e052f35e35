// A campaign's calendar, its per-turn listeners, its parameters and its objectives (in file order).
#pragma once
#include "game/world/CampaignObjectives.h"
#include "game/world/CampaignParameters.h"

#include <cstdint>
#include <memory>
#include <vector>

class HexMap;
class TimedEntity;

class CampaignRules {
public:
    struct ObjectiveEntry {
        std::unique_ptr<CampaignObjective> objective;
        int status = 0;
    };

    CampaignRules();
    ~CampaignRules();
    CampaignRules(const CampaignRules&) = delete;
    CampaignRules& operator=(const CampaignRules&) = delete;

    // Counting up when start < end (else the years count down, B.C.); the current year is the start.
    void setYears(uint16_t start, uint16_t end);
    void setYearsElapsed(uint16_t years);
    uint16_t yearsElapsed() const;
    uint16_t yearsRemaining() const;
    // a before b in the calendar's direction.
    bool isEarlier(uint16_t a, uint16_t b) const;
    uint16_t startYear() const { return startYear_; }
    uint16_t endYear() const { return endYear_; }
    uint16_t currentYear() const { return currentYear_; }
    bool isCountingUp() const { return countingUp_; }

    void setParameters(std::vector<std::unique_ptr<CampaignParameter>> parameters);
    void clearParameters() { parameters_.clear(); }
    const std::vector<std::unique_ptr<CampaignParameter>>& parameters() const { return parameters_; }
    // Each objective with status 0.
    void setObjectives(std::vector<std::unique_ptr<CampaignObjective>> objectives);
    void clearObjectives() { objectives_.clear(); }
    const std::vector<ObjectiveEntry>& objectives() const { return objectives_; }
    size_t objectiveCount() const { return objectives_.size(); }
    // One conquer-all objective over the human players' tribes, co-operative as the game is set.
    void setDefaultObjectives();

    // Told in the order added when a player's turn ends.
    void addTurnListener(TimedEntity* listener);
    void notifyTurnEnded(int tribeKey);
    const std::vector<TimedEntity*>& turnListeners() const { return listeners_; }

    void createParametersProcessor(HexMap* map);
    // Every parameter accepts the processor, in list order (nothing without one).
    void applyParameters();
    // Every objective accepts a preprocessor.
    void preprocessObjectives();

private:
    bool countingUp_ = true;
    uint16_t startYear_ = 0;
    uint16_t endYear_ = 0;
    uint16_t currentYear_ = 0;
    std::unique_ptr<CampaignParametersProcessor> parametersProcessor_;
    std::vector<TimedEntity*> listeners_;
    std::vector<std::unique_ptr<CampaignParameter>> parameters_;
    std::vector<ObjectiveEntry> objectives_;
};
