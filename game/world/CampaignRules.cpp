// The campaign's calendar, listeners, parameters and objectives.
#include "game/world/CampaignRules.h"

#include "game/data/Tribes.h"
#include "game/framework/GameModeSettings.h"
#include "game/world/CampaignObjectivesProcessor.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "game/world/TimedEntity.h"

// Keeps the campaign's clock and decides when the campaign is over. The calendar can run up or
// down, and the other year methods follow the direction setYears picks. endYear drives a year's
// close: parameters act through their processor, objectives are judged through theirs, then the
// year moves on. Both processors must be created beforehand, or their step does nothing. Objective
// statuses live beside the objectives, so they can be saved and restored. checkElimination stands
// apart from the yearly judging and reports to a screen after a fight.
CampaignRules::CampaignRules(const WorldServices& services) : services_(services) {}
CampaignRules::CampaignRules() : CampaignRules(WorldServices::fromSingletons()) {}
// Defined here because the header only forward-declares CampaignObjectivesProcessor, and
// destroying its unique_ptr needs the full type.
CampaignRules::~CampaignRules() = default;

void CampaignRules::setYears(uint16_t start, uint16_t end)
{
    // Equal years count as counting down. setYears(300, 200) counts down, so 40 years elapsed give
    // 260 and leave 60 remaining.
    countingUp_ = start < end;
    startYear_ = start;
    endYear_ = end;
    currentYear_ = start;
}

void CampaignRules::setYearsElapsed(uint16_t years)
{
    currentYear_ = countingUp_ ? uint16_t(startYear_ + years) : uint16_t(startYear_ - years);
}

uint16_t CampaignRules::yearsElapsed() const
{
    return countingUp_ ? uint16_t(currentYear_ - startYear_) : uint16_t(startYear_ - currentYear_);
}

uint16_t CampaignRules::yearsRemaining() const
{
    return countingUp_ ? uint16_t(endYear_ - currentYear_) : uint16_t(currentYear_ - endYear_);
}

bool CampaignRules::isEarlier(uint16_t a, uint16_t b) const { return countingUp_ ? a < b : b < a; }

void CampaignRules::setParameters(std::vector<std::unique_ptr<CampaignParameter>> parameters)
{
    // No entry may be null, since applyParameters calls each one without a check.
    parameters_ = std::move(parameters);
}

void CampaignRules::setObjectives(std::vector<std::unique_ptr<CampaignObjective>> objectives)
{
    // Null entries are dropped, so the judging and preprocessing can use each objective unchecked.
    // Statuses restart at 0, which is why saved progress has to be restored after this call.
    objectives_.clear();
    for (auto& objective : objectives)
        if (objective)
            objectives_.push_back({std::move(objective), 0});
}

void CampaignRules::setDefaultObjectives()
{
    std::set<int> keys;
    for (const Player* human : services_.players.humanPlayers())
        keys.insert(human->tribeKey());
    std::vector<std::unique_ptr<CampaignObjective>> list;
    list.push_back(std::make_unique<ConquerAllCitiesAndArmiesObjective>(std::move(keys),
                                                                        GameModeSettings::instance()->isCooperative()));
    setObjectives(std::move(list));
}

void CampaignRules::addTurnListener(TimedEntity* listener)
{
    if (listener)
        listeners_.push_back(listener);
}

void CampaignRules::notifyTurnEnded(int tribeKey)
{
    // The walk is over the live list, so a listener must not add another one from processTurn.
    // Listeners are not owned and must outlive their use here; one added twice is told twice.
    for (TimedEntity* listener : listeners_)
        listener->processTurn(tribeKey);
}

void CampaignRules::createParametersProcessor(HexMap* map)
{
    parametersProcessor_ = std::make_unique<CampaignParametersProcessor>(map);
}

void CampaignRules::applyParameters()
{
    if (!parametersProcessor_)
        return;
    for (const auto& parameter : parameters_)
        parameter->accept(*parametersProcessor_);
}

void CampaignRules::createObjectivesProcessor(const Player* player)
{
    objectivesProcessor_ = std::make_unique<CampaignObjectivesProcessor>(services_, *this, player);
}

std::vector<CampaignRules::ObjectiveProgress> CampaignRules::objectiveProgress() const
{
    std::vector<ObjectiveProgress> progress;
    for (const ObjectiveEntry& entry : objectives_) {
        const CampaignObjective* objective = entry.objective.get();
        // The cast relies on isContinuous being true only for ContinuouslyControlCitiesObjective;
        // a second continuous type would need its own case here and in restoreObjectiveProgress.
        const uint8_t counter = objective && objective->isContinuous()
                                    ? static_cast<const ContinuouslyControlCitiesObjective*>(objective)->counter
                                    : 0;
        progress.push_back({entry.status, counter});
    }
    return progress;
}

bool CampaignRules::restoreObjectiveProgress(const std::vector<ObjectiveProgress>& progress)
{
    if (progress.size() != objectives_.size())
        return false;
    for (size_t i = 0; i < progress.size(); ++i) {
        objectives_[i].status = progress[i].status;
        if (CampaignObjective* objective = objectives_[i].objective.get(); objective && objective->isContinuous())
            static_cast<ContinuouslyControlCitiesObjective*>(objective)->counter = progress[i].counter;
    }
    return true;
}

int CampaignRules::evaluateObjectives()
{
    if (!objectivesProcessor_)
        return GoOn;
    // With no human the objectives concern nobody: the campaign only runs out of years.
    if (services_.players.humanPlayers().empty())
        return currentYear_ != endYear_ || GameModeSettings::instance()->isPlayOn() ? GoOn : TimeOver;
    size_t met = 0;
    for (ObjectiveEntry& entry : objectives_) {
        entry.objective->accept(*objectivesProcessor_);
        entry.status = objectivesProcessor_->result();
        // Stopping here leaves the later objectives with the status of an earlier judging.
        if (entry.status == CampaignObjectivesProcessor::Failed)
            return Failed;
        if (entry.status == CampaignObjectivesProcessor::Met)
            ++met;
    }
    // This comes before the year test, so meeting everything in the last year still wins. An empty
    // list gives 0 == 0 and also counts as all met.
    if (met == objectives_.size())
        return AllMet;
    if (currentYear_ != endYear_)
        return GoOn;
    return GameModeSettings::instance()->isPlayOn() ? GoOn : TimeOver;
}

int CampaignRules::endYear()
{
    applyParameters();
    // Judged before the year moves, so the verdict concerns the year being closed. In a campaign
    // from 300 down to 200, TimeOver can come when 200 is closed, not 201.
    const int verdict = evaluateObjectives();
    currentYear_ = countingUp_ ? uint16_t(currentYear_ + 1) : uint16_t(currentYear_ - 1);
    // The settings get the count of years elapsed, not the calendar year; setYearsElapsed turns
    // such a count back into a year.
    GameModeSettings::instance()->setYear(yearsElapsed());
    return verdict;
}

void CampaignRules::checkElimination(int tribeA, int tribeB, CampaignResultSink* screen) const
{
    const PlayersManager& players = services_.players;
    if (players.isAliveByKey(tribeA)) {
        if (players.isAliveByKey(tribeB))
            return;
        // Only tribe b is gone, so the two are swapped: from here tribeA is the fallen one and
        // tribeB the other.
        std::swap(tribeA, tribeB);
    }
    if (tribeA == GameData::kNoTribe || players.isAliveByKey(tribeA))
        return;
    const bool aHuman = players.isHumanKey(GameData::TribeKey(tribeA));
    const bool computersAlive = players.livingAICount() > 0;
    auto show = [&](bool victory, int key) {
        if (screen)
            screen->showCampaignResult({.victory = victory, .tribeKey = key});
    };
    const GameModeSettings* settings = GameModeSettings::instance();
    // In a competitive hot seat game, the fall of a computer tribe decides nothing until no
    // computer is left and a single human remains.
    if (settings->isHotSeat() && !settings->isCooperative()) {
        if (aHuman)
            show(!computersAlive, computersAlive ? tribeA : tribeB);
        else if (!computersAlive && players.livingHumanCount() == 1)
            show(true, tribeB);
        return;
    }
    if (aHuman)
        show(false, tribeA);
    else if (!computersAlive)
        show(true, tribeB);
}

void CampaignRules::preprocessObjectives()
{
    CampaignObjectivesPreprocessor preprocessor;
    for (ObjectiveEntry& entry : objectives_)
        entry.objective->accept(preprocessor);
}
