// Whole battles played without a window.
#include "ScriptedBattle.h"

#include "engine/core/GameRandom.h"
#include "game/app/Game.h"
#include "game/battle/BattleRandom.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/world/ArmiesManager.h"
#include "game/world/UnitLite.h"

#include <algorithm>
#include <map>

namespace ScriptedBattle {

// Plays whole battles frame by frame without a window and collects what came out.
// adoptShippedUnitTypes() installs the unit type table that the types drawn by randomArmy() index,
// and play() sets up a BattleController and updates it until the battle ends or a limit is
// reached. The computer side's orders come from ScriptedAI::step(), the human side's from
// humanOrder() as simulated clicks. Both follow the same simple plan: strike an adjacent enemy,
// else shoot at the nearest, else step towards one. Both random streams are seeded from one
// number, so a battle can be repeated.
void adoptShippedUnitTypes()
{
    // type: class, movement, melee, second, defence, ranged, range, ammunition (data/schema.rules)
    static const int kRows[28][8] = {
        {1, 2, 3, 5, 4, 0, 0, 0}, {0, 3, 3, 2, 2, 0, 0, 0}, {1, 2, 4, 6, 5, 0, 0, 0}, {0, 3, 3, 2, 2, 2, 2, 2},
        {1, 2, 5, 7, 6, 0, 0, 0}, {1, 2, 5, 7, 5, 0, 0, 0}, {0, 3, 5, 3, 3, 0, 0, 0}, {0, 3, 4, 3, 3, 3, 2, 3},
        {1, 2, 6, 8, 6, 0, 0, 0}, {1, 2, 7, 7, 6, 0, 0, 0}, {1, 2, 6, 8, 7, 0, 0, 0}, {0, 3, 6, 4, 4, 0, 0, 0},
        {0, 3, 7, 5, 5, 2, 2, 2}, {3, 4, 5, 3, 2, 2, 2, 2}, {3, 4, 5, 3, 3, 2, 2, 2}, {2, 5, 4, 2, 2, 3, 2, 3},
        {2, 5, 6, 3, 3, 0, 0, 0}, {3, 4, 7, 3, 3, 0, 0, 0}, {3, 4, 4, 3, 3, 4, 3, 4}, {3, 4, 7, 4, 4, 3, 2, 3},
        {2, 4, 8, 4, 5, 0, 0, 0}, {2, 4, 9, 5, 6, 0, 0, 0}, {4, 3, 2, 1, 1, 3, 3, 5}, {4, 3, 2, 1, 1, 4, 3, 4},
        {4, 3, 2, 2, 2, 5, 4, 5}, {4, 2, 3, 2, 3, 6, 4, 5}, {4, 3, 3, 2, 3, 7, 4, 6}, {4, 3, 3, 3, 3, 7, 5, 5},
    };
    UnitStatsTable table;
    for (int type = 0; type < 28; ++type) {
        const int* r = kRows[type];
        // The casts are needed because braces refuse a narrowing from int to uint8_t; the class
        // stays an int.
        table[type] = UnitTypeStats{r[0], uint8_t(r[1]), uint8_t(r[2]), uint8_t(r[3]), uint8_t(r[4]),
                                    uint8_t(r[5]), uint8_t(r[6]), uint8_t(r[7])};
    }
    std::map<int, std::vector<Army*>> nations;
    // The bare subscript inserts an empty army list, so that each key from 0 to 43 exists.
    for (int key = 0; key < 44; ++key)
        nations[key];
    ArmiesManager::instance()->adoptLoaded(std::move(nations), std::move(table));
    // A single battle: removing units tells no strategic AI.
    GameModeSettings::instance()->setSessionKind(2);
}

// Draws the unit count and then type, experience and men for each unit; changing that order
// changes the army a seed gives. There are 1 to 6 units, and the 1 added to the men keeps a draw
// of 0 from making a dead unit.
std::unique_ptr<Army> randomArmy(int owner, SetupRandom& random)
{
    auto army = std::make_unique<Army>(owner, false, 0);
    const int count = 1 + int(random.next() % 6);
    for (int i = 0; i < count; ++i) {
        // One draw a statement: the order of arguments differs between compilers.
        const int type = int(random.next() % 28);
        const uint8_t experience = uint8_t(random.next() % 8);
        const uint8_t men = uint8_t(1 + random.next() % 10);
        army->addUnit(std::make_unique<UnitLite>(owner, type, experience, men), true);
    }
    return army;
}

namespace {

// The living enemy nearest to the hex (by steps), or null.
BattleUnit* nearestEnemy(BattleBoard& board, BattleHex& from, uint8_t side, int* distance)
{
    // Dead units and those without a hex are passed over. With no enemy left, the distance handed
    // back is the starting 1000, larger than a real one, and among equals the first in unit order
    // stays.
    BattleUnit* best = nullptr;
    int bestDistance = 1000;
    for (BattleUnit* unit : board.allUnits())
        if (unit->side != side && unit->men > 0 && unit->hex) {
            const int d = board.hexDistance(from, *unit->hex);
            if (d < bestDistance) {
                best = unit;
                bestDistance = d;
            }
        }
    if (distance)
        *distance = bestDistance;
    return best;
}

// The reachable empty hex nearest an enemy (first in board order among equals).
BattleHex* bestStep(BattleBoard& board, BattleUnit& unit, int budget)
{
    // One bit for each hex; the board's 45 fit into 64.
    const uint64_t reach = board.reachableHexes(*unit.hex, budget, &unit, false, nullptr, false, false);
    BattleHex* best = nullptr;
    int bestDistance = 1000;
    for (int r = 0; r < BattleBoard::kRows; ++r)
        for (int c = 0; c < BattleBoard::rowSize(r); ++c) {
            BattleHex* hex = board.hexAt(r, c);
            // The unit's own hex is occupied too, so staying put is not a candidate, and the step
            // chosen may be no nearer to the enemy than the start.
            if (!(reach & BattleBoard::bitOfHex(*hex)) || hex->unit)
                continue;
            // Without an enemy this becomes 1000, which is not below bestDistance, so the function
            // returns null.
            int d = 0;
            nearestEnemy(board, *hex, unit.side, &d);
            if (d < bestDistance) {
                best = hex;
                bestDistance = d;
            }
        }
    return best;
}

BattleHex* adjacentEnemy(BattleBoard& board, BattleHex& hex, uint8_t side)
{
    // A neighbour entry can be null and is tested first; the first living enemy in neighbour order
    // is taken.
    for (BattleHex* n : board.neighbours(hex))
        if (n && n->unit && n->unit->side != side && n->unit->men > 0)
            return n;
    return nullptr;
}

}  // namespace

// Serves both a new turn and the return from an animation. While an order is pending, the list of
// units that have acted must survive, or they would act again in the same turn.
void ScriptedAI::beginTurn()
{
    if (waiting) {
        waiting = false;  // the board resumes after an animation
        return;
    }
    acted.clear();
}

// Gives at most one order a call and then does nothing until beginTurn() clears the waiting flag.
// Units are taken in board order, each once a turn.
void ScriptedAI::step()
{
    if (waiting)
        return;
    BattleBoard& board = controller.board();
    const uint8_t side = controller.computerSide;
    for (BattleUnit* unit : board.allUnits()) {
        if (unit->side != side || unit->men <= 0 || !unit->hex ||
            std::find(acted.begin(), acted.end(), unit) != acted.end())
            continue;
        // Noted before anything is tried, so a unit that finds nothing to do is not tried again;
        // actions counts it as well.
        acted.push_back(unit);
        ++actions;
        BattleHex& from = *unit->hex;
        // Set before the order goes out: the order receives this object, and setting the flag
        // afterwards would overwrite a beginTurn() made during the call.
        waiting = true;
        if (BattleHex* target = adjacentEnemy(board, from, side)) {
            // Start and destination are the same hex: an attack without a move.
            board.orders().aiMoveAndAttack(from, from, *target, this);
            return;
        }
        int distance = 0;
        BattleUnit* enemy = nearestEnemy(board, from, side, &distance);
        if (enemy && unit->ammunition > 0 && unit->rangeAt(kTerrainOwnHex) >= distance) {
            board.orders().aiShoot(from, *enemy->hex, this);
            return;
        }
        // Uses the full movement, where humanOrder() uses what is left of it.
        BattleHex* to = bestStep(board, *unit, unit->movement);
        if (to) {
            if (BattleHex* target = adjacentEnemy(board, *to, side))
                board.orders().aiMoveAndAttack(from, *to, *target, this);
            else
                board.orders().aiMove(from, *to, this);
            return;
        }
        // No order was given, so nothing would come back to clear the flag; left set, it would
        // block the next step() call.
        waiting = false;
    }
    // Reached when each living unit of the side has had its try.
    controller.aiEndsTurn();
}

namespace {

void clickAt(BattleBoard& board, uint8_t side, const BattleHex& hex)
{
    // Aims at the middle of the width and 5/6 of the height (1/3 + 1/2), in the lower part of the
    // hex's picture.
    board.orders().onPrimaryClick(side, hex.x + 0.5f * board.hexWidth(),
                                  hex.y + board.hexHeight() * (1.0f / 3.0f + 0.5f));
}

bool animating(const BattleBoard& board)
{
    return !board.mover().idle() || !board.missile().idle() || board.turn().allDoneRequested() ||
           board.turn().allDone();
}

// One order of the human side; false when no unit can act (the turn is ended).
bool humanOrder(BattleController& controller)
{
    BattleBoard& board = controller.board();
    const uint8_t side = controller.currentSide;
    // A pending choice of target is answered before the loop, whose clearSelection() would drop
    // it.
    if (board.selection().clickState() == 2 && !board.selection().targetHexes().empty()) {
        clickAt(board, side, *board.selection().targetHexes().front());
        return true;
    }
    for (BattleUnit* unit : board.allUnits()) {
        if (unit->side != side || unit->men <= 0 || unit->spent || !unit->hex)
            continue;
        // Start from an idle selection, so the click on the unit is not taken as an order for the
        // one selected before.
        board.clearSelection(true);
        board.selection().setClickState(BattleBoard::Idle);
        clickAt(board, side, *unit->hex);
        // The click did not select the unit, so the next one is tried.
        if (board.selection().clickState() != 1)
            continue;
        if (BattleHex* target = adjacentEnemy(board, *unit->hex, side)) {
            clickAt(board, side, *target);
            return true;
        }
        int distance = 0;
        BattleUnit* enemy = nearestEnemy(board, *unit->hex, side, &distance);
        // Relies on the mark the board puts on targets instead of working out the range. Just the
        // nearest enemy is looked at, so a marked one further off is not shot at.
        if (enemy && enemy->rangedTarget) {
            clickAt(board, side, *enemy->hex);
            return true;
        }
        if (BattleHex* to = bestStep(board, *unit, unit->movementLeft())) {
            clickAt(board, side, *to);
            return true;
        }
        // Nothing to do: the unit ends its action.
        unit->setSpent(true);
    }
    controller.endTurn();
    return false;
}

}  // namespace

Outcome play(const BattleGroundRecord& ground, Army& human, Army& computer, uint32_t seed, int turnCap)
{
    // Two separate streams; both need the seed, or the same seed could play out differently.
    Kestra::GameRandom::seed(seed);
    ShuffleRandom::shared().seed(seed);
    Outcome outcome;
    {
        BattleController controller(&computer, &human, std::make_unique<GeneratedBattleGroundCreator>(&ground),
                                    false, false);
        // Set before enter(), so that the factory is in place when the battle starts.
        controller.aiFactory = [](BattleController& c) { return std::make_unique<ScriptedAI>(c); };
        controller.board().clock().instant = true;
        controller.board().setShowMoveRange(false);
        controller.enter();
        controller.endDeployment();
        int lastSwitchSide = -1;
        // The frame limit ends a battle that hangs; finished then stays false.
        for (outcome.frames = 0; outcome.frames < 100000; ++outcome.frames) {
            const uint8_t sideBefore = controller.currentSide;
            controller.update();
            BattleBoard& board = controller.board();
            if (board.turn().battleOver())
                break;
            // The first frame counts as a turn as well. With a cap of 2, the start makes 1, the
            // first change of side 2, and the second 3, which is over the cap and resolves the
            // battle automatically.
            if (controller.currentSide != sideBefore || lastSwitchSide < 0) {
                lastSwitchSide = controller.currentSide;
                if (++outcome.turns > turnCap && !outcome.autoResolved) {
                    controller.autoResolve();
                    outcome.autoResolved = true;
                    continue;
                }
            }
            // A human order waits until the side is on turn, nothing moves or flies and input is
            // open; after an automatic resolve none is given.
            if (controller.state == BattleController::HumanPlays && controller.currentSide != controller.computerSide &&
                !animating(board) && !GameStateStack::instance()->inputLocked() && !outcome.autoResolved)
                humanOrder(controller);
        }
        BattleBoard& board = controller.board();
        outcome.finished = board.turn().battleOver();
        outcome.log = board.dump();
        // Adds side, men and kills of each unit to the dump, such as "0:7/3 ", so that comparing
        // two logs also compares the losses.
        for (const BattleUnit* unit : board.allUnits())
            outcome.log += std::to_string(unit->side) + ":" + std::to_string(unit->men) + "/" +
                           std::to_string(unit->kills) + " ";
        for (const BattleUnit* unit : board.allUnits()) {
            // The first side belongs to the computer's army, as in the constructor call above. The
            // records keep plain pointers, so the caller's armies must outlive the outcome.
            const Army* army = unit->side == board.turn().firstSide() ? &computer : &human;
            outcome.units.push_back(
                UnitRecord{unit->source, army, unit->men, unit->kills, unit->source ? unit->source->experience : 0});
        }
        // Comes after the records are taken, so they hold the experience from before the results
        // are written.
        controller.writeResults();
    }
    return outcome;
}

}  // namespace ScriptedBattle
