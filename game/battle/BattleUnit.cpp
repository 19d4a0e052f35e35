// The combat rules and the battle unit.
#include "game/battle/BattleUnit.h"

#include "game/battle/BattleBoard.h"
#include "game/battle/BattleRandom.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/SoundsManager.h"
#include "game/world/UnitLite.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

using M = TerrainModifiers;
// The neutral answer, cost 1 and no bonuses, for terrains 5 to 7 and for whatever lies outside the
// table.
constexpr M kPlain{1, 0, 0, 0, 0, 0};

// Terrains 0 to 11, columns class 0, class 1, classes 2 and 3, class 4.
constexpr M kModifiers[12][4] = {
    {{1, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 1, 0}, {1, 0, 0, 0, 0, 0}},
    {{2, -1, -1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, {2, -1, -1, 0, 0, 0}},
    {{1, 1, 1, 0, -1, 0}, {1, 0, 0, 0, 0, 0}, {2, -1, -1, 0, -1, 0}, {1, 1, 1, 1, -1, 0}},
    {{1, 1, 1, 0, 1, 0}, {2, -1, -1, 0, 0, 0}, {2, -1, -1, 0, 1, 0}, {1, 1, 1, 0, 1, 0}},
    {{1, -1, -1, 0, 0, 0}, {1, -1, -1, 0, 0, 0}, {1, -1, -1, 0, 0, 0}, {1, -1, -1, 0, 0, 0}},
    {kPlain, kPlain, kPlain, kPlain},
    {kPlain, kPlain, kPlain, kPlain},
    {kPlain, kPlain, kPlain, kPlain},
    {{2, -1, -1, -1, 0, 0}, {2, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 0, 0}, {2, -1, -1, -1, 0, 0}},
    {{1, 0, 0, 1, -1, -1}, {1, 0, 0, -1, 0, 0}, {2, 0, 0, -1, -1, -1}, {1, 0, 0, 1, -1, -1}},
    {{1, 0, 0, 1, 1, 1}, {2, -1, -1, -1, 0, 0}, {2, -1, -1, -1, 1, 1}, {1, 0, 0, 1, 1, 1}},
    {{2, 0, 0, -1, 0, 0}, {2, 0, 0, -1, 0, 0}, {2, 0, 0, -1, 0, 0}, {2, 0, 0, -1, 0, 0}},
};

// Chooses which of an attacker's two attack values counts. Classes outside 0, 1 and 4, the blank
// class 100 included, are struck with the mounted value.
bool isFootClass(int unitClass)
{
    return unitClass == 0 || unitClass == 1 || unitClass == 4;
}

// The lower bound gives even a hopeless attack one die.
uint8_t clampHitValue(int value)
{
    return uint8_t(std::clamp(value, 1, 15));
}

}  // namespace

Difficulty currentDifficulty()
{
    const GameModeSettings* settings = GameModeSettings::existing();
    return settings ? settings->difficultyLevel() : Difficulty::Easy;
}

TerrainModifiers terrainModifiers(int unitClass, int terrain)
{
    // The special codes 666 and 667 and the blank class 100 end here as well, so callers may pass
    // them without a check.
    if (terrain < 0 || terrain > 11 || unitClass < 0 || unitClass > 4)
        return kPlain;
    static constexpr int kColumn[5] = {0, 1, 2, 2, 3};
    return kModifiers[terrain][kColumn[unitClass]];
}

int difficultyBonus(Difficulty difficulty)
{
    switch (difficulty) {
    case Difficulty::Easy: return 0;
    case Difficulty::Normal: return 7;
    case Difficulty::Hard: return 14;
    }
    return 0;
}

uint8_t meleeHitValue(int attackerClass, int attackVsFoot, int attackVsMounted, int defenderClass, int defence,
                      int attackerTerrain, int defenderTerrain)
{
    const TerrainModifiers attacker = terrainModifiers(attackerClass, attackerTerrain);
    // The defender's class picks the attack value, while the bonus comes from the attacker's own
    // terrain. Class 0 with 4 against foot on terrain 2 has 4 + 1 = 5; against class 1 with
    // defence 3 on terrain 0 that makes 5 - 1 - 3 + 3 = 4 dice.
    const int base = isFootClass(defenderClass) ? attackVsFoot + attacker.attackVsFoot
                                                : attackVsMounted + attacker.attackVsMounted;
    return clampHitValue(base - terrainModifiers(defenderClass, defenderTerrain).defence - defence + 3);
}

uint8_t rangedHitValue(int attackerClass, int rangedAttack, int defenderClass, int defence, int attackerTerrain,
                       int defenderTerrain)
{
    // Unlike melee, one attack value serves against all classes. Class 4 with ranged attack 2 on
    // terrain 10 against class 2 with defence 8 on terrain 9 gives 2 + 1 + 1 - 8 + 3 = -1, raised
    // to 1.
    return clampHitValue(rangedAttack + terrainModifiers(attackerClass, attackerTerrain).rangedAttack -
                         terrainModifiers(defenderClass, defenderTerrain).defence - defence + 3);
}

// Takes n draws whatever the outcome, so a change in the number of dice shifts the results of
// later rolls. A chance of 100 or more hits with each die, 0 or less with none.
uint8_t rollHits(int n, int chance)
{
    int hits = 0;
    for (int i = 0; i < n; ++i)
        if (int(BattleRandom::draw() % 100u) < chance)
            ++hits;
    return uint8_t(hits);
}

uint8_t meleeHitValueOf(const BattleUnit& attacker, const BattleUnit& defender, int attackerTerrain,
                        int defenderTerrain)
{
    return meleeHitValue(attacker.unitClass, attacker.attackVsFoot, attacker.attackVsMounted, defender.unitClass,
                         defender.defence, attackerTerrain, defenderTerrain);
}

uint8_t rangedHitValueOf(const BattleUnit& attacker, const BattleUnit& defender, int attackerTerrain,
                         int defenderTerrain)
{
    return rangedHitValue(attacker.unitClass, attacker.rangedAttack, defender.unitClass, defender.defence,
                          attackerTerrain, defenderTerrain);
}

uint8_t meleeHitValueOnBoard(const BattleUnit& attacker, const BattleUnit& defender)
{
    // A unit without a hex reports kTerrainOwnHex, which carries no modifiers.
    return meleeHitValueOf(attacker, defender, attacker.terrain(), defender.terrain());
}

int expectedHits(const BattleUnit& attacker, const BattleUnit& defender)
{
    // Integer division rounds down: 5 dice at 67 percent give 335 / 100 = 3, and a single die at
    // 60 gives 0. The result is not limited to the defender's men.
    return BattleUnit::hitChance(attacker, defender, 0) * meleeHitValueOnBoard(attacker, defender) / 100;
}

void deleteBattleUnits(std::vector<BattleUnit*>& units)
{
    for (BattleUnit* unit : units) {
        // The layers were handed plain pointers to the pictures, so these come off before the unit
        // that owns them is deleted. The list must hold each unit once and no null.
        unit->releaseSprites();
        delete unit;
    }
    units.clear();
}

// Starts from a blank unit, so board, hex, side index, kills and marks fall back to their defaults
// and have to be set after this call.
void BattleUnit::init(uint8_t side_, int unitType_, int unitClass_, uint8_t movement_, uint8_t attackVsFoot_,
                      uint8_t attackVsMounted_, uint8_t defence_, uint8_t rangedAttack_, uint8_t range_,
                      uint8_t ammunition_, uint8_t ignoresTerrain_, int8_t men_, UnitLite* source_)
{
    *this = BattleUnit{};
    side = side_;
    unitType = unitType_;
    unitClass = unitClass_;
    movement = movement_;
    attackVsFoot = attackVsFoot_;
    attackVsMounted = attackVsMounted_;
    defence = defence_;
    rangedAttack = rangedAttack_;
    range = range_;
    ammunition = ammunition_;
    ignoresTerrain = ignoresTerrain_;
    men = men_;
    source = source_;
}

void BattleUnit::reset()
{
    *this = BattleUnit{};
    // Being outside 0 to 4, this class gets plain modifiers on every terrain.
    unitClass = kBlankUnitClass;
}

// Kills, moved, source, marks and pictures keep this unit's own values. The board link does come
// along, so an exchange between copies has to be quiet and not visual, or it would show on the
// real board.
void BattleUnit::copyFrom(const BattleUnit& other)
{
    if (&other == this)
        return;
    spent = other.spent;
    men = other.men;
    ammunition = other.ammunition;
    side = other.side;
    unitType = other.unitType;
    unitClass = other.unitClass;
    movement = other.movement;
    attackVsFoot = other.attackVsFoot;
    attackVsMounted = other.attackVsMounted;
    defence = other.defence;
    rangedAttack = other.rangedAttack;
    range = other.range;
    ignoresTerrain = other.ignoresTerrain;
    hex = other.hex;
    sideBit = other.sideBit;
    sideIndex = other.sideIndex;
    board = other.board;
}

void BattleUnit::useAmmunition()
{
    // Without the test an empty count would wrap from 0 to 255.
    if (ammunition > 0)
        --ammunition;
}

uint8_t BattleUnit::moveCost(int terrain_) const
{
    // Tested before ignoresTerrain, so units that ignore terrain are kept out of these two as
    // well. A bridge is neither and costs 1.
    if (terrain_ == kTerrainImpassable || terrain_ == kTerrainRiver)
        return 255;
    if (ignoresTerrain)
        return 1;
    return uint8_t(terrainModifiers(unitClass, terrain_).moveCost);
}

int BattleUnit::terrain() const
{
    return hex ? hex->battleTerrain() : kTerrainOwnHex;
}

int BattleUnit::rangeAt(int terrain_) const
{
    // Looks at the hex the unit really stands on, even when the terrain asked about is another
    // one.
    if (board && hex && board->unitEnemyAdjacent(*this))
        return 0;
    const int t = terrain_ == kTerrainOwnHex ? terrain() : terrain_;
    // Class 0 with range 3 on terrain 9 reaches 3 - 1 = 2; with range 0 the -1 is raised to 0.
    return std::max(0, range + terrainModifiers(unitClass, t).range);
}

int BattleUnit::shootingRange() const
{
    // Limits only shots the unit starts itself. A reply in takeRangedAttack goes through rangeAt,
    // so a spent or moved unit can still fire back.
    if (ammunition == 0 || spent || moved)
        return 0;
    return rangeAt(kTerrainOwnHex);
}

int BattleUnit::hitChance(const BattleUnit& starter, const BattleUnit& struck, int chanceOverride)
{
    int chance = kBaseHitChance;
    // The bonus goes by who starts the exchange: on normal difficulty the computer's side starts
    // with 60 + 7 = 67. A struck unit without a board leaves the base chance.
    if (struck.board && starter.side == struck.board->turn().computerSide())
        chance = kBaseHitChance + difficultyBonus(currentDifficulty());
    // A nonzero override replaces the whole chance, difficulty bonus included; 0 means no
    // override.
    if (chanceOverride != 0)
        chance = chanceOverride;
    return chance;
}

void BattleUnit::takeMeleeAttack(BattleUnit& attacker, int defenderTerrain, int attackerTerrain, int chanceOverride,
                                 ExchangeShown shown)
{
    const bool quiet = shown.quiet;
    assert(men > 0 && attacker.men > 0);
    // Every melee clashes, quiet ones (automatic resolution) included.
    if (SoundsManager* sounds = SoundsManager::existing())
        sounds->playEffect(SoundEffect::Swords);
    // Rolled once for the exchange: the reply below uses the same chance, so a bonus for the
    // starter serves the defender too.
    const int chance = hitChance(attacker, *this, chanceOverride);
    int hits = std::min<int>(rollHits(meleeHitValueOf(attacker, *this, attackerTerrain, defenderTerrain), chance), men);
    // Losses fall before the reply, so a defender wiped out here does not strike back. A
    // survivor's dice do not depend on how many men are left.
    applyLosses(hits, shown);
    if (men <= 0) {
        // Kills count in quiet exchanges too, since writeBack turns them into experience.
        ++attacker.kills;
        if (!quiet && board)
            board->turn().askForBattleEnd();
        return;
    }
    // The roles swap along with their terrains, each side keeping the modifiers of its own ground.
    hits = std::min<int>(rollHits(meleeHitValueOf(*this, attacker, defenderTerrain, attackerTerrain), chance),
                         attacker.men);
    attacker.applyLosses(hits, shown);
    if (attacker.men <= 0) {
        ++kills;
        if (!quiet && board)
            board->turn().askForBattleEnd();
    }
}

bool BattleUnit::takeRangedAttack(BattleUnit& shooter, int distance, int targetTerrain, int shooterTerrain,
                                  int chanceOverride, ExchangeShown shown)
{
    const bool quiet = shown.quiet;
    assert(men > 0 && shooter.men > 0);
    const int chance = hitChance(shooter, *this, chanceOverride);
    int hits = std::min<int>(rollHits(rangedHitValueOf(shooter, *this, shooterTerrain, targetTerrain), chance), men);
    applyLosses(hits, shown);
    // Paid before the outcome is looked at, so a shot that destroys its target still costs a
    // round.
    shooter.useAmmunition();
    if (men <= 0) {
        ++shooter.kills;
        if (!quiet && board)
            board->turn().askForBattleEnd();
        return false;
    }
    // The target needs a round left and the shooter within its own reach on its terrain. With an
    // enemy alongside rangeAt gives 0, so at distance 1 or more there is no reply.
    if (ammunition > 0 && rangeAt(targetTerrain) >= distance) {
        hits = std::min<int>(rollHits(rangedHitValueOf(*this, shooter, targetTerrain, shooterTerrain), chance),
                             shooter.men);
        shooter.applyLosses(hits, shown);
        useAmmunition();
        if (shooter.men <= 0) {
            ++kills;
            if (!quiet && board)
                board->turn().askForBattleEnd();
        }
        return true;
    }
    if (!quiet && board)
        board->turn().askForBattleEnd();
    return false;
}

void BattleUnit::applyLosses(int losses, ExchangeShown shown)
{
    // Losses equal to the men destroy the unit too. This path ends before presentHit, so a
    // destroyed unit shows no hit effect.
    if (losses >= men) {
        men = 0;
        if (shown.visual && board)
            board->presentUnitDestroyed(*this);
        return;
    }
    // Changed before presentMen, which is to show the men left.
    men = int8_t(men - losses);
    if (shown.visual && board)
        board->presentMen(*this);
    // Depends on quiet, not on visual: an exchange may show the hit without the new count, or the
    // count without the hit.
    if (!shown.quiet && board && hex)
        board->presentHit(*hex, losses);
}

void BattleUnit::takeFractionalLosses(float x)
{
    // Losses of 2.9 take 2 men. x has to lie between 0 and 255 to fit the narrow type.
    const uint8_t n = uint8_t(int(std::floor(x)));
    men = n < men ? int8_t(men - n) : int8_t(0);
}

void BattleUnit::writeBack()
{
    // Units made without a campaign unit, such as blank ones, have nothing to write to.
    if (!source)
        return;
    if (men > UnitLite::kMaxMen)
        men = int8_t(UnitLite::kMaxMen);
    source->men = uint8_t(std::max<int>(men, 0));
    // Experience is added, not set, so a second call for the same battle would count the kills
    // again.
    source->addExperience(kills);
}
