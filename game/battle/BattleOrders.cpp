// The battle board's click state machine and its orders: walks, melee, shots and the computer's moves.
#include "game/battle/BattleOrders.h"

#include "game/battle/BattleBoard.h"
#include "game/battle/BattleInfoPanels.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/ui/ContextMenuManager.h"

// Turns clicks and computer decisions into walks, melee and shots on the board. A click passes
// through the states Idle, UnitSelected and ChoosingTarget, and the selection's selected and
// target hexes carry the pair that an order works on. Orders start an animation and return; its
// callbacks resolve the blow and then finish, which clears the pair, releases the input for a
// human side and resumes a waiting computer or checks whether the side is done. The pair must
// therefore stay set until the finishing step.
BattleSelection& BattleOrders::sel()
{
    return board_.selection();
}

BattleTurnFlow& BattleOrders::turn()
{
    return board_.turn();
}

void BattleOrders::lockInput(bool locked)
{
    GameStateStack::instance()->lockInput(locked);
}

void BattleOrders::playEffect(SoundEffect effect)
{
    if (SoundsManager* sounds = SoundsManager::existing())
        sounds->playEffect(effect);
}

bool BattleOrders::contextMenuOpen()
{
    const ContextMenuManager* menus = ContextMenuManager::existing();
    return menus && menus->isOpen();
}

void BattleOrders::onHexClicked(BattleHex& hex, uint8_t side)
{
    board_.clearAllPathMarks();
    // A state other than Idle means nothing without a selected hex, so it falls back and this
    // click counts as a first one.
    if (!sel().selectedHex() && sel().clickState() != BattleSelection::Idle) {
        board_.clearHighlights();
        sel().setClickState(BattleSelection::Idle);
    }
    BattleUnit* unit = hex.unit;
    switch (sel().clickState()) {
    case BattleSelection::Idle:
        if (unit && unit->side == side) {
            playEffect(SoundEffect::Click);
            if (!unit->spent) {
                board_.clearHighlights();
                board_.showReach(*unit, unit->movementLeft());
                sel().setClickState(BattleSelection::UnitSelected);
            }
            if (!unit->moved)
                board_.selectPair(&hex, nullptr);
        }
        return;
    case BattleSelection::UnitSelected: {
        BattleUnit* selected = sel().selectedHex() ? sel().selectedHex()->unit : nullptr;
        if (!unit) {
            if (!selected) {
                board_.clearHighlights();
                sel().setClickState(BattleSelection::Idle);
                return;
            }
            const int cost = board_.pathCost(*sel().selectedHex(), hex, selected);
            // A cost equal to the movement left is still allowed: with 3 left, a hex at cost 3 is
            // walked to, while one at cost 4 drops the selection and only moves the cursor there.
            if (selected->movementLeft() < cost) {
                board_.clearHighlights();
                board_.clearSelection(true);
                board_.unmarkHex(sel().cursorHex());
                sel().setCursorHex(&hex);
                board_.markHex(&hex);
                sel().setClickState(BattleSelection::Idle);
                return;
            }
            board_.selectPair(sel().selectedHex(), &hex);
            board_.showPath(*sel().selectedHex(), hex, *selected);
            // An enemy beside the destination keeps the unit unspent, so that afterMove can offer
            // it a target once it has arrived.
            if (board_.enemyAdjacent(hex, selected->side))
                moveForAttack();
            else
                moveOnly();
            return;
        }
        if (unit->side == side) {
            playEffect(SoundEffect::Click);
            if (&hex == sel().selectedHex() || unit->spent)
                return;
            board_.clearHighlights();
            board_.clearSelection(true);
            board_.showReach(*unit, unit->movementLeft());
            return;
        }
        if (!selected)
            return;
        // The order of the cases matters. An adjacent enemy is met in melee even if it is also a
        // ranged target; an enemy at distance 3 marked as a ranged target is shot at, and without
        // that mark the selection is dropped.
        const int d = board_.hexDistance(*sel().selectedHex(), hex);
        if (d >= 2 && !unit->rangedTarget) {
            board_.clearHighlights();
            board_.clearSelection(true);
        } else if (board_.areAdjacent(*sel().selectedHex(), hex)) {
            board_.clearHighlights();
            board_.selectPair(sel().selectedHex(), &hex);
            board_.showPath(*sel().selectedHex(), hex, *selected);
            startMeleeMove();
        } else if (unit->rangedTarget) {
            board_.selectPair(sel().selectedHex(), &hex);
            // The distance is stored because the shot is resolved only when the missile lands, and
            // takeRangedAttack needs it then.
            sel().setShotDistance(d);
            startShot();
        }
        return;
    }
    case BattleSelection::ChoosingTarget:
        if (unit && unit->side == side && unit->men > 0) {
            // The unit waiting to strike after its move gives the attack up: a click on another
            // own unit that may act selects that one, any other own unit goes on to the next.
            playEffect(SoundEffect::Click);
            // Read before anything is cleared, since the waiting unit is found only through the
            // selected hex.
            BattleUnit* waiting = sel().selectedHex() ? sel().selectedHex()->unit : nullptr;
            sel().clearTargets();
            sel().setAttackOrigin(nullptr);
            sel().setClickState(BattleSelection::Idle);
            board_.clearHighlights();
            if (waiting)
                waiting->setSpent(true);
            if (unit != waiting && !unit->spent) {
                board_.clearSelection(true);
                board_.showReach(*unit, unit->movementLeft());
            } else {
                afterMove(waiting);
            }
            return;
        }
        if (unit && unit->meleeTarget) {
            // Asked before clearTargets, which would otherwise have emptied the list the answer
            // comes from.
            const bool listed = sel().isTarget(&hex);
            sel().clearTargets();
            if (listed) {
                board_.selectPair(sel().selectedHex(), &hex);
                startMeleeMove();
                sel().setClickState(BattleSelection::Idle);
            }
        }
        return;
    default:
        return;
    }
}

void BattleOrders::onPrimaryClick(uint8_t side, float x, float y)
{
    turn().setCurrentSide(side);
    if (BattleHex* hex = board_.hexAtPoint(x, y)) {
        onHexClicked(*hex, side);
        return;
    }
    // While a target is being chosen, a click off the board changes nothing unless the context
    // menu is open, so the pending attack stays.
    if (sel().clickState() == BattleSelection::ChoosingTarget && !contextMenuOpen())
        return;
    board_.clearHighlights();
    board_.clearAllPathMarks();
    board_.clearSelection(true);
}

void BattleOrders::performCursorAction()
{
    // A cursor hex is treated exactly like a click on it. While targets are offered the cursor
    // stands on the waiting unit itself, so acting there gives the attack up.
    if (sel().cursorHex()) {
        onHexClicked(*sel().cursorHex(), turn().currentSide());
    } else if (sel().clickState() == BattleSelection::ChoosingTarget && !contextMenuOpen() && sel().selectedHex() &&
               sel().selectedHex()->unit) {
        BattleUnit* unit = sel().selectedHex()->unit;
        unit->setSpent(true);
        sel().setAttackOrigin(nullptr);
        sel().setClickState(BattleSelection::Idle);
        afterMove(unit);
    } else {
        board_.clearHighlights();
        board_.clearAllPathMarks();
        board_.clearSelection(true);
    }
}

void BattleOrders::endUnitAction()
{
    // The unit may be null; afterMove then only releases the input for a human side.
    BattleUnit* unit = sel().selectedHex() ? sel().selectedHex()->unit : nullptr;
    if (unit)
        unit->setSpent(true);
    sel().setAttackOrigin(nullptr);
    sel().setClickState(BattleSelection::Idle);
    board_.clearHighlights();
    afterMove(unit);
}

void BattleOrders::startWalkSound(const BattleUnit& unit)
{
    // Class 2 walks with loop 1, class 3 with loop 2, and every other class with loop 0.
    if (SoundsManager* sounds = SoundsManager::existing())
        sounds->startWalkLoop(unit.unitClass == 2 ? 1 : unit.unitClass == 3 ? 2 : 0);
}

void BattleOrders::stopWalkSound()
{
    if (SoundsManager* sounds = SoundsManager::existing())
        sounds->stopWalkLoop();
}

float BattleOrders::missileLift() const
{
    const LayersManager* layers = LayersManager::existing();
    // The lift is 1.875 times the camera height of 40 pixels. Without a usable layers manager the
    // same formula runs on a 384 pixel height: 40 / 384 * 1.875 is about 0.195.
    if (layers && layers->toCameraY(40) > 0.0f)
        return layers->toCameraY(40) * 1.875f;
    return 40.0f / 384.0f * 1.875f;
}

void BattleOrders::moveUnit(BattleHex& from, BattleHex& to, bool spent)
{
    lockInput(true);
    movingUnit_ = from.unit;
    if (!movingUnit_)
        return;
    // The flag is set before the walk because afterMove reads it on arrival: true ends the unit's
    // turn, false lets it go on.
    movingUnit_->setSpent(spent);
    startWalkSound(*movingUnit_);
    board_.walkUnit(*movingUnit_, to, [this] {
        // The member is emptied before afterMove runs, so no finished walk is still recorded there
        // when the next order starts.
        BattleUnit* unit = movingUnit_;
        movingUnit_ = nullptr;
        stopWalkSound();
        afterMove(unit);
    });
}

void BattleOrders::moveOnly()
{
    moveSelectedToTarget(true);
}

void BattleOrders::moveForAttack()
{
    // The origin marks this walk as one made to attack; afterMove looks for targets only when it
    // is set.
    sel().setAttackOrigin(sel().selectedHex());
    moveSelectedToTarget(false);
}

// Locks input, clears the selection and its marks, and walks the selected unit to the target hex.
void BattleOrders::moveSelectedToTarget(bool spent)
{
    lockInput(true);
    board_.clearAllPathMarks();
    // Both hexes are copied first, as the selection is emptied below and the walk still needs
    // them.
    BattleHex* from = sel().selectedHex();
    BattleHex* to = sel().targetHex();
    board_.unmarkHex(sel().selectedHex());
    board_.unmarkHex(sel().targetHex());
    sel().setTargetHex(nullptr);
    // The target is already null here, so this empties the selected hex too.
    sel().setSelectedHex(sel().targetHex());
    sel().setClickState(BattleSelection::Idle);
    if (from && to)
        moveUnit(*from, *to, spent);
}

void BattleOrders::afterMove(BattleUnit* unit)
{
    if (turn().currentSide() != turn().computerSide())
        lockInput(false);
    // The computer's units are carried on by its own callbacks, so only a human unit is offered a
    // next step.
    if (!unit || unit->side == turn().computerSide())
        return;
    if (!unit->spent) {
        if (!sel().attackOrigin()) {
            unit->setSpent(false);
            if (board_.canAct(*unit)) {
                // A unit that can still act is selected again at once, and the turn is not checked
                // for its end.
                board_.selectUnit(unit, false);
                return;
            }
            // Nothing left for it to do: it does not hold the turn up.
            unit->setSpent(true);
            board_.clearHighlights();
        } else {
            selectAttackTargets(*unit);
            // Targets were found: the unit stays unspent and the click state is now
            // ChoosingTarget, so the next click decides.
            if (!sel().targetHexes().empty()) {
                board_.clearAllPathMarks();
                if (sel().selectedHex() && sel().cursorHex())
                    board_.showPath(*sel().selectedHex(), *sel().cursorHex(), *unit);
                return;
            }
            unit->setSpent(true);
        }
    }
    // Getting the same unit back means the search found no other one to go to, and the board is
    // asked to wind up the side's turn.
    if (board_.nextUnit(unit, false) == unit)
        board_.requestAllDone();
}

void BattleOrders::selectAttackTargets(BattleUnit& unit)
{
    sel().clearTargets();
    if (unit.hex)
        for (BattleHex* n : board_.neighbours(*unit.hex))
            if (n && n->unit && n->unit->side != unit.side && n->unit->men > 0)
                sel().addTarget(n);
    board_.clearHighlights();
    // Returning here leaves the click state alone; afterMove sees the empty list and spends the
    // unit.
    if (sel().targetHexes().empty())
        return;
    for (BattleHex* hex : sel().targetHexes()) {
        hex->highlighted = 1;
        hex->unit->markMeleeTarget(true);
    }
    board_.unmarkHex(sel().selectedHex());
    board_.unmarkHex(sel().targetHex());
    sel().setTargetHex(nullptr);
    board_.unmarkHex(sel().cursorHex());
    // The cursor and the selected hex both move to where the unit now stands, so the strike that
    // follows starts from there and not from the hex it left.
    sel().setCursorHex(unit.hex);
    sel().setSelectedHex(sel().cursorHex());
    board_.markHex(unit.hex);
    sel().setClickState(BattleSelection::ChoosingTarget);
}

void BattleOrders::startMeleeMove()
{
    lockInput(true);
    board_.clearAllPathMarks();
    BattleHex* from = sel().selectedHex();
    BattleHex* to = sel().targetHex();
    if (!from || !to || !from->unit || !to->unit)
        return;
    BattleUnit* attacker = from->unit;
    board_.mover().clear();
    board_.mover().setUnit(attacker);
    // Waypoints are added in reverse: the last one added is reached first. The attacker goes to
    // the target and strikes, then returns to its own hex, where the exchange is finished.
    board_.mover().addWaypoint(from, [this] { meleeFinish(); }, false, nullptr);
    board_.mover().addWaypoint(to, [this] { meleeResolve(); }, true, from);
    startWalkSound(*attacker);
}

void BattleOrders::meleeResolve()
{
    BattleUnit* attacker = sel().selectedHex() ? sel().selectedHex()->unit : nullptr;
    BattleUnit* target = sel().targetHex() ? sel().targetHex()->unit : nullptr;
    // Both sides must still have men when the blow lands. The defender's terrain is passed first
    // and the attacker's second.
    if (attacker && target && attacker->men > 0 && target->men > 0)
        target->takeMeleeAttack(*attacker, sel().targetHex()->battleTerrain(), sel().selectedHex()->battleTerrain(), 0,
                                {.quiet = false, .visual = true});
}

void BattleOrders::clearExchange()
{
    // Both hexes are reported, since either side can lose its unit in an exchange. This has to
    // happen before the pair is emptied below.
    board_.onUnitDied(sel().selectedHex());
    board_.onUnitDied(sel().targetHex());
    board_.unmarkHex(sel().selectedHex());
    board_.unmarkHex(sel().targetHex());
    sel().setTargetHex(nullptr);
    sel().setSelectedHex(sel().targetHex());
}

void BattleOrders::meleeFinish()
{
    if (turn().currentSide() != turn().computerSide())
        lockInput(false);
    if (board_.infoPanels())
        board_.infoPanels()->exchangeEnded();
    // Fetched before clearExchange, after which the selected hex no longer leads to the attacker.
    BattleUnit* attacker = sel().selectedHex() ? sel().selectedHex()->unit : nullptr;
    if (attacker)
        attacker->setSpent(true);
    clearExchange();
    // A waiting computer is resumed in place of the check for the end of the turn. Taking the
    // action before beginTurn leaves the slot free for the order it may give next.
    if (turn().aiAction()) {
        IResumableAI* ai = turn().takeAIAction();
        stopWalkSound();
        ai->beginTurn();
        return;
    }
    if (attacker && board_.nextUnit(attacker, false) == attacker)
        board_.requestAllDone();
    stopWalkSound();
}

void BattleOrders::startShot()
{
    lockInput(true);
    if (!sel().targetHex() || !sel().selectedHex() || !sel().selectedHex()->unit || !sel().targetHex()->unit)
        return;
    board_.missile().clear();
    board_.missile().start(*sel().selectedHex(), *sel().targetHex(), missileLift(), [this] { shotResolve(false); });
    // Spent as soon as the missile flies, so shotFinish has no need to set it as meleeFinish does.
    sel().selectedHex()->unit->setSpent(true);
    playEffect(SoundEffect::Bow);
}

void BattleOrders::shotResolve(bool aiShot)
{
    BattleUnit* shooter = sel().selectedHex() ? sel().selectedHex()->unit : nullptr;
    BattleUnit* target = sel().targetHex() ? sel().targetHex()->unit : nullptr;
    bool firedBack = false;
    if (shooter && target && shooter->men > 0 && target->men > 0)
        firedBack = target->takeRangedAttack(*shooter, sel().shotDistance(), sel().targetHex()->battleTerrain(),
                                             sel().selectedHex()->battleTerrain(), 0, {.quiet = false, .visual = true});
    // Return fire sends a second missile the other way and puts off shotFinish until it lands; the
    // pair stays set meanwhile because the finish still reads it.
    if (firedBack) {
        // The input lock holds until the return missile has landed.
        board_.missile().clear();
        board_.missile().start(*sel().targetHex(), *sel().selectedHex(), missileLift(),
                               [this, aiShot] { shotFinish(aiShot); });
        playEffect(SoundEffect::Bow);
        return;
    }
    shotFinish(aiShot);
}

void BattleOrders::shotFinish(bool aiShot)
{
    if (turn().currentSide() != turn().computerSide())
        lockInput(false);
    if (board_.infoPanels())
        board_.infoPanels()->exchangeEnded();
    // The shooter is read before the pair is cleared, as the check for the next unit needs it.
    BattleUnit* shooter = sel().selectedHex() ? sel().selectedHex()->unit : nullptr;
    clearExchange();
    if (aiShot) {
        if (IResumableAI* ai = turn().takeAIAction())
            ai->beginTurn();
        return;
    }
    if (shooter && board_.nextUnit(shooter, false) == shooter)
        board_.requestAllDone();
}

void BattleOrders::aiMove(BattleHex& from, BattleHex& to, IResumableAI* ai)
{
    BattleUnit* unit = from.unit;
    // Registered before anything else, so that the early return and the end of the walk both find
    // the computer to resume.
    turn().waitWith(ai);
    if (!unit) {
        // With no unit on the hex no walk would ever end, so the computer is resumed right away;
        // otherwise its turn would hang.
        if (IResumableAI* waiting = turn().takeAIAction())
            waiting->beginTurn();
        return;
    }
    unit->setSpent(true);
    startWalkSound(*unit);
    board_.walkUnit(*unit, to, [this] {
        stopWalkSound();
        if (IResumableAI* waiting = turn().takeAIAction())
            waiting->beginTurn();
    });
}

void BattleOrders::aiMoveAndAttack(BattleHex& from, BattleHex& to, BattleHex& target, IResumableAI* ai)
{
    BattleUnit* unit = from.unit;
    turn().waitWith(ai);
    sel().setSelectedHex(&to);
    sel().setTargetHex(&target);
    if (!unit) {
        // The finishing step also copes with a missing attacker and resumes the computer
        // registered above.
        meleeFinish();
        return;
    }
    // The unit is moved on the board before its walk is shown, because meleeResolve looks for the
    // attacker on the selected hex, which is the destination. Emptying comes before filling: when
    // both hexes are the same, the reverse order would erase the unit.
    from.unit = nullptr;
    to.unit = unit;
    unit->hex = &to;
    board_.mover().clear();
    board_.mover().setUnit(unit);
    // Added in reverse like startMeleeMove: the finish first, then the strike, then the way there,
    // which is walked before both.
    board_.mover().addWaypoint(&to, [this] { meleeFinish(); }, false, nullptr);
    board_.mover().addWaypoint(&target, [this] { meleeResolve(); }, true, &to);
    if (&to == &from) {
        board_.mover().addWaypoint(&to, nullptr, false, nullptr);
    } else {
        // The search fills in the cost and previous links that the loop follows back from the
        // destination. For a path from A over B to C it adds C and then B, so B is reached first;
        // a destination left at cost 255 adds no steps.
        board_.reachableHexes(from, 255, unit, false, &to, false, false);
        for (BattleHex* hex = &to; hex && hex != &from && to.cost != 255; hex = hex->previous)
            board_.mover().addWaypoint(hex, nullptr, false, nullptr);
    }
    startWalkSound(*unit);
}

void BattleOrders::aiShoot(BattleHex& from, BattleHex& target, IResumableAI* ai)
{
    sel().setSelectedHex(&from);
    sel().setTargetHex(&target);
    turn().waitWith(ai);
    // Return fire is decided at the true distance.
    sel().setShotDistance(board_.hexDistance(from, target));
    if (!from.unit || !target.unit) {
        // No missile would land to end the order, so the finish is called directly and hands
        // control back to the computer.
        shotFinish(true);
        return;
    }
    board_.missile().clear();
    board_.missile().start(from, target, missileLift(), [this] { shotResolve(true); });
    from.unit->setSpent(true);
    playEffect(SoundEffect::Bow);
}
