// One unit of an army while a battle is fought, and the combat rules: terrain modifiers, hit
// values, dice, the melee and ranged exchanges with their replies, losses and the write-back.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/Difficulty.h"
#include "game/framework/ScreenPlaced.h"
#include "game/framework/SpriteHandle.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class BattleBoard;
struct BattleHex;
struct UnitLite;

// Terrain codes the rules know beyond the painted 0 to 11.
constexpr int kTerrainImpassable = 5;
constexpr int kTerrainRiver = 6;
constexpr int kTerrainOwnHex = 666;  // rangeAt: the unit's own hex; elsewhere: no modifiers
constexpr int kTerrainBridge = 667;
constexpr int kBlankUnitClass = 100;

// Move cost, attack against classes 0/1/4, attack against classes 2/3, defence, ranged attack and
// range modifiers of a unit class on a battle terrain.
struct TerrainModifiers {
    int8_t moveCost;
    int8_t attackVsFoot;
    int8_t attackVsMounted;
    int8_t defence;
    int8_t rangedAttack;
    int8_t range;
};
TerrainModifiers terrainModifiers(int unitClass, int terrain);

// The computer side's extra hit chance by difficulty (0 easy, 7 normal, 14 hard); 0 for a stored
// number that names none.
int difficultyBonus(Difficulty difficulty);
// The difficulty of the game being played; easy when there are no game settings.
Difficulty currentDifficulty();
constexpr int kBaseHitChance = 60;

// Hit values: the number of dice an attack rolls, 1 to 15.
uint8_t meleeHitValue(int attackerClass, int attackVsFoot, int attackVsMounted, int defenderClass, int defence,
                      int attackerTerrain, int defenderTerrain);
uint8_t rangedHitValue(int attackerClass, int rangedAttack, int defenderClass, int defence, int attackerTerrain,
                       int defenderTerrain);
// Hits in n rolls: one battle draw per roll, a hit when the draw modulo 100 is below chance.
uint8_t rollHits(int n, int chance);

// The pictures are drawn only on a board with a sprite provider; without one the record changes
// the same way and nothing is drawn.
class BattleUnit final : public ScreenPlaced {
public:
    BattleBoard* board = nullptr;
    BattleHex* hex = nullptr;
    UnitLite* source = nullptr;
    uint8_t side = 0;
    int unitType = 0;
    int unitClass = kBlankUnitClass;
    float scale = 1.0f;
    uint8_t movement = 0;
    uint8_t attackVsFoot = 0;
    uint8_t attackVsMounted = 0;
    uint8_t defence = 0;
    uint8_t rangedAttack = 0;
    uint8_t range = 0;
    int8_t men = 0;
    uint8_t ammunition = 0;
    float x = 0.0f;
    float y = 0.0f;
    uint8_t kills = 0;
    uint8_t ignoresTerrain = 0;
    bool spent = false;
    bool moved = false;
    bool rangedTarget = false;
    bool meleeTarget = false;
    bool pulsing = false;
    bool hidden = false;
    uint8_t sideIndex = 0;
    uint8_t sideBit = 0;
    float pulse = 1.0f;
    float pulseStep = 1.0f;
    std::unique_ptr<SpriteHandle> picture;
    std::unique_ptr<SpriteHandle> plate;
    // The nation's banner, shown beside a reddened picture (selected, or a target under the
    // cursor): the red cannot make the unit read as another nation's.
    std::unique_ptr<SpriteHandle> banner;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> label;

    void init(uint8_t side, int unitType, int unitClass, uint8_t movement, uint8_t attackVsFoot,
              uint8_t attackVsMounted, uint8_t defence, uint8_t rangedAttack, uint8_t range, uint8_t ammunition,
              uint8_t ignoresTerrain, int8_t men, UnitLite* source);
    // A blank unit for simulations: class 100, everything else 0.
    void reset();
    // The simulation copy: flags, men, ammunition, side, type, class, statistics, hex, board and
    // side index; nothing for the unit itself.
    void copyFrom(const BattleUnit& other);

    bool alive() const { return men > 0; }
    void useAmmunition();
    uint8_t movementLeft() const { return spent || moved ? 0 : movement; }
    // 255 for terrains 5 and 6; 1 when terrain is ignored; else the table's cost.
    uint8_t moveCost(int terrain) const;
    // Range on the terrain (kTerrainOwnHex: the unit's own hex), never below 0; 0 with an enemy alongside.
    int rangeAt(int terrain) const;
    int shootingRange() const;
    // The battle terrain of the unit's hex (kTerrainOwnHex without one).
    int terrain() const;
    // Grey when spent, white when not (units of the computer side keep their tint).
    void setSpent(bool s);
    void resetMarks();
    // The marks of a target; a computer-side unit shows a marker, and the hint on targets shows once.
    void markRangedTarget();
    void markMeleeTarget(bool pulse);

    // Presentation. The picture goes to layer 4 (side 1) or 5 (side 0), the men label, its plate
    // and the banner to layer 6; all of it only with a sprite provider on the board.
    void attachSprite(std::unique_ptr<SpriteHandle> sprite, std::unique_ptr<SpriteHandle> nationBanner);
    // The picture's tint; the banner shows while the picture is reddened (and not hidden).
    void tintPicture(uint8_t red, uint8_t green, uint8_t blue);
    void setPosition(float x, float y);
    void refreshPosition();
    void setScale(float s);
    void setHidden(bool h);
    // Takes picture, label, plate and banner off their layers and frees them.
    void releaseSprites();
    // The men label shows the current men.
    void refreshLabel();
    // Once a frame: the selected unit, and a pulsing target under the cursor, blink red.
    void updatePulse(float milliseconds);
    Kestra::Vec2 screenPosition() const override { return {x, y}; }

    // The exchange's hit chance, from the unit that starts it against the unit it hits.
    static int hitChance(const BattleUnit& starter, const BattleUnit& struck, int chanceOverride);
    // How an exchange reaches the board: quiet leaves it alone (no hit effect, no end check);
    // visual shows the men left and a destroyed unit there.
    struct ExchangeShown {
        bool quiet = false;
        bool visual = true;
    };
    // Called on the defender.
    void takeMeleeAttack(BattleUnit& attacker, int defenderTerrain, int attackerTerrain, int chanceOverride,
                         ExchangeShown shown);
    // Called on the target; true when it fired back.
    bool takeRangedAttack(BattleUnit& shooter, int distance, int targetTerrain, int shooterTerrain,
                          int chanceOverride, ExchangeShown shown);
    void applyLosses(int losses, ExchangeShown shown);
    // The AI's simulations: men less floor(x).
    void takeFractionalLosses(float x);
    // Survivors: men capped at 10 here and in the campaign unit, which gains the kills as experience.
    void writeBack();
};

uint8_t meleeHitValueOf(const BattleUnit& attacker, const BattleUnit& defender, int attackerTerrain,
                        int defenderTerrain);
uint8_t rangedHitValueOf(const BattleUnit& attacker, const BattleUnit& defender, int attackerTerrain,
                         int defenderTerrain);
uint8_t meleeHitValueOnBoard(const BattleUnit& attacker, const BattleUnit& defender);
int expectedHits(const BattleUnit& attacker, const BattleUnit& defender);

// Frees every unit of the list and empties it.
void deleteBattleUnits(std::vector<BattleUnit*>& units);
