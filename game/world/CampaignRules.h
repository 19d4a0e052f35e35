// A campaign's calendar, its per-turn listeners, its parameters and its objectives (in file order).
#pragma once
#include "game/data/Tribes.h"
#include "game/world/CampaignObjectives.h"
#include "game/world/CampaignParameters.h"
#include "game/world/WorldServices.h"

#include <cstdint>
#include <memory>
#include <vector>

class CampaignObjectivesProcessor;
class HexMap;
class Player;
class TimedEntity;

// The campaign's verdict: won or lost, the nation it concerns, and whether the campaign's time ran
// out.
struct CampaignResult {
    bool victory = false;
    int tribeKey = GameData::kNoTribe;
    bool timeOver = false;
    bool operator==(const CampaignResult&) const = default;
};

// Where the campaign's verdict is shown: the campaign map screen's result cards.
class CampaignResultSink {
public:
    virtual ~CampaignResultSink() = default;
    virtual void showCampaignResult(const CampaignResult& result) = 0;
};

class CampaignRules {
public:
    // The verdict of closing a year.
    enum Verdict : int { GoOn = 0, AllMet = 1, Failed = 2, TimeOver = 3 };

    struct ObjectiveEntry {
        std::unique_ptr<CampaignObjective> objective;
        int status = 0;
    };

    // The rules of the campaign the registries hold.
    explicit CampaignRules(const WorldServices& services);
    // The same over the game's registries.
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
    // The calendar's last year (closing a year is endYear).
    uint16_t lastYear() const { return endYear_; }
    uint16_t currentYear() const { return currentYear_; }
    bool isCountingUp() const { return countingUp_; }

    void setParameters(std::vector<std::unique_ptr<CampaignParameter>> parameters);
    void clearParameters() { parameters_.clear(); }
    const std::vector<std::unique_ptr<CampaignParameter>>& parameters() const { return parameters_; }
    // Each objective with status 0.
    void setObjectives(std::vector<std::unique_ptr<CampaignObjective>> objectives);
    void clearObjectives() { objectives_.clear(); }
    // In the order they were read or added, each with its last result (0 until judged).
    const std::vector<ObjectiveEntry>& objectives() const { return objectives_; }
    size_t objectiveCount() const { return objectives_.size(); }
    // What the judging keeps from year to year besides the calendar, in objective order: each
    // objective's last result and the years in a row of a continuous one (0 for the others).
    struct ObjectiveProgress {
        int status = 0;
        uint8_t counter = 0;
        bool operator==(const ObjectiveProgress&) const = default;
    };
    std::vector<ObjectiveProgress> objectiveProgress() const;
    // False, changing nothing, unless there is one entry per objective.
    bool restoreObjectiveProgress(const std::vector<ObjectiveProgress>& progress);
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
    // The judge of the objectives for this player (made at the start of each human turn).
    void createObjectivesProcessor(const Player* player);
    const CampaignObjectivesProcessor* objectivesProcessor() const { return objectivesProcessor_.get(); }

    // Judges the objectives in order, each keeping its result as its status: a failed one ends
    // the judging (2); all met gives 1; otherwise 0, or 3 at the end year unless playing on.
    // Without a judge, 0.
    int evaluateObjectives();
    // The parameters applied, the objectives judged, the year moved on (and kept for saving);
    // the verdict.
    int endYear();
    // After a fight between tribes a and b: when one of them is gone, the campaign may end for it
    // (defeat) or for the other (victory), as the game is set; the screen shows it.
    void checkElimination(int tribeA, int tribeB, CampaignResultSink* screen) const;

private:
    WorldServices services_;
    bool countingUp_ = true;
    uint16_t startYear_ = 0;
    uint16_t endYear_ = 0;
    uint16_t currentYear_ = 0;
    std::unique_ptr<CampaignParametersProcessor> parametersProcessor_;
    std::unique_ptr<CampaignObjectivesProcessor> objectivesProcessor_;
    std::vector<TimedEntity*> listeners_;
    std::vector<std::unique_ptr<CampaignParameter>> parameters_;
    std::vector<ObjectiveEntry> objectives_;
};
