// The exerciser's account of every unit's men: a change between frames must be one a rule reported, by the amount the exerciser works out itself from the rules (a refill to a full unit, a bankrupt turn's man a unit, a battle's outcome, a garrison's start in a battle).
#pragma once
#include "game/world/WorldReport.h"

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Army;

// Knows each unit's men at the last frame's end. A rule's report of what it did to an army's
// men is priced from those and the rules (never through the rule's own function): the report's
// sum must be the exerciser's, and at the frame's end each unit must hold the men the reports
// explain. A unit never holds more men than a full unit, a recruit joins full, and a garrison's
// units start a battle with their men plus their city's Fortification bonus.
class MenBook {
public:
    // A full unit's men, as the rules give every unit type.
    static constexpr int kFullUnit = 10;

    void onUnitMade(const UnitLite& unit);
    void onUnitDeleted(const UnitLite& unit);
    // A recruit finished: the unit made last is the recruit.
    void onRecruited();
    // bankrupt: the exerciser's own reading of the treasury found the army's owner bankrupt this turn.
    void onMenChanged(const WorldReport::MenFacts& facts, bool bankrupt);
    void onBattleDecided(const std::vector<WorldReport::Fallen>& units);
    void onBattleFielded(const Army* army, const std::vector<WorldReport::Fallen>& units);
    // The exerciser's treasury found the tribe bankrupt: each of its armies with a unit of more
    // than one man must lose men this frame.
    void expectBankruptcy(int tribeKey);
    // A campaign frame's end, over every unit alive: the first fault found (empty when none).
    std::string endFrame(const std::unordered_set<const UnitLite*>& units);
    // The world was read anew: its men are taken as they stand.
    void forget();
    // Reports priced, by kind, for the coverage.
    const std::map<std::string, int>& checked() const { return checked_; }

private:
    // The men the rules explain for the unit so far (its last frame's, or what a report left it).
    int explained(const UnitLite& unit) const;
    void fault(const std::string& text);

    std::unordered_map<const UnitLite*, int> seen_;
    std::unordered_map<const UnitLite*, int> explained_;
    const UnitLite* lastMade_ = nullptr;
    // The men each unit took into this frame's battle.
    std::unordered_map<const UnitLite*, int> fielded_;
    // Armies a bankruptcy owes a loss of men this frame, and what they are.
    std::map<const Army*, std::string> owed_;
    std::map<std::string, int> checked_;
    std::string fault_;
};
