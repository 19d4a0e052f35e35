// Automatic resolution between two armies or two lists of battle units.
#include "game/battle/AutoResolve.h"

#include "game/battle/ArmyBattleUnits.h"
#include "game/battle/BattleUnit.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TuningParams.h"
#include "game/world/Army.h"
#include "game/world/UnitLite.h"
#include "game/world/WorldReport.h"

#include <cassert>
#include <memory>

void autoResolveBattle(Army* armyA, Army* armyB, const std::vector<BattleUnit*>* unitsA,
                       const std::vector<BattleUnit*>* unitsB, int favouredSide, int favouredChance, int battleTerrain,
                       unsigned campaignTerrain, bool notifyAI)
{
    const int terrain = autoResolveTerrain(battleTerrain, campaignTerrain);
    std::vector<BattleUnit*> units[2];
    std::vector<UnitLite*> dead[2];
    // With either army missing the lists are used, and without both lists nothing happens. The
    // lists copied below hold pointers, so the caller's own units take the losses.
    if (!(armyA && armyB)) {
        if (!unitsA || !unitsB)
            return;
        units[0] = *unitsA;
        units[1] = *unitsB;
        fightRounds(units, favouredSide, favouredChance, terrain, false, dead);
        return;
    }
    Army* armies[2] = {armyA, armyB};
    // Owns the battle units of both armies, while units holds bare pointers to them for the
    // rounds.
    std::vector<std::unique_ptr<BattleUnit>> owned;
    for (int side = 0; side < 2; ++side) {
        std::vector<std::unique_ptr<BattleUnit>> made = createBattleUnits(*armies[side]);
        // Reported before the rounds, while the battle units still have their starting men.
        reportFielded(*armies[side], made);
        // Position k stands for the army's unit k.
        assert(made.size() == armies[side]->units().size());
        for (auto& unit : made) {
            units[side].push_back(unit.get());
            owned.push_back(std::move(unit));
        }
    }
    fightRounds(units, favouredSide, favouredChance, terrain, true, dead);
    if (WorldReport::listening()) {
        // The armies' units keep the men they had; the dead leave.
        std::vector<WorldReport::Fallen> decided;
        // Survivors are listed with their campaign men, not with what the battle unit has left.
        // The fallen are then found by pointer and set to 0, so this has to come before they are
        // removed and deleted.
        for (int side = 0; side < 2; ++side)
            for (const auto& unit : armies[side]->units())
                decided.push_back({unit.get(), unit->men});
        for (int side = 0; side < 2; ++side)
            for (const UnitLite* unit : dead[side])
                for (auto& d : decided)
                    if (d.unit == unit)
                        d.men = 0;
        WorldReport::battleDecided(armyA, armyB, decided);
    }
    // The battle units go first because their sources point to campaign units that the loop below
    // deletes.
    owned.clear();
    // The last to fall leaves first.
    for (int side = 0; side < 2; ++side)
        for (auto it = dead[side].rbegin(); it != dead[side].rend(); ++it) {
            // The unit is asked and its loss reported before removeUnit, which is told to delete
            // it.
            if ((*it)->isCounted())
                WorldReport::unitsChanged(armies[side]->owner().value, -1, WorldReport::Units::BattleLoss);
            armies[side]->removeUnit(*it, {.deleteIt = true, .notify = notifyAI});
        }
    // Told after the fallen have left both armies. A fight between two lists returned earlier and
    // does not get here.
    WorldReport::battleFought();
}

void resolveComputerAttack(Army& attacker, Army& defender, unsigned campaignTerrain, AttackStanding standing)
{
    const TuningParams& tuning = TuningParams::current();
    const FavouredSide favoured =
        campaignFavouredSide(standing, GameModeSettings::instance()->difficultyLevel(),
                             tuning.BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_EASY,
                             tuning.BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_NORMAL,
                             tuning.BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_HARD);
    // The attacker goes in as army A and so is side 0, matching the numbering of FavouredSide. The
    // null lists are not needed with both armies given, and kTerrainOwnHex lets the campaign
    // terrain decide the battle terrain.
    autoResolveBattle(&attacker, &defender, nullptr, nullptr, favoured.side, favoured.chance, kTerrainOwnHex,
                      campaignTerrain, true);
}
