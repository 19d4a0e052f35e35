// The battle board: grid, searches, selection, units, turns and the result.
#include "game/battle/BattleBoard.h"

#include "game/battle/BattleRandom.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/SoundsManager.h"
#include "game/world/HexGrid.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdio>
#include <deque>
#include <utility>

namespace {

// The screens take no input while the board plays on its own.
void lockInput(bool locked)
{
    GameStateStack::instance()->lockInput(locked);
}

// Tries of random deployment before the first free hex is taken.
constexpr int kPlacementTries = 64;

void playEffect(SoundEffect effect)
{
    // With no sounds manager the effect is dropped, so the board's rules run the same in silence.
    if (SoundsManager* sounds = SoundsManager::existing())
        sounds->playEffect(effect);
}

}  // namespace

BattleBoard::BattleBoard(uint8_t computerSide_, bool hotSeat_)
    : mover_(computerSide_), turn_(computerSide_, hotSeat_), grid_(this)
{
    units.reserve(12);
}

BattleBoard::~BattleBoard()
{
    // The mover holds a plain pointer to a unit and both animators hold callbacks, so they are
    // emptied before the units are freed.
    mover_.clear();
    missile_.clear();
    deleteBattleUnits(units);
}

// The records change at once and the picture follows: from here on the unit counts as standing on
// the destination, while its drawn position catches up over later updates and the callback reports
// the arrival.
void BattleBoard::walkUnit(BattleUnit& unit, BattleHex& destination, BattleCallback callback)
{
    BattleHex* start = unit.hex;
    if (start)
        start->unit = nullptr;
    destination.unit = &unit;
    unit.hex = &destination;
    mover_.clear();
    mover_.setUnit(&unit);
    // A unit with no hex yet, or already on its destination, has no path to search. It gets a
    // single waypoint, so the callback still comes from the mover's update and not from inside
    // this call.
    if (!start || start == &destination) {
        mover_.addWaypoint(&destination, std::move(callback), true, nullptr);
        return;
    }
    // The path is read from the cost and previous links this search leaves in the hexes, so no
    // other search may run before the waypoints are queued.
    reachableHexes(*start, 255, &unit, false, &destination, false, false);
    if (destination.cost == 255 || !destination.previous) {
        // No path: the unit stands there at once and whoever waits for the walk goes on.
        unit.setPosition(destination.x, destination.y);
        // The mover is emptied before the callback runs, so the callback may order another walk
        // without having it wiped afterwards. In this case it runs before walkUnit returns.
        mover_.clear();
        if (callback)
            callback();
        return;
    }
    // The destination goes in first and its predecessors are then put in front of it: for start,
    // A, B, destination the queue ends as A, B, destination. The start is left out because the
    // walk sets off from there, and the callback sits on the last stop alone.
    mover_.addWaypoint(&destination, std::move(callback), true, destination.previous);
    for (BattleHex* hex = destination.previous; hex && hex != start; hex = hex->previous)
        mover_.addWaypoint(hex, nullptr, false, nullptr);
}

void BattleBoard::showPath(BattleHex& from, BattleHex& to, const BattleUnit& unit)
{
    if (&from == &to)
        return;
    // The search fills the cost and the previous links that the next lines read. A destination
    // without a path, or dearer than the unit's movement left, gets no marks at all instead of a
    // partial path.
    pathCost(from, to, &unit);
    if (to.cost == 255 || to.cost > unit.movementLeft())
        return;
    for (BattleHex* hex = &to; hex && hex != &from; hex = hex->previous)
        addPathMark(*hex, hex == &to, hex->previous);
}

void BattleBoard::addPathMark(BattleHex& hex, bool isLast, BattleHex* from)
{
    // Without a presenter a null mark is still stored, so a hex holds the same number of marks
    // whether or not the board is drawn.
    hex.pathMarks.push_back(presenter_ ? presenter_->pathMark(hex, isLast, from) : nullptr);
}

void BattleBoard::clearPathMarks(BattleHex& hex)
{
    if (hex.pathMarks.empty())
        return;
    if (presenter_)
        presenter_->clearPathMarks(hex);
    hex.pathMarks.clear();
}

void BattleBoard::clearAllPathMarks()
{
    for (auto& row : grid_.rows())
        for (auto& hex : row)
            clearPathMarks(*hex);
}

// The hex the unit stood on before is not released here, so this suits units coming onto the
// board; moveUnitTo is the call for one that already stands on it.
void BattleBoard::placeUnit(BattleUnit& unit, BattleHex& hex)
{
    hex.unit = &unit;
    unit.hex = &hex;
    unit.board = this;
    unit.scale = zoom_;
    unit.setPosition(hex.x, hex.y);
    // A unit placed a second time must not be listed twice, because this list is what the
    // destructor hands over for deletion and what the turn loops walk through.
    if (std::find(units.begin(), units.end(), &unit) == units.end())
        units.push_back(&unit);
}

bool BattleBoard::placeUnitRandomly(BattleUnit& unit, uint8_t side)
{
    // zoneSide names the side that is kept out of the hex, not the one that deploys there, hence
    // the test for inequality.
    auto fits = [&](const BattleHex* hex) {
        return hex && !hex->unit && !hex->impassable && hex->inZone && hex->zoneSide != side;
    };
    for (int tries = 0; tries < kPlacementTries; ++tries) {
        // Row and column are drawn in separate statements, which fixes the order of the two draws.
        const int row = int(BattleRandom::draw() % 6u);
        // Side 1 draws columns 0 to 2, the other side 5 to 7. For side 0, draws of 9 and 8 give
        // row 3 and column 7, which an odd row lacks; hexAt then yields null, fits refuses it and
        // the try is used up.
        const int column = (side == 1 ? 0 : 5) + int(BattleRandom::draw() % 3u);
        BattleHex* hex = hexAt(row, column);
        if (fits(hex)) {
            placeUnit(unit, *hex);
            return true;
        }
    }
    // A crowded zone: its first free hex, then the first free hex of the side's half.
    for (auto& row : grid_.rows())
        for (auto& hex : row)
            if (fits(hex.get())) {
                placeUnit(unit, *hex);
                return true;
            }
    for (auto& row : grid_.rows())
        for (auto& hex : row) {
            // The zone no longer counts here. Columns 0 to 3 belong to side 1 and the rest to the
            // other side, which in an odd row of seven hexes leaves four against three.
            const bool ownHalf = side == 1 ? hex->column < 4 : hex->column >= 4;
            if (ownHalf && !hex->unit && !hex->impassable) {
                placeUnit(unit, *hex);
                return true;
            }
        }
    return false;
}

void BattleBoard::swapUnits(BattleUnit& a, BattleUnit& b)
{
    BattleHex* hexA = a.hex;
    BattleHex* hexB = b.hex;
    a.hex = hexB;
    b.hex = hexA;
    if (hexA)
        hexA->unit = &b;
    if (hexB)
        hexB->unit = &a;
    // This swap matters when one of the two has no hex: the unit that ends up without one takes
    // over the other's old position, while a unit with a hex is set onto it just below.
    std::swap(a.x, b.x);
    std::swap(a.y, b.y);
    if (a.hex) {
        a.setPosition(a.hex->x, a.hex->y);
    }
    if (b.hex) {
        b.setPosition(b.hex->x, b.hex->y);
    }
}

void BattleBoard::moveUnitTo(BattleUnit& unit, BattleHex& hex)
{
    // The old hex is released before the new one is taken, so moving a unit onto its own hex
    // leaves the record intact. Another unit on the target hex would be overwritten, which is why
    // a deployment drop onto an occupied hex goes through swapUnits.
    if (unit.hex)
        unit.hex->unit = nullptr;
    hex.unit = &unit;
    unit.hex = &hex;
    unit.setPosition(hex.x, hex.y);
}

// Works as two presses: the first picks a unit up, the second drops it. Neither the hex nor the
// unit record changes in between, so a drop off the board or in a barred zone hex only has to put
// the picture back.
bool BattleBoard::handleDeploymentPress(uint8_t side, float x, float y)
{
    BattleHex* hex = hexAtPoint(x, y);
    if (sel_.draggedUnit() && (!hex || !hex->inZone || hex->zoneSide == side)) {
        if (sel_.draggedUnit()->hex) {
            sel_.draggedUnit()->setPosition(sel_.draggedUnit()->hex->x, sel_.draggedUnit()->hex->y);
        }
        sel_.setDraggedUnit(nullptr);
        return false;
    }
    if (!sel_.draggedUnit()) {
        // Only the deploying side's units: in hot seat the other army waits hidden on the board.
        if (hex && hex->unit && hex->unit->side == side) {
            sel_.setDraggedUnit(hex->unit);
            return true;
        }
        return false;
    }
    // The hex is known to exist here, since a drag without a hex has already returned above. A
    // drop onto the unit's own hex takes the move branch.
    if (hex->unit && hex->unit != sel_.draggedUnit())
        swapUnits(*sel_.draggedUnit(), *hex->unit);
    else
        moveUnitTo(*sel_.draggedUnit(), *hex);
    unmarkHex(sel_.cursorHex());
    sel_.setCursorHex(hex);
    markHex(hex);
    sel_.setDraggedUnit(nullptr);
    playEffect(SoundEffect::Hover);
    return false;
}

void BattleBoard::dragFollow(float x, float y)
{
    if (!sel_.draggedUnit())
        return;
    // Half a hex is taken off on both axes so that a picture the size of a hex is centred on the
    // pointer: with a width of 2, a pointer at x 10 puts the unit at 9.
    sel_.draggedUnit()->setPosition(x - 0.5f * grid_.hexWidth(), y - 0.5f * grid_.hexHeight());
}

void BattleBoard::clearZones()
{
    for (auto& row : grid_.rows())
        for (auto& hex : row)
            hex->setZone(0, 1);
}

// The selected, target and cursor hexes share this one flag. Unmarking a hex for one role
// therefore also removes its ring for the others, so callers unmark the old hexes first and mark
// the new ones last.
void BattleBoard::markHex(BattleHex* hex)
{
    if (hex)
        hex->cursor = 1;
}

void BattleBoard::unmarkHex(BattleHex* hex)
{
    if (hex)
        hex->cursor = 0;
}

void BattleBoard::clearHighlights()
{
    for (auto& row : grid_.rows())
        for (auto& hex : row) {
            hex->highlighted = 0;
            if (hex->unit)
                hex->unit->resetMarks();
        }
}

void BattleBoard::clearSelection(bool alsoTarget)
{
    unmarkHex(sel_.selectedHex());
    sel_.setSelectedHex(nullptr);
    if (alsoTarget) {
        unmarkHex(sel_.targetHex());
        sel_.setTargetHex(nullptr);
    }
}

// All three old marks go before the new ones are set; otherwise an old target that is now the
// starting hex would lose its fresh ring. Without a second hex the cursor rests on the first.
void BattleBoard::selectPair(BattleHex* from, BattleHex* to)
{
    unmarkHex(sel_.selectedHex());
    unmarkHex(sel_.targetHex());
    unmarkHex(sel_.cursorHex());
    sel_.setSelectedHex(from);
    sel_.setCursorHex(from);
    markHex(from);
    sel_.setTargetHex(nullptr);
    if (to) {
        sel_.setTargetHex(to);
        sel_.setCursorHex(to);
        markHex(to);
    }
}

void BattleBoard::setCursor(int row, int column)
{
    unmarkHex(sel_.selectedHex());
    unmarkHex(sel_.targetHex());
    sel_.setSelectedHex(nullptr);
    sel_.setTargetHex(nullptr);
    unmarkHex(sel_.cursorHex());
    // A position off the board leaves the board with no cursor, unlike moveCursor, which then
    // keeps the old one. The two also take row and column in opposite order.
    sel_.setCursorHex(hexAt(row, column));
    markHex(sel_.cursorHex());
}

void BattleBoard::moveCursor(int column, int row)
{
    BattleHex* hex = hexAt(row, column);
    if (!hex)
        return;  // column 7 of an odd row, or off the board
    unmarkHex(sel_.cursorHex());
    sel_.setCursorHex(hex);
    markHex(hex);
}

void BattleBoard::showReach(BattleUnit& unit, int budget)
{
    if (!unit.hex)
        return;
    BattleHex& start = *unit.hex;
    // Strikes from where the unit stands and shots are offered only before it has moved.
    if (!unit.spent && !unit.moved) {
        for (BattleUnit* enemy : units) {
            if (enemy->side == unit.side || enemy->men <= 0 || !enemy->hex)
                continue;
            if (areAdjacent(start, *enemy->hex))
                enemy->markMeleeTarget(true);
            reachableHexes(start, 255, nullptr, true, enemy->hex, true, false);
            if (unit.shootingRange() >= enemy->hex->cost)
                enemy->markRangedTarget();
        }
    }
    // This search must come after the ones for the enemies, because the costs read below are those
    // of the latest search.
    reachableHexes(start, budget, &unit, false, nullptr, true, false);
    for (auto& row : grid_.rows())
        for (auto& hex : row) {
            if (hex->cost == 255)
                continue;
            if (!hex->unit) {
                hex->highlighted = 1;
                const int c = hex->cost;
                // Picks the outer edge of the reach, a cost equal to the budget or one less. With
                // a budget of 5 these are the empty hexes of cost 4 and 5, and living enemies
                // beside them are marked for melee.
                if (budget - 2 < c && c < budget + 1)
                    for (BattleHex* n : neighbours(*hex))
                        if (n && n->unit && n->unit->side != unit.side && n->unit->men > 0)
                            n->unit->markMeleeTarget(false);
            } else if (hex->unit->side != unit.side && unit.moved) {
                // The adjacency test above is skipped for a unit that has moved, so enemies to
                // which the search gave a cost are marked here instead.
                hex->unit->markMeleeTarget(false);
            }
        }
    unmarkHex(sel_.selectedHex());
    unmarkHex(sel_.targetHex());
    unmarkHex(sel_.cursorHex());
    sel_.setTargetHex(nullptr);
    sel_.setCursorHex(&start);
    sel_.setSelectedHex(sel_.cursorHex());
    markHex(&start);
    sel_.setClickState(UnitSelected);
}

void BattleBoard::selectUnit(BattleUnit* unit, bool force)
{
    if (!unit)
        return;
    // The old selection goes even when nothing replaces it: with the move range switched off and
    // no force, no unit is selected afterwards.
    clearHighlights();
    clearSelection(true);
    if (showMoveRange_ || force)
        showReach(*unit, unit->movementLeft());
}

BattleUnit* BattleBoard::cycleUnit(BattleUnit* unit, UnitCycle cycle)
{
    if (!unit || unit->side == turn_.computerSide())
        return nullptr;
    const auto found = std::find(units.begin(), units.end(), unit);
    if (found == units.end())
        return nullptr;
    const size_t start = size_t(found - units.begin());
    const size_t count = units.size();
    for (size_t step = 1; step < count; ++step) {
        // Going back adds count minus step, which keeps the index from turning negative. With five
        // units and a start at 1, the steps back visit 0, 4, 3 and 2; the starting unit itself is
        // not tried.
        BattleUnit* candidate = units[(start + (cycle.forward ? step : count - step)) % count];
        // canAct comes last because it may search the whole board, and the searches overwrite the
        // costs left in the hexes.
        if (candidate->side == unit->side && candidate->men > 0 && !candidate->spent && canAct(*candidate)) {
            selectUnit(candidate, cycle.force);
            return candidate;
        }
    }
    // A living unit is selected again even when it is spent; a dead one is returned without being
    // selected.
    if (unit->men > 0)
        selectUnit(unit, cycle.force);
    return unit;
}

bool BattleBoard::canAct(BattleUnit& unit)
{
    if (unit.men <= 0 || unit.spent || !unit.hex)
        return false;
    BattleHex& start = *unit.hex;
    if (!unit.moved)
        for (const BattleUnit* enemy : units) {
            if (enemy->side == unit.side || enemy->men <= 0 || !enemy->hex)
                continue;
            if (areAdjacent(start, *enemy->hex))
                return true;
            // Checking the range against zero first spares units that cannot shoot a distance
            // search for each enemy.
            if (unit.shootingRange() > 0 && unit.shootingRange() >= hexDistance(start, *enemy->hex))
                return true;
        }
    reachableHexes(start, unit.movementLeft(), &unit, false, nullptr, true, false);
    for (const auto& row : grid_.rows())
        for (const auto& hex : row)
            if (hex->cost != 255 && !hex->unit)
                return true;
    return false;
}

int BattleBoard::terrainLabel(const BattleHex& hex)
{
    // The bridge is tested before the river edge, so a bridge hex that also has an edge is still
    // named a bridge.
    if (hex.terrain == kTerrainBridge)
        return int(TextId::Label::TerrainBridge);
    if (hex.hasEdge)
        return int(TextId::Label::TerrainRiver);
    // Relies on the plain label and those after it standing in the order of the battle terrain
    // codes: code 2 picks the second label after the plain one.
    return int(TextId::Label::TerrainPlain) + hex.battleTerrain();
}

std::string BattleBoard::hexTooltip(const BattleHex& hex, const std::string& unitName,
                                    const std::string& terrainName) const
{
    // Longer names are cut, not overrun: snprintf keeps at most 49 bytes and the closing zero.
    char buffer[50];
    if (hex.unit)
        std::snprintf(buffer, sizeof buffer, " %s\n%s", unitName.c_str(), terrainName.c_str());
    else
        std::snprintf(buffer, sizeof buffer, " %s", terrainName.c_str());
    return buffer;
}

bool BattleBoard::meleeFlag(const BattleHex& hovered) const
{
    const BattleHex* selected = sel_.selectedHex();
    if (!selected || !selected->unit || !hovered.unit || hovered.unit->side == selected->unit->side ||
        !hovered.unit->meleeTarget)
        return false;
    if (areAdjacent(*sel_.selectedHex(), hovered))
        return true;
    // An enemy out of contact counts only while a target is being chosen and it is among the
    // targets on offer.
    return sel_.clickState() == ChoosingTarget && sel_.isTarget(&hovered);
}

void BattleBoard::beginTurn(uint8_t side)
{
    clearSelection(true);
    for (auto& row : grid_.rows())
        for (auto& hex : row) {
            hex->highlighted = 0;
            if (hex->unit) {
                hex->unit->resetMarks();
                // The spent flags have to be cleared before the first unit is looked for below,
                // because canAct refuses a spent unit.
                hex->unit->setSpent(false);
            }
        }
    if (side == turn_.computerSide()) {
        lockInput(true);
    } else {
        // The first unit that can act is made current (the first living one when none can).
        BattleUnit* first = nullptr;
        for (BattleUnit* unit : units) {
            if (unit->side != side || unit->men <= 0)
                continue;
            if (!first)
                first = unit;
            if (canAct(*unit)) {
                first = unit;
                break;
            }
        }
        if (first) {
            clearHighlights();
            clearSelection(true);
            if (showMoveRange_)
                showReach(*first, first->movementLeft());
        }
        lockInput(false);
    }
    turn_.setCurrentSide(side);
    playEffect(SoundEffect::Gong);
}

void BattleBoard::onUnitDied(BattleHex* hex)
{
    // A hex whose unit still has men is left alone, so this can be called after an exchange
    // without knowing who fell. The dead unit stays in the board's list, which is why the loops
    // over units test the men.
    if (!hex || !hex->unit || hex->unit->men > 0)
        return;
    BattleUnit* dead = hex->unit;
    const std::array<BattleHex*, 6> around = neighbours(*hex);
    hex->highlighted = 0;
    dead->resetMarks();
    hex->unit = nullptr;
    // The ring over the hex goes with the unit: nothing is left there to point at.
    if (sel_.cursorHex() == hex) {
        unmarkHex(hex);
        sel_.setCursorHex(nullptr);
    }
    for (BattleHex* n : around) {
        BattleUnit* other = n ? n->unit : nullptr;
        // Enemies that have not moved yet keep their turn, as they may still walk. One that has
        // moved stays active only while a living foe stands next to it: with two beside it, the
        // fall of the first changes nothing and the fall of the second spends it.
        if (!other || other->side == dead->side || !other->moved)
            continue;
        bool friendLeft = false;
        for (BattleHex* m : neighbours(*n))
            if (m && m->unit && m->unit->side == dead->side && m->unit->men > 0)
                friendLeft = true;
        if (!friendLeft)
            other->setSpent(true);
    }
}

void BattleBoard::requestAllDone()
{
    turn_.requestAllDone();
    clearHighlights();
}

bool BattleBoard::sideAlive(uint8_t side) const
{
    for (const BattleUnit* unit : units)
        if (unit->side == side && unit->men > 0)
            return true;
    return false;
}

void BattleBoard::update(uint8_t currentSide_)
{
    if (turn_.battleEndAsked()) {
        const bool a = sideAlive(turn_.firstSide());
        const bool b = sideAlive(uint8_t(!turn_.firstSide()));
        // A requested end is dropped while both sides still have living units, and the battle goes
        // on.
        if (a && b) {
            turn_.battleGoesOn();
        } else {
            clearHighlights();
            showResult(turn_.decideWinner({.firstAlive = a, .otherAlive = b}, currentSide_));
            turn_.endBattle();
            lockInput(false);
        }
    }
    turn_.settleAllDone();
    for (BattleUnit* unit : units)
        unit->updatePulse(clock_.frameMilliseconds);
    // Walks advance before missiles, so a flight started by a walk's callback gets its first step
    // in the same update. A battle end asked for by a callback here is judged at the next update.
    mover_.update(clock_);
    missile_.update(clock_);
}

void BattleBoard::showResult(bool victory)
{
    if (SoundsManager* sounds = SoundsManager::existing())
        sounds->stopMusic();
    playEffect(victory ? SoundEffect::Victory : SoundEffect::Defeat);
    turn_.setVictoryShown(victory);
    if (presenter_)
        presenter_->result(victory);
    lockInput(false);
}

void BattleBoard::presentUnitDestroyed(BattleUnit& unit)
{
    if (presenter_)
        presenter_->unitDestroyed(unit);
}

void BattleBoard::presentMen(BattleUnit& unit)
{
    if (presenter_)
        presenter_->menChanged(unit);
}

void BattleBoard::presentHit(BattleHex& hex, int losses)
{
    if (presenter_)
        presenter_->hit(hex, losses);
}

std::string BattleBoard::dump() const
{
    // Per hex three characters: the terrain as a letter ('a' + code, '~' a river, '=' a bridge,
    // '#' impassable), then the unit as side digit and men in hex, or "..".
    std::string out;
    for (int r = 0; r < kRows; ++r) {
        // Two spaces are half of the four characters a hex takes up, three for its content and one
        // gap, so odd rows appear shifted by half a hex.
        if (r & 1)
            out += "  ";
        for (int c = 0; c < rowSize(r); ++c) {
            const BattleHex& hex = *grid_.rows()[size_t(r)][size_t(c)];
            char t = hex.terrain == kTerrainBridge ? '=' : hex.terrain == kTerrainRiver ? '~' : char('a' + (hex.terrain % 26));
            // An impassable river keeps its own sign, while an impassable bridge is shown as
            // blocked.
            if (hex.impassable && hex.terrain != kTerrainRiver)
                t = '#';
            out += t;
            if (hex.unit) {
                out += char('0' + hex.unit->side);
                // Fifteen men or more all show as F and anything below zero as 0, so a unit of
                // side 1 with 20 men reads 1F.
                out += "0123456789ABCDEF"[std::clamp<int>(hex.unit->men, 0, 15)];
            } else {
                out += "..";
            }
            out += ' ';
        }
        out += '\n';
    }
    return out;
}

