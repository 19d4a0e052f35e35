// The battle board: 45 hexes in six rows, the units on them, the searches over them, the player's
// selection and clicks, the orders that walk, strike and shoot, the turn flow and the result.
#pragma once
#include "game/battle/BattleAnimators.h"
#include "game/battle/BattleBoardInput.h"
#include "game/battle/BattleGrid.h"
#include "game/battle/BattleSelection.h"
#include "game/battle/BattleTurnFlow.h"
#include "game/battle/BattleUnit.h"
#include "game/framework/ScreenPlaced.h"
#include "game/framework/SpriteHandle.h"
#include "generated/TextIds.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ArmySpriteProvider;
class Army;

// The tactical AI as the board sees it: resumed when the animation of its action has ended.
class IResumableAI {
public:
    virtual ~IResumableAI() = default;
    virtual void beginTurn() = 0;
};

// What the board shows beyond its records; the battle screen implements it with its sprite
// provider. Without one the board runs the same rules and draws nothing.
class IBattlePresenter {
public:
    virtual ~IBattlePresenter() = default;
    virtual void unitDestroyed(BattleUnit& unit) = 0;
    virtual void menChanged(BattleUnit& unit) = 0;
    virtual void hit(BattleHex& hex, int losses) = 0;
    // The arrow (isLast) or dot to keep in the hex's marks, already on its layer.
    virtual std::unique_ptr<SpriteHandle> pathMark(BattleHex& hex, bool isLast, BattleHex* from) = 0;
    // Takes the hex's marks off their layer before the board frees them.
    virtual void clearPathMarks(BattleHex& hex) = 0;
    virtual void result(bool victory) = 0;
};

class BattleInfoPanels;

class BattleBoard {
public:
    static constexpr int kRows = BattleGrid::kRows;
    static constexpr int kHexes = BattleGrid::kHexes;

    BattleBoard(uint8_t computerSide, bool hotSeat);
    ~BattleBoard();
    BattleBoard(const BattleBoard&) = delete;
    BattleBoard& operator=(const BattleBoard&) = delete;

    // Grid and lookup, and the searches (their state kept in the hexes until the next search):
    // the board's grid answers them.
    const BattleGrid& grid() const { return grid_; }
    BattleGrid& grid() { return grid_; }
    static int rowSize(int row) { return BattleGrid::rowSize(row); }
    static bool hexExists(int column, int row) { return BattleGrid::hexExists(column, row); }
    BattleHex* hexAt(int row, int column) const { return grid_.hexAt(row, column); }
    static uint64_t bitOf(int column, int row) { return BattleGrid::bitOf(column, row); }
    static uint64_t bitOfHex(const BattleHex& hex) { return BattleGrid::bitOfHex(hex); }
    BattleHex* hexOfBit(uint64_t mask) const { return grid_.hexOfBit(mask); }
    std::array<BattleHex*, 6> neighbours(const BattleHex& hex) const { return grid_.neighbours(hex); }
    bool areAdjacent(const BattleHex& hex, const BattleHex& other) const { return grid_.areAdjacent(hex, other); }
    bool enemyAdjacent(const BattleHex& hex, uint8_t side) const { return grid_.enemyAdjacent(hex, side); }
    bool unitEnemyAdjacent(const BattleUnit& unit) const { return unit.hex && enemyAdjacent(*unit.hex, unit.side); }
    BattleHex* hexAtPoint(float x, float y) const { return grid_.hexAtPoint(x, y); }
    float hexWidth() const { return grid_.hexWidth(); }
    float hexHeight() const { return grid_.hexHeight(); }
    uint64_t reachableHexes(BattleHex& start, int budget, const BattleUnit* unit, bool ignoreCosts,
                            const BattleHex* target, bool markAllEnemies, bool markBorderingEnemies)
    {
        return grid_.reachableHexes(start, budget, unit, ignoreCosts, target, markAllEnemies, markBorderingEnemies);
    }
    int pathCost(BattleHex& from, BattleHex& to, const BattleUnit* unit) { return grid_.pathCost(from, to, unit); }
    int hexDistance(BattleHex& from, BattleHex& to) { return grid_.hexDistance(from, to); }
    void addDistancesFrom(const BattleHex& start, bool throughImpassable)
    {
        grid_.addDistancesFrom(start, throughImpassable);
    }
    void clearDistanceSums() { grid_.clearDistanceSums(); }

    // Paths.
    void walkUnit(BattleUnit& unit, BattleHex& destination, BattleCallback callback);
    void showPath(BattleHex& from, BattleHex& to, const BattleUnit& unit);
    void addPathMark(BattleHex& hex, bool isLast, BattleHex* from);
    void clearPathMarks(BattleHex& hex);
    void clearAllPathMarks();

    // Units.
    // Puts the unit on the hex (both records) and appends it to the board's units.
    void placeUnit(BattleUnit& unit, BattleHex& hex);
    // The unit first appended takes ownership; freed with the board.
    std::vector<BattleUnit*>& allUnits() { return units; }
    // Tries random hexes of the side's zone (two draws a try); after 64 failed tries the first free
    // hex of the zone, then of the side's half. False when none is free.
    bool placeUnitRandomly(BattleUnit& unit, uint8_t side);
    void swapUnits(BattleUnit& a, BattleUnit& b);
    void moveUnitTo(BattleUnit& unit, BattleHex& hex);
    // Deployment drag; only units of `side` are picked up. True when a unit was picked up.
    bool handleDeploymentPress(uint8_t side, float x, float y);
    void dragFollow(float x, float y);
    void clearZones();

    // Selection.
    void markHex(BattleHex* hex);
    void unmarkHex(BattleHex* hex);
    void clearHighlights();
    void clearSelection(bool alsoTarget);
    void selectPair(BattleHex* from, BattleHex* to);
    void setCursor(int row, int column);
    void moveCursor(int column, int row);
    void showReach(BattleUnit& unit, int budget);
    void selectUnit(BattleUnit* unit, bool force);
    // The units searched for are those of the side that are not spent and can still act; when
    // none is left the unit itself is selected again and returned.
    BattleUnit* nextUnit(BattleUnit* unit, bool force) { return cycleUnit(unit, {.forward = true, .force = force}); }
    BattleUnit* previousUnit(BattleUnit* unit) { return cycleUnit(unit, {.forward = false, .force = true}); }
    // The step of both: forward or back through the units from the given one; the unit found is
    // selected with force (its reach shown whatever the move-range setting).
    struct UnitCycle {
        bool forward = true;
        bool force = false;
    };
    BattleUnit* cycleUnit(BattleUnit* unit, UnitCycle cycle);
    // A living unit that is not spent has something to do: an empty hex within its movement left,
    // or, before it has moved, an enemy next to it or within its shooting range.
    bool canAct(BattleUnit& unit);
    // " <terrain name>" or " <unit name>\n<terrain name>", at most 50 characters; names through
    // the given look-ups.
    std::string hexTooltip(const BattleHex& hex, const std::string& unitName, const std::string& terrainName) const;
    static int terrainLabel(const BattleHex& hex);
    // True when the hovered hex holds an enemy the selected unit can strike in melee.
    bool meleeFlag(const BattleHex& hovered) const;

    // Player input: the click state machine here, the pointer, keys and menus in the board's
    // input object (BattleBoardInput), whose calls these hand on.
    void onHexClicked(BattleHex& hex, uint8_t side);
    void onPrimaryClick(uint8_t side, float x, float y);
    void onMouseClick(int kind, uint8_t side, float x, float y, bool primary)
    {
        input_.onMouseClick(kind, side, x, y, primary);
    }
    void onSecondaryClick(uint8_t side, float x, float y) { input_.onSecondaryClick(side, x, y); }
    void onHover(float x, float y, bool unitPhase) { input_.onHover(x, y, unitPhase); }
    void showHexTooltip(const BattleHex& hex) { input_.showHexTooltip(hex); }
    bool handleKeys(bool enabled, uint8_t side) { return input_.handleKeys(enabled, side); }
    void cycle(bool left, uint8_t side) { input_.cycle(left, side); }
    void performCursorAction();
    void endUnitAction();

    // The turn flow: sides, the side moving, the end of a turn and of the battle.
    const BattleTurnFlow& turn() const { return turn_; }
    BattleTurnFlow& turn() { return turn_; }

    // Orders.
    void beginTurn(uint8_t side);
    void moveUnit(BattleHex& from, BattleHex& to, bool spent);
    void moveOnly();
    void moveForAttack();
    void afterMove(BattleUnit* unit);
    void selectAttackTargets(BattleUnit& unit);
    void startMeleeMove();
    void startShot();
    void aiMove(BattleHex& from, BattleHex& to, IResumableAI* ai);
    void aiMoveAndAttack(BattleHex& from, BattleHex& to, BattleHex& target, IResumableAI* ai);
    void aiShoot(BattleHex& from, BattleHex& target, IResumableAI* ai);
    void onUnitDied(BattleHex* hex);
    void requestAllDone();
    void update(uint8_t currentSide_);
    void showResult(bool victory);
    // Dead units leave their campaign armies (side firstSide from the second army); survivors are
    // written back.
    void writeResults(Army* firstArmy, Army* secondArmy);
    // Every unit of the side with men > 0.
    bool sideAlive(uint8_t side) const;

    // Presentation hooks of the combat rules.
    void presentUnitDestroyed(BattleUnit& unit);
    void presentMen(BattleUnit& unit);
    void presentHit(BattleHex& hex, int losses);

    // An ASCII picture of the board, row by row: terrain, blocked, units by side and men.
    std::string dump() const;

    // The animators of walks and missiles and their clock.
    BattleUnitMover& mover() { return mover_; }
    const BattleUnitMover& mover() const { return mover_; }
    BattleMissile& missile() { return missile_; }
    const BattleMissile& missile() const { return missile_; }
    AnimationClock& clock() { return clock_; }
    const AnimationClock& clock() const { return clock_; }
    // What shows the board: the info panels, the presenter, and the pictures, markers and effects
    // (null on a board that draws nothing).
    BattleInfoPanels* infoPanels() const { return infoPanels_; }
    void setInfoPanels(BattleInfoPanels* panels) { infoPanels_ = panels; }
    IBattlePresenter* presenter() const { return presenter_; }
    void setPresenter(IBattlePresenter* presenter) { presenter_ = presenter; }
    ArmySpriteProvider* spriteProvider() const { return spriteProvider_; }
    void setSpriteProvider(ArmySpriteProvider* provider) { spriteProvider_ = provider; }
    // The units' scale, given to each unit placed.
    float zoom() const { return zoom_; }
    void setZoom(float zoom) { zoom_ = zoom; }
    // A unit's reach is shown when its turn begins.
    bool showMoveRange() const { return showMoveRange_; }
    void setShowMoveRange(bool show) { showMoveRange_ = show; }

    // The player's selection and clicks.
    using ClickState = BattleSelection::ClickState;
    static constexpr ClickState Idle = BattleSelection::Idle;
    static constexpr ClickState UnitSelected = BattleSelection::UnitSelected;
    static constexpr ClickState ChoosingTarget = BattleSelection::ChoosingTarget;
    const BattleSelection& selection() const { return sel_; }
    BattleSelection& selection() { return sel_; }

private:
    void moveSelectedToTarget(bool spent);
    void meleeResolve();
    // After a melee or a shot: the fallen taken off, both hexes unmarked, nothing selected.
    void clearExchange();
    void meleeFinish();
    void shotResolve(bool aiShot);
    void shotFinish(bool aiShot);
    void startWalkSound(const BattleUnit& unit);
    void stopWalkSound();
    static bool contextMenuOpen();
    float missileLift() const;

    BattleUnitMover mover_;
    BattleMissile missile_;
    AnimationClock clock_;
    BattleInfoPanels* infoPanels_ = nullptr;
    IBattlePresenter* presenter_ = nullptr;
    ArmySpriteProvider* spriteProvider_ = nullptr;
    float zoom_ = 1.0f;
    bool showMoveRange_ = true;
    BattleTurnFlow turn_;
    BattleSelection sel_;
    // The unit walking for the player's order, until its walk ends.
    BattleUnit* movingUnit_ = nullptr;
    BattleGrid grid_;
    BattleBoardInput input_{*this};
    std::vector<BattleUnit*> units;
};
