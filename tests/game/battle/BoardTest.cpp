// The battle board as properties: bits and positions, neighbours, distances against a breadth-first
// count, and one reachability fixture per rule.
#include "BattleFixtures.h"

#include <gtest/gtest.h>

#include <set>

using namespace BattleFixtures;

namespace {

TEST(BattleBoardGrid, BitsAndPositionsRoundTripOverAll45Hexes)
{
    BattleBoard board(0, false);
    // A set drops duplicates, so two hexes sharing a bit would show up as fewer than 45 entries.
    std::set<uint64_t> bits;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < BattleBoard::rowSize(r); ++c) {
            const uint64_t bit = BattleBoard::bitOf(c, r);
            bits.insert(bit);
            ASSERT_EQ(board.hexOfBit(bit), board.hexAt(r, c)) << r << "," << c;
        }
    // The even rows hold 8 hexes and the odd rows 7: 3 × 8 + 3 × 7 = 45. With 45 distinct single
    // bits and the highest at 44, no bit in between is left out.
    EXPECT_EQ(bits.size(), 45u);
    EXPECT_EQ(*bits.rbegin(), uint64_t(1) << 44);
    for (int b = 45; b < 64; ++b)
        EXPECT_EQ(board.hexOfBit(uint64_t(1) << b), nullptr) << b;
    EXPECT_EQ(board.hexOfBit(0), nullptr);
    // The bits run through the even rows first, then the odd ones. Row 4 column 7 is 2 × 8 + 7 =
    // 23, row 1 starts at 24, and row 5 column 6 is 24 + 2 × 7 + 6 = 44. A mask built in plain row
    // order would name the wrong hexes.
    EXPECT_EQ(board.hexOfBit(uint64_t(1) << 23), board.hexAt(4, 7));
    EXPECT_EQ(board.hexOfBit(uint64_t(1) << 24), board.hexAt(1, 0));
    EXPECT_EQ(board.hexOfBit(uint64_t(1) << 44), board.hexAt(5, 6));
    // An odd row ends at column 6, so column 7 is valid only in even rows; hexAt answers null for
    // both bad positions instead of reaching into the next row.
    EXPECT_EQ(board.hexAt(1, 7), nullptr);
    EXPECT_EQ(board.hexAt(-1, 0), nullptr);
}

TEST(BattleBoardGrid, NeighboursAreSymmetricAndDistancesMatchABreadthFirstCount)
{
    BattleBoard board(0, false);
    // A hex at the edge has null entries among its neighbours, which callers must skip. The order
    // of the others is kept, so the comparisons below pin it too: same row first, then the row
    // above, then the row below.
    auto list = [&](int r, int c) {
        std::vector<std::pair<int, int>> out;
        for (BattleHex* n : board.neighbours(*board.hexAt(r, c)))
            if (n)
                out.emplace_back(n->row, n->column);
        return out;
    };
    using P = std::vector<std::pair<int, int>>;
    // Odd rows are shifted half a hex to the right. A hex in an odd row touches columns c and c +
    // 1 of the rows above and below, while one in an even row touches c - 1 and c, as (2, 3) does
    // with (1, 2) and (1, 3).
    EXPECT_EQ(list(1, 0), (P{{1, 1}, {0, 0}, {0, 1}, {2, 0}, {2, 1}}));
    EXPECT_EQ(list(0, 0), (P{{0, 1}, {1, 0}}));
    EXPECT_EQ(list(0, 7), (P{{0, 6}, {1, 6}}));
    EXPECT_EQ(list(1, 6), (P{{1, 5}, {0, 6}, {0, 7}, {2, 6}, {2, 7}}));
    EXPECT_EQ(list(2, 3), (P{{2, 2}, {2, 4}, {1, 2}, {1, 3}, {3, 2}, {3, 3}}));

    // A river across the middle and units in the way change neither neighbours nor distances.
    const char* rows[6] = {"........", "~~~~~~~", "........", ".......", "........", "......."};
    paint(board, rows);
    put(board, 0, 0, 0);
    put(board, 1, 5, 6);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < BattleBoard::rowSize(r); ++c) {
            BattleHex& from = *board.hexAt(r, c);
            // If one hex lists another, the other must list it back; a slip in the offset of only
            // the even or only the odd rows would break this.
            for (BattleHex* n : board.neighbours(from))
                if (n) {
                    bool back = false;
                    for (BattleHex* m : board.neighbours(*n))
                        back |= m == &from;
                    EXPECT_TRUE(back) << r << "," << c;
                }
            // distanceSum adds up over calls, so it is cleared before each new source; otherwise
            // the distances from earlier sources would still be in it.
            board.clearDistanceSums();
            board.addDistancesFrom(from, true);
            for (int r2 = 0; r2 < 6; ++r2)
                for (int c2 = 0; c2 < BattleBoard::rowSize(r2); ++c2) {
                    BattleHex& to = *board.hexAt(r2, c2);
                    // hexDistance is checked against the count of steps that the search leaves in
                    // distanceSum. The source is held against 0 instead of its own sum, so nothing
                    // is claimed here about what the search stores there.
                    ASSERT_EQ(board.hexDistance(from, to), &to == &from ? 0 : to.distanceSum)
                        << r << "," << c << " to " << r2 << "," << c2;
                }
        }
    // Two sources add up; impassable hexes are skipped unless asked.
    board.clearDistanceSums();
    // No clearing between these two calls: the sums of both sources are wanted. Row 0 column 3 is
    // 3 steps from one corner and 4 from the other, which gives 7. A sum of 0 marks a hex that
    // neither search entered.
    board.addDistancesFrom(*board.hexAt(0, 0), false);
    board.addDistancesFrom(*board.hexAt(0, 7), false);
    EXPECT_EQ(board.hexAt(0, 3)->distanceSum, 3 + 4);
    EXPECT_EQ(board.hexAt(1, 3)->distanceSum, 0) << "the river is not entered";
    EXPECT_EQ(board.hexAt(2, 3)->distanceSum, 0) << "and nothing beyond it is reached";
}

// The reach of the unit at (2, 3) as an ASCII picture: 'x' reached, 'E' a reached enemy, '.' not.
std::string reach(BattleBoard& board, BattleUnit& unit, int budget, bool markAllEnemies)
{
    // Besides returning the mask, the search leaves its costs on the hexes, and callers of this
    // helper read them afterwards. They hold for the latest search only.
    const uint64_t mask = board.reachableHexes(*unit.hex, budget, &unit, false, nullptr, markAllEnemies, false);
    std::string out;
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < BattleBoard::rowSize(r); ++c) {
            const BattleHex* hex = board.hexAt(r, c);
            const bool in = mask & BattleBoard::bitOfHex(*hex);
            // An enemy's hex shows as 'E' only if the mask contains it; an enemy that was not
            // reached is a plain dot.
            out += !in ? '.' : hex->unit && hex->unit->side != unit.side ? 'E' : 'x';
        }
        out += '\n';
    }
    return out;
}

TEST(BattleBoardReach, OneFixturePerRule)
{
    {
        BattleBoard board(0, false);
        BattleUnit* unit = put(board, 1, 2, 3, {.movement = 3});
        const std::string picture = reach(board, *unit, 3, true);
        const uint64_t mask = board.reachableHexes(*unit->hex, 3, unit, false, nullptr, true, false);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < BattleBoard::rowSize(r); ++c) {
                BattleHex& hex = *board.hexAt(r, c);
                const int cost = hex.cost;
                // On an empty plain board each step costs 1, so a budget of 3 must give exactly
                // the hexes at distance 3 or less, the start included at distance 0.
                EXPECT_EQ(bool(mask & BattleBoard::bitOfHex(hex)), board.hexDistance(*unit->hex, hex) <= 3)
                    << r << "," << c << "\n" << picture;
                board.reachableHexes(*unit->hex, 3, unit, false, nullptr, true, false);
                (void)cost;
            }
        EXPECT_EQ(board.hexAt(5, 3)->cost, 3);
    }
    {
        BattleBoard board(0, false);
        // The digits are terrain numbers, so terrain 1 lies on both sides of the unit in its own
        // row. Going round by (1, 2) and (1, 1) costs 1 + 1, and the step to (2, 1) makes 3, the
        // same as 2 + 1 straight through.
        const char* rows[6] = {"........", ".......", "..1.1...", ".......", "........", "......."};
        paint(board, rows);
        BattleUnit* unit = put(board, 1, 2, 3);
        reach(board, *unit, 3, true);
        EXPECT_EQ(board.hexAt(2, 2)->cost, 2) << "terrain 1 costs class 0 two";
        EXPECT_EQ(board.hexAt(1, 1)->cost, 2);
        EXPECT_EQ(board.hexAt(2, 1)->cost, 3) << "through the hills or round them";
    }
    {
        BattleBoard board(0, false);
        // '~' paints a river and '=' a bridge. Each unit below starts right beside the hex it is
        // tested on, so a budget of 1 is enough if the hex can be entered at plain cost.
        const char* rows[6] = {"........", ".......", "...~=...", ".......", "........", "......."};
        paint(board, rows);
        BattleUnit* unit = put(board, 1, 2, 2, {.movement = 1});
        reach(board, *unit, 1, true);
        EXPECT_EQ(board.hexAt(2, 3)->cost, 255) << "a river hex is never reached";
        BattleUnit* other = put(board, 1, 2, 5, {.movement = 1});
        reach(board, *other, 1, true);
        EXPECT_EQ(board.hexAt(2, 4)->cost, 1) << "a bridge costs as plain";
    }
    {
        // A friend on (2, 4) can be passed; the enemy behind it at (2, 5) cannot be struck from it.
        BattleBoard board(0, false);
        // The walls leave only (2, 3) and (2, 4) open, so the friend's hex is the single way
        // towards the enemy and no detour can blur the result.
        const char* rows[6] = {"########", "#######", "###..###", "#######", "########", "#######"};
        paint(board, rows);
        BattleUnit* unit = put(board, 1, 2, 3, {.movement = 3});
        put(board, 1, 2, 4);
        put(board, 0, 2, 5);
        const uint64_t mask = board.reachableHexes(*unit->hex, 3, unit, false, nullptr, true, false);
        EXPECT_FALSE(mask & BattleBoard::bitOf(5, 2)) << "an enemy behind a friend is out of reach";
        EXPECT_TRUE(mask & BattleBoard::bitOf(4, 2)) << "the friend's hex is passed";
    }
    {
        // markAllEnemies: an enemy is marked from the start or an empty hex within the budget.
        BattleBoard board(0, false);
        // The far enemy on (2, 6) could be struck from (2, 5) at the nearest, and that hex is two
        // steps away.
        BattleUnit* unit = put(board, 1, 2, 3, {.movement = 1});
        put(board, 0, 2, 4);
        put(board, 0, 2, 6);
        const uint64_t with = board.reachableHexes(*unit->hex, 1, unit, false, nullptr, true, false);
        EXPECT_TRUE(with & BattleBoard::bitOf(4, 2));
        EXPECT_FALSE(with & BattleBoard::bitOf(6, 2)) << "two steps is past the budget";
        const uint64_t without = board.reachableHexes(*unit->hex, 1, unit, false, nullptr, false, false);
        EXPECT_FALSE(without & BattleBoard::bitOf(4, 2));
        // The last flag puts bordering enemies into the mask without giving them a cost. Code that
        // uses it must test the mask, since a cost of 255 otherwise reads as unreachable.
        const uint64_t bordering = board.reachableHexes(*unit->hex, 1, unit, false, nullptr, false, true);
        EXPECT_TRUE(bordering & BattleBoard::bitOf(4, 2));
        EXPECT_EQ(board.hexAt(2, 4)->cost, 255) << "a bordering enemy keeps cost 255";
    }
    {
        // A search stopped at its target leaves hexes in the heap; the next search is still right.
        BattleBoard board(0, false);
        BattleUnit* unit = put(board, 1, 0, 0, {.movement = 9});
        // The target is next to the start, so the search ends with other hexes still queued. Their
        // heapIndex must be back at 0 before the next search uses the heap.
        EXPECT_EQ(board.pathCost(*unit->hex, *board.hexAt(0, 1), unit), 1);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < BattleBoard::rowSize(r); ++c)
                ASSERT_EQ(board.hexAt(r, c)->heapIndex, 0);
        // Five steps down gain two columns on the way, (1, 0), (2, 1), (3, 1), (4, 2), (5, 2), and
        // four more along row 5 reach column 6: 9 in all, which the movement of 9 just covers.
        EXPECT_EQ(board.pathCost(*unit->hex, *board.hexAt(5, 6), unit), 9);
        EXPECT_EQ(board.hexDistance(*board.hexAt(0, 0), *board.hexAt(5, 6)), 9);
    }
}

}  // namespace
