// Duel scores of battle units and of unit types.
#include "game/battle/DuelScore.h"

#include "game/battle/BattleUnit.h"
#include "game/world/ArmiesManager.h"

namespace {

// Adds up what each side hits for on terrain 0, in melee and, while it has ammunition, by
// shooting, then halves the difference. Battle units and unit types share the same score.
int hitsOnOpenGround(const UnitTypeStats& a, const UnitTypeStats& b)
{
    int hits = meleeHitValue(a.unitClass, a.meleeAttack, a.secondAttack, b.unitClass, b.defence, 0, 0);
    if (a.ammunition > 0)
        hits += rangedHitValue(a.unitClass, a.rangedAttack, b.unitClass, b.defence, 0, 0);
    return hits;
}

int hitsOnOpenGround(const BattleUnit& a, const BattleUnit& b)
{
    int hits = meleeHitValueOf(a, b, 0, 0);
    if (a.ammunition > 0)
        hits += rangedHitValueOf(a, b, 0, 0);
    return hits;
}

// Hits of 7 against 4 give 3.5 - 2.0 = 1.5, and swapping the sides gives -1.5.
float score(int hitsA, int hitsB)
{
    return 0.5f * float(hitsA) - 0.5f * float(hitsB);
}

}  // namespace

float duelScore(const BattleUnit& a, const BattleUnit& b)
{
    return score(hitsOnOpenGround(a, b), hitsOnOpenGround(b, a));
}

float unitTypeDuelScore(const UnitTypeStats& a, const UnitTypeStats& b)
{
    return score(hitsOnOpenGround(a, b), hitsOnOpenGround(b, a));
}

float unitTypeDuelScore(int typeA, int tierA, int typeB, int tierB)
{
    // The armies manager has to exist by now, since the pointer is used directly.
    const ArmiesManager* armies = ArmiesManager::instance();
    return unitTypeDuelScore(armies->unitTypeStats(typeA, tierA), armies->unitTypeStats(typeB, tierB));
}
