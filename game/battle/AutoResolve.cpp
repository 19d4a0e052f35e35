// Automatic resolution.
#include "game/battle/AutoResolve.h"

#include "game/battle/BattleRandom.h"
#include "game/battle/BattleUnit.h"
#include "game/world/UnitLite.h"

#include <utility>

int autoResolveTerrain(int battleTerrain, unsigned campaignTerrain)
{
    if (battleTerrain != kTerrainOwnHex)
        return battleTerrain;
    // Indexed by campaign terrain: 3 gives 3, 5 and 6 give 0, and 7 or more never reaches the
    // table.
    static constexpr int kTerrains[7] = {0, 1, 2, 3, 4, 0, 0};
    return campaignTerrain <= 6 ? kTerrains[campaignTerrain] : kTerrainOwnHex;
}

FavouredSide campaignFavouredSide(AttackStanding standing, Difficulty difficulty, uint8_t chanceEasy,
                                  uint8_t chanceNormal, uint8_t chanceHard)
{
    // A claimed city settles the matter before strength or difficulty is looked at.
    if (standing.claimedCity)
        return {kClaimedCityFavouredSide, 100};
    const int side = standing.attackerStronger ? 0 : 1;
    switch (difficulty) {
    case Difficulty::Easy:
        return {side, chanceEasy};
    case Difficulty::Normal:
        return {side, chanceNormal};
    case Difficulty::Hard:
        return {side, chanceHard};
    default:
        return {side, 85};
    }
}

void fightRounds(std::vector<BattleUnit*> (&units)[2], int favouredSide, int favouredChance, int terrain, bool armyMode,
                 std::vector<UnitLite*> (&dead)[2])
{
    const uint8_t favoured = uint8_t(favouredSide);
    const uint8_t chance = uint8_t(favouredChance);
    const bool visual = !armyMode;

    // Holds positions in units, not pointers. units itself never changes, so a position stays good
    // while these lists shrink. Units that come in without men take no part.
    std::vector<int> living[2];
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < int(units[side].size()); ++k)
            if (units[side][size_t(k)]->men > 0)
                living[side].push_back(k);

    ShuffleRandom& shuffle = ShuffleRandom::shared();
    // Fills the gap with the last entry instead of shifting the rest: removing position 0 from {4,
    // 7, 9} leaves {9, 7}. The order is lost, but each side is shuffled again before it strikes.
    auto removeAt = [](std::vector<int>& list, int position) {
        list[size_t(position)] = list.back();
        list.pop_back();
    };
    while (!living[0].empty() && !living[1].empty()) {
        // Both lists are tested again for side 1, since side 0 may just have killed its last unit.
        for (int side = 0; side < 2 && !living[0].empty() && !living[1].empty(); ++side) {
            const int other = 1 - side;
            std::vector<int>& mine = living[side];
            std::vector<int>& theirs = living[other];
            // Each entry from the second on swaps with a random place up to its own. With k = 2 a
            // draw of 0x8005 is masked to 5, and 5 % 3 = 2 leaves the entry where it is. One
            // number is drawn per entry after the first, so a repeatable fight depends on the list
            // sizes too.
            for (size_t k = 1; k < mine.size(); ++k) {
                const size_t r = (shuffle.next() & 0x7FFFu) % (k + 1);
                if (r != k)
                    std::swap(mine[k], mine[r]);
            }
            const int override = side == favoured ? chance : 0;
            // i moves on only when the attacker lives; otherwise the unit moved into its place
            // would miss its blow.
            for (int i = 0; i < int(mine.size());) {
                // theirs cannot be empty here, or the remainder would divide by zero; the loop
                // conditions and the break at the end see to that.
                const int t = int(BattleRandom::draw() % uint32_t(theirs.size()));
                BattleUnit& attacker = *units[side][size_t(mine[size_t(i)])];
                BattleUnit& target = *units[other][size_t(theirs[size_t(t)])];
                // Ammunition is looked at before each blow, so a unit strikes hand to hand once it
                // has none.
                if (attacker.ammunition > 0)
                    target.takeRangedAttack(attacker, 2, terrain, terrain, override, {.quiet = true, .visual = visual});
                else
                    target.takeMeleeAttack(attacker, terrain, terrain, override, {.quiet = true, .visual = visual});
                // The attacker can fall in its own attack, and then the target earns the
                // experience.
                if (attacker.men <= 0) {
                    if (armyMode && attacker.source && target.source) {
                        target.source->addExperience(1);
                        dead[side].push_back(attacker.source);
                    }
                    // The last entry moves into position i and attacks next.
                    removeAt(mine, i);
                } else {
                    if (target.men <= 0) {
                        if (armyMode && attacker.source && target.source) {
                            attacker.source->addExperience(1);
                            dead[other].push_back(target.source);
                        }
                        // t was drawn from this same list and nothing has been removed since, so
                        // it still names the target.
                        removeAt(theirs, t);
                    }
                    ++i;
                }
                if (mine.empty() || theirs.empty())
                    break;
            }
        }
    }
}
