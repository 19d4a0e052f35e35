// The battle board's grid: its hexes, their bits, neighbours and screen places, and the searches.
#include "game/battle/BattleGrid.h"

#include "game/battle/BattleBoard.h"
#include "game/framework/LayersManager.h"
#include "game/world/HexGrid.h"

#include <bit>
#include <cassert>
#include <deque>
#include <utility>

// Lays out the hexes and finds them again by board place, by bit or by screen point. The path
// searches share one heap and leave their results in the hexes: reachableHexes resets every hex
// and then fills in cost and previous, and pathCost and hexDistance run it and read the target's
// cost. A new search therefore wipes the trail of the one before. The distance sums are a separate
// tally that grows from call to call until clearDistanceSums resets it.
BattleGrid::BattleGrid(BattleBoard* board)
{
    const LayersManager* layers = LayersManager::existing();
    if (layers && layers->toCameraX(80) > 0.0f) {
        hexWidth_ = layers->toCameraX(80);
        hexHeight_ = layers->toCameraY(80);
        leftEdge_ = layers->leftEdge();
        topEdge_ = layers->toCameraY(35) * 1.875f - layers->toCameraY(300);
    } else {
        // No display: the proportions of a 1024 x 768 view two camera units wide.
        hexWidth_ = 80.0f / 512.0f;
        hexHeight_ = 80.0f / 384.0f;
        leftEdge_ = -1.0f;
        topEdge_ = 35.0f / 384.0f * 1.875f - 300.0f / 384.0f;
    }
    for (int r = 0; r < kRows; ++r) {
        rows_[size_t(r)].clear();
        for (int c = 0; c < rowSize(r); ++c) {
            auto hex = std::make_unique<BattleHex>();
            hex->board = board;
            hex->column = uint8_t(c);
            hex->row = uint8_t(r);
            // Odd rows sit half a hex to the right. Without a display, column 3 of row 1 gets x =
            // -1 + 3 * 0.15625 + 0.078125 = -0.453125.
            hex->x = leftEdge_ + float(c) * hexWidth_ + ((r & 1) ? 0.5f * hexWidth_ : 0.0f);
            hex->y = topEdge_ + float(r) * hexHeight_;
            rows_[size_t(r)].push_back(std::move(hex));
        }
    }
}

bool BattleGrid::hexExists(int column, int row)
{
    return row >= 0 && row < kRows && column >= 0 && column < rowSize(row);
}

// The row comes first here but the column comes first in hexExists and bitOf; swapped arguments
// still compile and can name another hex.
BattleHex* BattleGrid::hexAt(int row, int column) const
{
    return hexExists(column, row) ? rows_[size_t(row)][size_t(column)].get() : nullptr;
}

uint64_t BattleGrid::bitOf(int column, int row)
{
    // The even rows take bits 0 to 23, eight each, and the odd rows 24 to 44, seven each. Column 3
    // of row 3 is 24 + 7 + 3 = bit 34, which hexOfBit turns back with the same constants.
    const int index = (row & 1) ? 24 + (row / 2) * 7 + column : (row / 2) * 8 + column;
    return uint64_t(1) << index;
}

BattleHex* BattleGrid::hexOfBit(uint64_t mask) const
{
    if (mask == 0)
        return nullptr;
    // Of several set bits the lowest decides.
    const int bit = std::countr_zero(mask);
    if (bit <= 23)
        return hexAt((bit / 8) * 2, bit % 8);
    if (bit <= 44)
        return hexAt(((bit - 24) / 7) * 2 + 1, (bit - 24) % 7);
    return nullptr;
}

std::array<BattleHex*, 6> BattleGrid::neighbours(const BattleHex& hex) const
{
    const std::array<HexGrid::Cell, 6> cells = HexGrid::neighbours({hex.column, hex.row});
    std::array<BattleHex*, 6> around{};
    for (size_t i = 0; i < cells.size(); ++i)
        around[i] = hexAt(cells[i].row, cells[i].column);
    return around;
}

bool BattleGrid::areAdjacent(const BattleHex& hex, const BattleHex& other) const
{
    for (BattleHex* n : neighbours(hex))
        if (n == &other)
            return true;
    return false;
}

bool BattleGrid::enemyAdjacent(const BattleHex& hex, uint8_t side) const
{
    // A dead unit still on its hex (automatic resolution of a board battle) is nobody.
    for (BattleHex* n : neighbours(hex))
        if (n && n->unit && n->unit->side != side && n->unit->men > 0)
            return true;
    return false;
}

BattleHex* BattleGrid::hexAtPoint(float x, float y) const
{
    for (const auto& row : rows_)
        for (const auto& hex : row) {
            // The hit area starts a third of a hex below y. At scale 1 the areas of neighbouring
            // rows meet, and a point on the shared border goes to the hex that comes first in row
            // order.
            const float top = hex->y + hexHeight_ / 3.0f * hex->scale;
            if (x >= hex->x && x <= hex->x + hexWidth_ * hex->scale && y >= top &&
                y <= hex->y + (hexHeight_ / 3.0f + hexHeight_) * hex->scale)
                return hex.get();
        }
    return nullptr;
}

uint64_t BattleGrid::reachableHexes(BattleHex& start, int budget, const BattleUnit* unit, bool ignoreCosts,
                                     const BattleHex* target, bool markAllEnemies, bool markBorderingEnemies)
{
    if (!unit)
        ignoreCosts = true;
    for (auto& row : rows_)
        for (auto& hex : row) {
            hex->cost = 255;
            hex->previous = nullptr;
            hex->heapIndex = 0;
        }
    IndexedHeap<BattleHex, BattleHexHeapOrder>& heap = searchHeap_;

    uint64_t result = 0;
    start.cost = 0;
    // The start is its own previous hex, so a walk back along the trail can tell where to stop;
    // null means the hex was not reached.
    start.previous = &start;
    heap.push(&start);
    while (!heap.empty()) {
        BattleHex* popped = heap.pop();
        result |= bitOfHex(*popped);
        if (popped == target)
            break;
        for (BattleHex* n : neighbours(*popped)) {
            if (!n)
                continue;
            int e;
            if (ignoreCosts) {
                e = popped->cost + 1;
            } else {
                const int m = unit->moveCost(n->battleTerrain());
                // A move cost of 255 bars the hex, since 255 is never below a stored cost. An e
                // that passes the test below is at most 254 and fits the byte.
                e = m == 255 ? 255 : popped->cost + m;
            }
            if (!(e < n->cost && e <= budget))
                continue;
            if (!ignoreCosts && n->unit && n->unit->side != unit->side) {
                // An enemy's hex gets a cost and a trail but is not pushed, so paths end there and
                // never run through it. The step before it must be empty or the mover's own hex,
                // because the attacker has to stand there. Hexes of the mover's own side are
                // crossed and appear in the result.
                if ((!popped->unit || popped->unit == unit) && (n == target || markAllEnemies)) {
                    result |= bitOfHex(*n);
                    n->cost = uint8_t(e);
                    n->previous = popped;
                } else if (markBorderingEnemies && n->cost == 255) {
                    // This mark leaves the cost at 255, so the hex is in the mask while its cost
                    // still says no path.
                    result |= bitOfHex(*n);
                    n->previous = popped;
                }
                continue;
            }
            n->cost = uint8_t(e);
            n->previous = popped;
            // A hex already in the heap has just become cheaper and must move up, or the heap
            // would pop hexes out of cost order.
            if (n->heapIndex == 0)
                heap.push(n);
            else
                heap.siftUp(size_t(n->heapIndex));
        }
    }
    // An early stop leaves hexes in the heap: the next search must find them out of it.
    heap.release();
    return result;
}

// Gives 255 when no path exists. Naming the target lets an enemy's hex receive a cost; without a
// unit each step counts 1.
int BattleGrid::pathCost(BattleHex& from, BattleHex& to, const BattleUnit* unit)
{
    reachableHexes(from, 255, unit, unit == nullptr, &to, unit == nullptr, false);
    return to.cost;
}

int BattleGrid::hexDistance(BattleHex& from, BattleHex& to)
{
    reachableHexes(from, 255, nullptr, true, &to, true, false);
    return to.cost;
}

// Adds to each reached hex its steps from the start, breadth first; the start itself gains
// nothing, and hexes cut off by impassable ones keep their sum.
void BattleGrid::addDistancesFrom(const BattleHex& start, bool throughImpassable)
{
    std::deque<std::pair<const BattleHex*, int>> queue{{&start, 0}};
    uint64_t visited = 0;
    while (!queue.empty()) {
        const auto [hex, distance] = queue.front();
        queue.pop_front();
        visited |= bitOfHex(*hex);
        for (BattleHex* n : neighbours(*hex)) {
            if (!n || (visited & bitOfHex(*n)) || (n->impassable && !throughImpassable))
                continue;
            // Marked when queued, not when taken out, so a hex with several queued neighbours is
            // counted once.
            visited |= bitOfHex(*n);
            queue.emplace_back(n, distance + 1);
            assert(n->distanceSum + distance + 1 <= 255);
            n->distanceSum = uint8_t(n->distanceSum + distance + 1);
        }
    }
}

void BattleGrid::clearDistanceSums()
{
    for (auto& row : rows_)
        for (auto& hex : row)
            hex->distanceSum = 0;
}
