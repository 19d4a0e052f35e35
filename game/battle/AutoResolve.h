// Automatic resolution of a battle without the board: the two sides exchange blows in rounds until
// one has no living unit; and the campaign's choice of the favoured side between computer nations.
#pragma once
#include "game/framework/Difficulty.h"

#include <cstdint>
#include <vector>

class Army;
class BattleUnit;
struct UnitLite;

// The battle terrain of a campaign terrain: 0 to 4 themselves, 5 and 6 plain (0), others none
// (kTerrainOwnHex, no modifiers). A battle terrain other than kTerrainOwnHex is kept.
int autoResolveTerrain(int battleTerrain, unsigned campaignTerrain);

// Army mode when both armies are given: battle units are made from them, the fight is quiet and
// unseen, survivors keep their men, the dead leave their armies (notifyAI passed on) and each kill
// gives the killer's campaign unit 1 experience. List mode otherwise: the given units fight, show
// their losses, and the caller writes the result back. Exchanges started by favouredSide use
// favouredChance (0: their own chance). The attack order of each round is shuffled from
// ShuffleRandom::shared(); targets and dice draw from the battle's stream.
void autoResolveBattle(Army* armyA, Army* armyB, const std::vector<BattleUnit*>* unitsA,
                       const std::vector<BattleUnit*>* unitsB, int favouredSide, int favouredChance, int battleTerrain,
                       unsigned campaignTerrain, bool notifyAI);

// The rounds both modes play: side 0 then side 1, each side's living units in shuffled order, each
// striking a target drawn from the other side's living units, until one side has none. In army
// mode every death appends the dead unit's campaign unit to dead[side] and the killer's gains 1
// experience.
void fightRounds(std::vector<BattleUnit*> (&units)[2], int favouredSide, int favouredChance, int terrain, bool armyMode,
                 std::vector<UnitLite*> (&dead)[2]);

// The side (0 the attacker, 1 the defender) and chance a fight between two computer nations is
// resolved with.
struct FavouredSide {
    int side;
    int chance;
    bool operator==(const FavouredSide&) const = default;
};
// When the attacker is the marked player of the defender's marked city, the side it favours.
constexpr int kClaimedCityFavouredSide = 1;
// How a computer's attack on another computer stands: on the city the defender's AI marked as
// claimed by the attacker, and whether the attacker's nation is the stronger.
struct AttackStanding {
    bool claimedCity = false;
    bool attackerStronger = false;
};
// The campaign's rule: the claimed city favours kClaimedCityFavouredSide at 100; otherwise the
// stronger nation's side at the difficulty's tuning chance (easy, normal, hard; 85 for another).
FavouredSide campaignFavouredSide(AttackStanding standing, Difficulty difficulty, uint8_t chanceEasy,
                                  uint8_t chanceNormal, uint8_t chanceHard);

// The campaign's attack between two computer nations: the favoured side from the rule above with
// the tuning chances and the game's difficulty, then the two armies fight it out (army mode, the
// battle terrain from the campaign hex's, the strategic AI told of every loss). How the attack
// stands is the attack mode's to say.
void resolveComputerAttack(Army& attacker, Army& defender, unsigned campaignTerrain, AttackStanding standing);
