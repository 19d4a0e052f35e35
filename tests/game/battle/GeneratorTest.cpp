// The battleground generator through a recording canvas: quota counts, the dominant quota, the
// pinned boards of both modes, the river's invariants over many seeds, and descriptors that used to
// loop for ever.
#include "engine/core/GameRandom.h"
#include "game/battle/BattleGroundGenerator.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Runs the battleground generator against a canvas that draws nothing and records every call, then
// judges the recorded board. generate() seeds the global random stream, lets
// GeneratedBattleGroundCreator paint a RecordingCanvas and hands the canvas back; the tests read
// its per-hex fields, terrain counts, variants, call log or text picture. Because the stream is
// global, seeding has to come right before the run for a pinned board to come out again. The river
// test drives BattleGroundGenerator directly, since it also needs the river's cells and their
// border counts.
struct RecordingCanvas : ICanvas {
    struct Hex {
        int terrain = -1;
        int blocked = 0;
        int entry = -1;
        int exit = -1;
        int bridge = 0;
        int painted = 0;
    };
    // Odd rows have 7 columns, so column 7 of rows 1, 3 and 5 keeps its defaults. Loops over the
    // board must use the row's own length, or those three slots would count as unpainted terrain
    // -1.
    Hex hexes[6][8];
    std::vector<int> variants;
    std::string log;
    // Number of variants recorded when the latest hex was painted; each paint overwrites it, so
    // after a run it tells about the last hex.
    int variantBeforeHex = 0;

    void setHexTerrain(int row, int column, int terrain, int blocked) override
    {
        Hex& h = hexes[row][column];
        h.terrain = terrain;
        h.blocked = blocked;
        ++h.painted;
        variantBeforeHex = int(variants.size());
        log += "t" + std::to_string(row) + std::to_string(column) + ":" + std::to_string(terrain) +
               (blocked ? "b " : " ");
    }
    void setHexEdge(int row, int column, int entry, int exit, int bridge) override
    {
        Hex& h = hexes[row][column];
        h.entry = entry;
        h.exit = exit;
        h.bridge = bridge;
        // The log entry carries no row or column, so comparing logs also compares the order of the
        // calls, which comparing pictures would not.
        log += "e" + std::to_string(entry) + std::to_string(exit) + std::to_string(bridge) + " ";
    }
    void setVariant(int terrain) override { variants.push_back(terrain); }

    std::map<int, int> counts() const
    {
        std::map<int, int> out;
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < ((r & 1) ? 7 : 8); ++c)
                ++out[hexes[r][c].terrain];
        return out;
    }
    // Row by row: the terrain in hexadecimal, '~' a river, '=' a bridge, upper case when blocked.
    std::string picture() const
    {
        std::string out;
        for (int r = 0; r < 6; ++r) {
            // The indent shifts odd rows by half a cell, so that neighbours in the text stand as
            // they do on the hex grid.
            if (r & 1)
                out += ' ';
            for (int c = 0; c < ((r & 1) ? 7 : 8); ++c) {
                const Hex& h = hexes[r][c];
                // Bridge wins over river and river over terrain. Terrain 10 prints as 'a'; a
                // blocked 9 becomes ')' and a blocked 0 '!', the symbols at index 9 and 0 of the
                // string below. An unpainted hex has terrain -1, and -1 & 15 is 15, so it prints
                // as 'f'.
                char k = h.bridge ? '=' : h.entry >= 0 ? '~' : "0123456789abcdef"[h.terrain & 15];
                if (h.entry >= 0)
                    ;  // rivers are always blocked, bridges never
                else if (h.blocked && k >= 'a')
                    k = char(k - 32);
                else if (h.blocked && k >= '0' && k <= '9')
                    k = "!@#$%^&*()"[k - '0'];
                out += k;
                out += ' ';
            }
            out += '\n';
        }
        return out;
    }
};

RecordingCanvas generate(const BattleGroundRecord& record, uint32_t seed)
{
    // Must come before create(): the painting draws from this stream, and a leftover state would
    // make the board depend on the tests run earlier.
    Kestra::GameRandom::seed(seed);
    RecordingCanvas canvas;
    GeneratedBattleGroundCreator(&record).create(&canvas);
    return canvas;
}

TEST(BattleGroundGenerator, CountsGoToTheDominantQuotaAndItsTerrainSetsTheVariant)
{
    for (uint8_t mode : {0, 1, 3}) {
        const BattleGroundRecord mix{mode, false, {{0, 50, 0, 0, 0}, {1, 30, 0, 0, 0}, {2, 20, 0, 0, 0}}};
        const RecordingCanvas canvas = generate(mix, 7);
        // The board has 45 hexes (8+7+8+7+8+7). 50, 30 and 20 % are 22.5, 13.5 and 9; cut to 22,
        // 13 and 9 they make 44, and the missing hex goes to the largest quota, giving 23.
        EXPECT_EQ(canvas.counts(), (std::map<int, int>{{0, 23}, {1, 13}, {2, 9}})) << int(mode);
        EXPECT_EQ(canvas.variants, std::vector<int>{0});
        // One variant was already recorded at the last paint, so it was not set after the hexes.
        EXPECT_EQ(canvas.variantBeforeHex, 1);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < ((r & 1) ? 7 : 8); ++c)
                EXPECT_EQ(canvas.hexes[r][c].painted, 1);
    }
    // Half of 45 is 22.5, so both quotas get 22 and the odd hex shows which one counts as
    // dominant.
    const RecordingCanvas even = generate({0, false, {{3, 50, 0, 0, 0}, {4, 50, 0, 0, 0}}}, 1);
    EXPECT_EQ(even.variants, std::vector<int>{4}) << "ties go to the later entry";
    EXPECT_EQ(even.counts(), (std::map<int, int>{{3, 22}, {4, 23}}));
    // The last number of a quota is the blocked flag that has to reach each hex of that terrain.
    const RecordingCanvas blocked = generate({0, false, {{2, 100, 0, 0, 1}}}, 1);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < ((r & 1) ? 7 : 8); ++c)
            EXPECT_EQ(blocked.hexes[r][c].blocked, 1);
    // Without a canvas or quotas nothing happens (no crash).
    GeneratedBattleGroundCreator(nullptr).create(nullptr);
    BattleGroundGenerator().run(nullptr, {{0, 100, 0, 0, 0}});
    RecordingCanvas untouched;
    BattleGroundGenerator().run(&untouched, {});
    EXPECT_TRUE(untouched.log.empty());
}

TEST(BattleGroundGenerator, TheSameSeedPaintsTheSameBoard)
{
    const BattleGroundRecord patches{0, true, {{2, 55, 0, 0, 0}, {0, 25, 0, 0, 0}, {9, 20, 0, 0, 1}}};
    const BattleGroundRecord regions{1, false, {{3, 50, 0, 0, 0}, {10, 30, 0, 0, 0}, {0, 20, 0, 0, 1}}};
    // A pinned board depends on the order and number of random draws, so a change that adds, drops
    // or moves a draw alters it even when the rules stay the same. In the picture ')' is blocked
    // terrain 9.
    EXPECT_EQ(generate(patches, 0).picture(),
              "2 2 0 0 0 0 0 0 \n"
              " ~ 0 0 ) ) ) ) \n"
              "0 ~ 0 2 2 ) ) ) \n"
              " 2 ~ 2 2 2 ) 2 \n"
              "2 2 ~ = 2 2 2 2 \n"
              " 2 2 ) ~ 2 2 2 \n");
    // Here '!' is blocked terrain 0 and 'a' is terrain 10.
    EXPECT_EQ(generate(regions, 0).picture(),
              "a 3 3 3 3 3 3 3 \n"
              " a 3 3 3 3 3 3 \n"
              "a a 3 3 3 3 3 3 \n"
              " a a a a 3 3 3 \n"
              "! ! ! ! a a 3 a \n"
              " ! ! ! ! ! a a \n");
    // Each call seeds again, so the two runs are independent; the different seed below shows that
    // the seed really reaches the painting.
    EXPECT_EQ(generate(patches, 5).log, generate(patches, 5).log);
    EXPECT_NE(generate(patches, 5).log, generate(patches, 6).log);
}

TEST(BattleGroundGenerator, GrownRegionsGoOnGrowingAt36PlacedHexes)
{
    // Counts 20, 16, 6 and 3: after the first two regions 36 hexes are placed, and the third still
    // grows along the edge of the second; only then does the fill give the fourth the hexes left
    // in the corners. (Were the fill to start at 36, the third would take the first six empty hexes
    // in reading order, the whole left-hand column, and the fourth the next three.)
    const BattleGroundRecord record{1, false, {{1, 43, 0, 0, 0}, {2, 36, 0, 0, 0}, {3, 14, 0, 0, 0}, {4, 7, 0, 0, 0}}};
    EXPECT_EQ(generate(record, 1).picture(),
              "4 3 2 2 2 2 1 1 \n"
              " 3 2 2 2 1 1 1 \n"
              "3 2 2 2 1 1 1 1 \n"
              " 3 2 2 1 1 1 1 \n"
              "4 3 2 2 1 1 1 1 \n"
              " 4 3 2 2 1 1 1 \n");
    // The counts must not depend on the seed. Of 45 hexes 43 % is 19.35, 36 % is 16.2, 14 % is 6.3
    // and 7 % is 3.15; cut down they make 19+16+6+3 = 44, and the first, the largest, takes the
    // last one.
    for (uint32_t seed = 0; seed < 20; ++seed)
        EXPECT_EQ(generate(record, seed).counts(), (std::map<int, int>{{1, 20}, {2, 16}, {3, 6}, {4, 3}}))
            << "seed " << seed;
}

TEST(BattleGroundGenerator, RiversKeepTheirInvariantsOverManySeeds)
{
    const BattleGroundRecord record{0, true, {{0, 80, 0, 0, 0}, {1, 20, 0, 0, 0}}};
    int randomBridges = 0;
    for (uint32_t seed = 0; seed < 500; ++seed) {
        Kestra::GameRandom::seed(seed);
        RecordingCanvas canvas;
        BattleGroundGenerator generator;
        // The generator gets just the quotas from the record, so the mode and the river switch are
        // set by hand to match it.
        generator.mode = 0;
        generator.rivers = true;
        generator.run(&canvas, record.quotas);
        const auto& river = generator.riverCells();
        if (!river.empty()) {
            const BattleGroundGenerator::Cell& first = *river.front();
            // Last column of the row the river starts in: 6 in the short odd rows, 7 in the even
            // ones.
            const int last = (first.row & 1) ? 6 : 7;
            const bool fromTopOrBottom = (first.row == 0 || first.row == 5) && first.column >= 1 && first.column <= 4;
            const bool fromASide = (first.row == 1 || first.row == 2) && (first.column == 0 || first.column == last);
            EXPECT_TRUE(fromTopOrBottom || fromASide) << "starts at " << first.row << "," << first.column;
        }
        int bridges = 0;
        int borderBridges = 0;
        for (size_t i = 0; i < river.size(); ++i) {
            const BattleGroundGenerator::Cell& c = *river[i];
            const RecordingCanvas::Hex& h = canvas.hexes[c.row][c.column];
            // Distance between two of the six edges, counted round the hex. Entry 0 and exit 5
            // give (0 - 5 + 6) % 6 = 1, entry 5 and exit 0 give 5; both mean neighbouring edges, a
            // bend too sharp for the river.
            const int gap = (h.entry - h.exit + 6) % 6;
            EXPECT_TRUE(gap != 1 && gap != 5) << "adjacent edges " << h.entry << "/" << h.exit << " seed " << seed;
            if (h.bridge) {
                ++bridges;
                EXPECT_EQ(h.terrain, BattleGroundGenerator::kBridge);
                EXPECT_EQ(h.blocked, 0);
            } else {
                EXPECT_EQ(h.blocked, 1) << "seed " << seed;
            }
            // A border count of 6 marks an interior cell, less than 6 one at the border. The
            // bridge is expected on the last interior cell, not on the border cell after it.
            if (i + 1 < river.size() && generator.borderCount(c) == 6 && generator.borderCount(*river[i + 1]) < 6) {
                EXPECT_EQ(h.bridge, 1) << "interior to border without a bridge, seed " << seed;
                ++borderBridges;
            }
        }
        // Counts seeds, not bridges: a river with two bridges, one of them at an
        // interior-to-border step, adds one.
        if (bridges > borderBridges)
            ++randomBridges;
        if (river.size() <= 8) {
            // A short river has only the bridges where it meets the border.
            for (size_t i = 0; i + 1 < river.size(); ++i) {
                if (!canvas.hexes[river[i]->row][river[i]->column].bridge)
                    continue;
                const int a = generator.borderCount(*river[i]);
                const int b = generator.borderCount(*river[i + 1]);
                // Border counts of this cell and the next that explain a bridge: 6 to 4, 4 to 5
                // and 5 to 3 pass, while 6 to 6 or 4 to 3 fail.
                EXPECT_TRUE((a == 6 && b < 6) || (a < 5 && b == 5) || (a == 5 && b < 6))
                    << "a bridge away from the border, seed " << seed;
            }
            EXPECT_FALSE(canvas.hexes[river.back()->row][river.back()->column].bridge) << "seed " << seed;
        }
    }
    EXPECT_GT(randomBridges, 0);
}

TEST(BattleGroundGenerator, EnclosedRegionsAndOverfullQuotasFinish)
{
    // Grown regions of a quota whose neighbours are all taken, and quotas asking for 120 %.
    const BattleGroundRecord enclosed{1, false, {{0, 2, 0, 0, 0}, {1, 2, 0, 0, 0}, {2, 96, 0, 0, 0}}};
    // Each quota asks for 27 of the 45 hexes, 54 together, so the second cannot be met in full.
    const BattleGroundRecord overfull{1, true, {{0, 60, 0, 0, 0}, {3, 60, 0, 0, 1}}};
    for (uint32_t seed = 0; seed < 200; ++seed) {
        const RecordingCanvas a = generate(enclosed, seed);
        const RecordingCanvas b = generate(overfull, seed);
        // -1 is the terrain of a hex never painted, so its absence means a full board.
        EXPECT_EQ(a.counts().count(-1), 0u);
        EXPECT_EQ(b.counts().count(-1), 0u);
    }
    // A stream stuck at 0 (all four words 0) still ends in a full board.
    for (uint8_t mode : {0, 1}) {
        Kestra::GameRandom::setState(0, 0, 0, 0);
        RecordingCanvas stuck;
        GeneratedBattleGroundCreator(&enclosed).create(&stuck);
        // The shared record is const, so the mode is changed in a copy, which outlives the creator
        // that points to it.
        BattleGroundRecord record = overfull;
        record.mode = mode;
        GeneratedBattleGroundCreator(&record).create(&stuck);
        EXPECT_EQ(stuck.counts().count(-1), 0u);
    }
}

}  // namespace
