// The battle board's click state machine and the orders it issues: walks, melee, shots and the
// computer's moves, up to the end of each unit's action.
#pragma once
#include "game/framework/SoundEffect.h"

#include <cstdint>

class BattleBoard;
class BattleSelection;
class BattleTurnFlow;
class BattleUnit;
class IResumableAI;
struct BattleHex;

// Turns the player's clicks on hexes into orders and carries out the player's and the computer's
// orders on the board; the board owns it and keeps the selection, the animators and the turn it
// works on.
class BattleOrders {
public:
    explicit BattleOrders(BattleBoard& board) : board_(board) {}
    BattleOrders(const BattleOrders&) = delete;
    BattleOrders& operator=(const BattleOrders&) = delete;

    // The click state machine: a click on the hex by the side moving.
    void onHexClicked(BattleHex& hex, uint8_t side);
    // A primary click at a point of the board: on a hex it is that hex's click, outside the board
    // it drops the selection (a unit choosing its target keeps it while no menu is open).
    void onPrimaryClick(uint8_t side, float x, float y);
    // What the cursor's hex offers, as a click on it; without a cursor a unit choosing its target
    // gives the attack up.
    void performCursorAction();
    // The selected unit's action ends here.
    void endUnitAction();

    // The player's orders.
    void moveUnit(BattleHex& from, BattleHex& to, bool spent);
    void moveOnly();
    void moveForAttack();
    // After a walk: the unit may act again, choose its target, or the next unit is selected.
    void afterMove(BattleUnit* unit);
    void selectAttackTargets(BattleUnit& unit);
    void startMeleeMove();
    void startShot();

    // The computer's orders; the AI is resumed when the animation has ended.
    void aiMove(BattleHex& from, BattleHex& to, IResumableAI* ai);
    void aiMoveAndAttack(BattleHex& from, BattleHex& to, BattleHex& target, IResumableAI* ai);
    void aiShoot(BattleHex& from, BattleHex& target, IResumableAI* ai);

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
    static void playEffect(SoundEffect effect);
    // The screens take no input while the board plays on its own.
    static void lockInput(bool locked);
    static bool contextMenuOpen();
    float missileLift() const;
    BattleSelection& sel();
    BattleTurnFlow& turn();

    BattleBoard& board_;
    // The unit walking for the player's order, until its walk ends.
    BattleUnit* movingUnit_ = nullptr;
};
