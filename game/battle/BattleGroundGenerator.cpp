// The battlefield generator.
#include "game/battle/BattleGroundGenerator.h"

#include "game/battle/BattleRandom.h"

#include <algorithm>

namespace {

// Covers a board with terrain by quota, optionally cuts a river with bridges through it, and hands
// the finished cells to a canvas. The run method turns percentages into hex counts, then repeats
// patchStep or growthStep until fill has placed what is left and clears the running flag. Both
// ways place the terrain with the largest quota first and share the counters placed and
// placedOfCurrent, which must move together with the cells. The river comes after the terrain,
// because bridges overwrite it. Every choice draws from one random stream, so the order of the
// draws is part of the result.
uint32_t below(uint32_t n)
{
    return BattleRandom::draw() % n;
}

// The edge of a facing its neighbour b: 0 upper left, 1 upper right, 2 right, 3 lower right,
// 4 lower left, 5 left.
uint8_t edgeFacing(const BattleGroundGenerator::Cell& a, const BattleGroundGenerator::Cell& b)
{
    // Odd rows lie half a hex to the right, so the cell with the same column in the row above is
    // at the upper right of an even cell but at the upper left of an odd one. The answer holds
    // only for adjacent cells.
    const bool even = (a.row & 1) == 0;
    if (b.row == a.row)
        return b.column < a.column ? 5 : 2;
    if (b.row < a.row)
        return even ? (b.column == a.column ? 1 : 0) : (b.column == a.column ? 0 : 1);
    return even ? (b.column == a.column ? 3 : 4) : (b.column == a.column ? 4 : 3);
}

}  // namespace

BattleGroundGenerator::Cell* BattleGroundGenerator::cell(int row, int column)
{
    if (row < 0 || row >= int(cells.size()) || column < 0 || column >= int(cells[size_t(row)].size()))
        return nullptr;
    return &cells[size_t(row)][size_t(column)];
}

const BattleGroundGenerator::Cell* BattleGroundGenerator::cellAt(int row, int column) const
{
    return const_cast<BattleGroundGenerator*>(this)->cell(row, column);
}

// The two cells of the same row come first. growthSweep relies on this order when it treats
// indices from 2 up as steps to another row.
std::array<BattleGroundGenerator::Cell*, 6> BattleGroundGenerator::neighbours(const Cell& c)
{
    const int r = c.row;
    const int col = c.column;
    const int diagonal = (r & 1) ? col + 1 : col - 1;
    return {cell(r, col + 1), cell(r, col - 1), cell(r + 1, col), cell(r + 1, diagonal), cell(r - 1, col),
            cell(r - 1, diagonal)};
}

std::array<const BattleGroundGenerator::Cell*, 6> BattleGroundGenerator::neighboursOf(const Cell& c) const
{
    const auto found = const_cast<BattleGroundGenerator*>(this)->neighbours(c);
    return {found[0], found[1], found[2], found[3], found[4], found[5]};
}

// Counts the neighbours that exist: 6 inside the board, fewer at its border. placeBridges reads
// the river's way to and from the border out of this number.
int BattleGroundGenerator::borderCount(const Cell& c) const
{
    int count = 0;
    for (const Cell* n : neighboursOf(c))
        if (n)
            ++count;
    return count;
}

void BattleGroundGenerator::chooseDominant()
{
    current = 0;
    // On a tie the later quota wins: counts 5, 9, 9 choose index 2.
    for (size_t i = 1; i < quotas_.size(); ++i)
        if (quotas_[i].count >= quotas_[current].count)
            current = i;
}

// A cell that already has terrain is left alone and not counted. The last hex of a quota switches
// to the next terrain, so one patch can hold two terrains.
void BattleGroundGenerator::assign(Cell& c)
{
    if (c.terrain != kUnassigned)
        return;
    ++placed;
    ++placedOfCurrent;
    c.terrain = quotas_[current].terrain;
    c.blocked = quotas_[current].blocked ? 1 : 0;
    advance();
}

void BattleGroundGenerator::advance()
{
    if (placedOfCurrent != quotas_[current].count)
        return;
    // A spent quota drops to 0 so that chooseDominant passes over it while another still has hexes
    // to place.
    quotas_[current].count = 0;
    placedOfCurrent = 0;
    chooseDominant();
}

void BattleGroundGenerator::fill()
{
    for (auto& row : cells)
        for (Cell& c : row) {
            // Leaves only the inner loop, but the later rows then stop at their first cell too.
            if (placed >= total)
                break;
            assign(c);
        }
    running = false;
}

bool BattleGroundGenerator::belowShare(float share) const
{
    // The share keeps its single-precision value, the product is taken in double: 45 x 0.8f is
    // 36.0000005, so growth goes on at 36 placed hexes (in single precision it would be 36 exactly).
    return double(total) * double(share) > double(placed);
}

void BattleGroundGenerator::patchStep()
{
    // A random stream stuck on one value (all four words 0) would drop patches on the same hexes
    // for ever: after many patches that place nothing the fill takes over.
    if (!belowShare(kPatchShare) || idlePatches >= kMaxIdlePatches) {
        fill();
        return;
    }
    const uint16_t placedBefore = placed;
    // The row is drawn before the column here and after it in growthStep; swapping them would
    // change the board a given random stream yields.
    const int row = int(below(rowCount));
    const int column = int(below(colCount));
    // A centre that does not exist (column 7 of an odd row) still has its existing neighbours
    // assigned.
    Cell centre;
    centre.row = uint16_t(row);
    centre.column = uint16_t(column);
    if (Cell* c = cell(row, column))
        assign(*c);
    for (Cell* n : neighbours(centre))
        if (n)
            assign(*n);
    idlePatches = placed == placedBefore ? idlePatches + 1 : 0;
}

// Widens the current terrain by at most one ring of hexes. It returns false when nothing was
// claimed, either because no free neighbour was left or because every draw failed.
bool BattleGroundGenerator::growthSweep()
{
    const TerrainQuota& quota = quotas_[current];
    bool claimedAny = false;
    for (auto& row : cells)
        for (Cell& c : row) {
            // Growth also starts from the terrain finished before this one, since a new terrain
            // has no cell of its own yet.
            if (c.terrain != quota.terrain && c.terrain != seedTerrain)
                continue;
            const auto around = neighbours(c);
            for (size_t k = 0; k < around.size(); ++k) {
                Cell* n = around[k];
                if (!n || n->terrain != kUnassigned || n->claimed)
                    continue;
                // Up and down spread only on a draw, made after the checks above have passed.
                if (k >= 2 && !(below(100) > 40))
                    continue;
                // A claimed cell keeps its unassigned terrain until the sweep ends. Given its
                // terrain at once, it would spread further in the same sweep.
                n->claimed = 1;
                claimedAny = true;
                ++placed;
                ++placedOfCurrent;
                // The jump leaves both loops but still reaches the pass that turns claims into
                // terrain; a plain return would leave counted cells without any.
                if (placedOfCurrent >= quota.count)
                    goto swept;
            }
        }
swept:
    for (auto& row : cells)
        for (Cell& c : row)
            if (c.claimed) {
                c.claimed = 0;
                c.terrain = quota.terrain;
                c.blocked = quota.blocked ? 1 : 0;
            }
    return claimedAny;
}

void BattleGroundGenerator::growthStep()
{
    // The share is tested only between terrains, so a quota once begun may carry the board past
    // it.
    if (!belowShare(kGrowthShare)) {
        fill();
        return;
    }
    const uint16_t placedBefore = placed;
    if (placed == 0) {
        seedTerrain = quotas_[current].terrain;
        Cell* seed = nullptr;
        for (int tries = 0; tries < kMaxIdlePatches && !seed; ++tries) {
            const int column = int(below(colCount));
            const int row = int(below(rowCount));
            Cell* c = cell(row, column);
            if (c && c->terrain == kUnassigned)
                seed = c;
        }
        // The corner is free as a fallback, because nothing has been placed yet.
        assign(seed ? *seed : cells[0][0]);
    }
    // A sweep that claims nothing (the region is enclosed, or the quotas ask for more than the
    // board holds) ends the growth: the fill places the rest.
    while (placedOfCurrent < quotas_[current].count) {
        if (!growthSweep()) {
            fill();
            return;
        }
    }
    // Must be set before advance changes the current quota, so that the next terrain grows out of
    // the one just finished.
    seedTerrain = quotas_[current].terrain;
    advance();
    if (placed == placedBefore && placedOfCurrent == 0 && quotas_[current].count == 0)
        fill();  // nothing left to grow
}

// Sets the edges where the river enters and leaves the cell. With a cell before or after, the edge
// faces it; at an end of the river the edge points off the board.
void BattleGroundGenerator::markRiverCell(Cell& c, const Cell* before, const Cell* after)
{
    c.river = 1;
    c.blocked = 1;
    const int lastRow = rowCount - 1;
    if (before) {
        c.entryEdge = edgeFacing(c, *before);
    } else if (c.row == 0) {
        // A first cell whose successor lies in the same top row enters on the side away from it:
        // with the successor to the left, through the upper right edge. Otherwise a draw picks one
        // of the two upper edges.
        c.entryEdge = after && after->row == 0 ? (after->column <= c.column ? 1 : 0) : uint8_t(below(2));
    } else if (c.row == lastRow) {
        c.entryEdge = after && after->row == lastRow ? (after->column > c.column ? 4 : 3) : uint8_t(3 + below(2));
    } else {
        c.entryEdge = c.column == 0 ? 5 : 2;
    }
    if (after) {
        c.exitEdge = edgeFacing(c, *after);
    } else if (c.row == 0) {
        c.exitEdge = before && before->column < c.column ? 1 : 0;
    } else if (c.row == lastRow) {
        // In an even row the upper right neighbour has the same column, so 1 is added to make it
        // count as lying to the right. The river then leaves by the lower left, opposite its
        // entry.
        const int shift = (c.row & 1) == 0 ? 1 : 0;
        c.exitEdge = before && before->column + shift > c.column ? 4 : 3;
    } else {
        c.exitEdge = c.column == 0 ? 5 : 2;
    }
}

void BattleGroundGenerator::carveRiver()
{
    const int side = int(below(4));
    // The spans must be above 0, as below divides by them, so the board needs more than 4 rows.
    // With 6 rows and 8 columns a river starts in columns 1 to 4 or in rows 1 and 2.
    const int columnSpan = (colCount & 1) ? colCount - 5 : colCount - 4;
    int row = 0;
    int column = 0;
    int step = 1;
    switch (side) {
    case 0:
        column = 1 + int(below(uint32_t(columnSpan)));
        step = 1;
        break;
    case 1:
        row = 1 + int(below(uint32_t(rowCount - 4)));
        column = int(cells[size_t(row)].size()) - 1;
        step = -1;
        break;
    case 2:
        row = rowCount - 1;
        column = 1 + int(below(uint32_t(columnSpan)));
        step = -1;
        break;
    default:
        row = 1 + int(below(uint32_t(rowCount - 4)));
        column = 0;
        step = 1;
        break;
    }
    const bool vertical = side == 0 || side == 2;
    // In a vertical walk drift is the direction of a sidestep along the row, in a horizontal one
    // the row direction of a diagonal; 0 means none is under way.
    int drift = 0;
    int lastSide = 0;
    Cell* previous = nullptr;
    Cell* at = cell(row, column);
    riverPath.clear();
    // The walk always leaves the board; the bound only guards against a rule change.
    for (int steps = 0; at && steps < 256; ++steps) {
        const bool rowEven = (row & 1) == 0;
        const int r = int(below(100));
        if (vertical) {
            if (r <= 10) {
                if (drift == 0) {
                    // The sidestep goes on towards the side of the last diagonal. Turning back
                    // would put the new cell next to the one before last, and the river would
                    // touch itself.
                    drift = lastSide;
                    if (lastSide == 0)
                        drift = below(100) <= 50 ? 1 : -1;
                }
                column += drift;
            } else {
                row += step;
                // After a sidestep the diagonal keeps its direction for the same reason. To the
                // lower right, the column stays when leaving an even row and grows by 1 when
                // leaving an odd one.
                if (drift == 1) {
                    column += rowEven ? 0 : 1;
                    lastSide = 1;
                    drift = 0;
                } else if (drift == -1) {
                    column += rowEven ? -1 : 0;
                    lastSide = -1;
                    drift = 0;
                } else if (below(100) > 50) {
                    lastSide = rowEven ? 1 : -1;
                } else {
                    column += rowEven ? -1 : 1;
                    lastSide = rowEven ? -1 : 1;
                }
            }
        } else {
            // The column change of a diagonal step in the walking direction. Walking left it is -1
            // from an even row and 0 from an odd one; walking right it is 0 and 1.
            const int shift = side == 1 ? (rowEven ? step : 0) : (rowEven ? 0 : step);
            if (drift == 0) {
                if (r < 20) {
                    column += step;
                } else {
                    column += shift;
                    if (r < 60) {
                        row += 1;
                        drift = 1;
                    } else {
                        row -= 1;
                        drift = -1;
                    }
                }
            } else if (r < 70) {
                column += step;
                drift = 0;
            } else {
                column += shift;
                row += drift;
            }
        }
        Cell* next = cell(row, column);
        if (next) {
            markRiverCell(*at, previous, next);
            riverPath.push_back(at);
            previous = at;
            at = next;
        } else {
            // A walk that leaves the board from its very first cell makes no river: the path stays
            // empty and nothing is marked.
            if (previous) {
                markRiverCell(*at, previous, nullptr);
                riverPath.push_back(at);
            }
            at = nullptr;
        }
    }
    if (riverPath.empty())
        return;
    uint64_t visited = 0;
    placeBridges(const_cast<Cell*>(riverPath.front()), nullptr, visited);
}

// Follows the river and bridges it where it meets the border, calling itself for the stretch after
// the first arrival from inside. The visited mask is shared by these calls, so none goes back over
// an earlier stretch.
void BattleGroundGenerator::placeBridges(Cell* first, Cell* justLeft, uint64_t& visited)
{
    // Eight bits a row hold at most 8 rows and 8 columns. This numbering differs from
    // BattleGrid::bitOf, so the masks cannot be mixed.
    auto bit = [](const Cell& c) { return uint64_t(1) << (c.row * 8 + c.column); };
    auto makeBridge = [](Cell* c) {
        if (c) {
            c->terrain = kBridge;
            c->blocked = 0;
        }
    };
    // The next river cell: the first river neighbour that is neither the cell just left nor one
    // this walk has passed (a river touching itself would otherwise turn the walk back).
    auto nextOf = [&](Cell& c, const Cell* left, uint64_t seen) -> Cell* {
        for (Cell* n : neighbours(c))
            if (n && n->river && n != left && !(seen & bit(*n)))
                return n;
        return nullptr;
    };

    // 99 stands for no cell before and matches none of the tests below, so the first cell causes
    // no bridge.
    int a = 99;
    Cell* previous = justLeft;
    Cell* at = first;
    int steppedPast = 0;
    while (at) {
        visited |= bit(*at);
        const int b = borderCount(*at);
        // The bridge goes on the last inner cell, not on the border cell. Neighbour counts of 4,
        // 6, 6, 4 along the river bridge the third cell.
        if (a == 6 && b < 6) {
            makeBridge(previous);
            if (Cell* rest = nextOf(*at, previous, visited))
                placeBridges(rest, at, visited);
            break;
        }
        if ((a < 5 && b == 5) || (a == 5 && b < 6))
            makeBridge(previous);
        ++steppedPast;
        Cell* next = nextOf(*at, previous, visited);
        a = b;
        previous = at;
        at = next;
    }
    if (steppedPast < 9)
        return;
    // One random bridge within the first 8 cells, before the river reaches the border: the stop
    // test comes before a cell's draw, so the border cell draws nothing.
    uint64_t seen = 0;
    Cell* left = justLeft;
    Cell* c = first;
    int before = 99;
    for (int visits = 0; c && visits < 8; ++visits) {
        seen |= bit(*c);
        const int count = borderCount(*c);
        if (before == 6 && count < 6)
            break;
        // Each cell has a chance of 20 in 100, so a long river may also end up without this extra
        // bridge.
        if (below(100) < 20) {
            makeBridge(c);
            break;
        }
        Cell* next = nextOf(*c, left, seen);
        before = count;
        left = c;
        c = next;
    }
}

void BattleGroundGenerator::run(ICanvas* canvas, const std::vector<TerrainQuota>& quotas)
{
    if (!canvas || rowCount == 0 || colCount == 0 || quotas.empty())
        return;
    cells.assign(rowCount, {});
    for (int r = 0; r < rowCount; ++r) {
        const int size = (r & 1) ? colCount - 1 : colCount;
        for (int c = 0; c < size; ++c) {
            Cell cellValue;
            cellValue.row = uint16_t(r);
            cellValue.column = uint16_t(c);
            cells[size_t(r)].push_back(cellValue);
        }
    }
    // Odd rows are one cell shorter: 6 rows of 8 columns give 48 - 3 = 45. The number must match
    // the cells built above, because fill stops by it.
    total = uint16_t(rowCount * colCount - rowCount / 2);
    quotas_ = quotas;
    int sum = 0;
    for (TerrainQuota& quota : quotas_) {
        // Rounded down, so hexes can be left over. Shares of 50, 30 and 20 percent of 45 give 22,
        // 13 and 9, and the missing hex goes to the largest, making it 23.
        quota.count = uint16_t(double(quota.percent) / 100.0 * double(total));
        sum += quota.count;
    }
    chooseDominant();
    while (sum < total) {
        ++quotas_[current].count;
        ++sum;
    }
    // Must come before the placing, which spends the quotas and moves current on to other
    // terrains.
    canvas->setVariant(quotas_[current].terrain);

    placed = 0;
    placedOfCurrent = 0;
    idlePatches = 0;
    running = true;
    if (mode != 1)
        mode = 0;
    // This ends because each step places hexes, counts towards the idle limit or calls fill.
    while (running) {
        if (mode == 0)
            patchStep();
        else
            growthStep();
    }
    riverPath.clear();
    if (rivers)
        carveRiver();

    for (const auto& row : cells)
        for (const Cell& c : row) {
            canvas->setHexTerrain(c.row, c.column, c.terrain, c.blocked);
            if (c.river)
                canvas->setHexEdge(c.row, c.column, c.entryEdge, c.exitEdge, c.terrain == kBridge ? 1 : 0);
        }
}

void GeneratedBattleGroundCreator::create(ICanvas* canvas)
{
    if (!record)
        return;
    BattleGroundGenerator generator;
    generator.mode = record->mode;
    generator.rivers = record->rivers;
    generator.rowCount = 6;
    generator.colCount = 8;
    // The record keeps its quotas, as run spends a copy. The 6 rows and 8 columns set above match
    // the 45 hexes of BattleGrid.
    generator.run(canvas, record->quotas);
}
