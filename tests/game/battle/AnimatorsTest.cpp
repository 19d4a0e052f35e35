// The unit mover and the missile at a fixed frame time: speed caps, callbacks in order, the 15
// points of a flight, and a new flight or walk started from inside a callback.
#include "BattleFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace BattleFixtures;

namespace {

// Runs the board's unit mover and its missile by hand, one update at a time, with clocks the test
// sets, so that single steps can be checked. Waypoints and flights carry callbacks that log or
// count their calls, and some of these change the animator while its own update is still running.
// Each loop also has a frame limit, so an animator that stays busy fails a check instead of
// hanging the run.
TEST(BattleAnimators, TheMoverCapsItsStepAndCallsBackInWalkingOrder)
{
    BattleBoard board(0, false);
    BattleUnit* unit = put(board, 1, 0, 0);
    std::string calls;
    board.mover().setUnit(unit);
    // Queued from the destination back: (0, 2) then (0, 1).
    board.mover().addWaypoint(board.hexAt(0, 2), [&] { calls += "2"; }, true, board.hexAt(0, 1));
    board.mover().addWaypoint(board.hexAt(0, 1), [&] { calls += "1"; }, false, nullptr);
    EXPECT_EQ(board.hexAt(0, 2)->pathMarks.size(), 1u) << "the destination's arrow";
    EXPECT_EQ(board.hexAt(0, 1)->pathMarks.size(), 1u) << "a dot before it";
    const AnimationClock slow{50.0f, false};
    float lastX = unit->x;
    for (int frame = 0; frame < 2000 && !board.mover().idle(); ++frame) {
        board.mover().update(slow);
        EXPECT_LE(std::fabs(unit->x - lastX), 0.007f + 1e-6f) << "frame " << frame;
        lastX = unit->x;
    }
    EXPECT_EQ(calls, "12");
    // Exact equality: the last capped step has to end on the hex's own x, not merely near it.
    EXPECT_EQ(unit->x, board.hexAt(0, 2)->x);
    EXPECT_TRUE(board.hexAt(0, 2)->pathMarks.empty()) << "reached marks are cleared";

    // A waypoint where the unit stands is reached in the same update; its callback may queue a walk.
    calls.clear();
    board.mover().setUnit(unit);
    board.mover().addWaypoint(board.hexAt(0, 2), [&] {
        calls += "here ";
        board.mover().addWaypoint(board.hexAt(0, 3), [&] { calls += "next"; }, true, board.hexAt(0, 2));
    }, true, nullptr);
    board.mover().update(slow);
    EXPECT_EQ(calls, "here ");
    EXPECT_EQ(board.mover().queue().size(), 1u) << "the new walk's waypoint, not a stale one";
    const AnimationClock instant{16.0f, true};
    board.mover().update(instant);
    // Had the reached waypoint stayed queued, this update would log "here " again. An instant
    // clock finishes the walk in one update, whatever its 16 ms would allow.
    EXPECT_EQ(calls, "here next");
}

TEST(BattleAnimators, AFlightHas15PointsAndARestartFromItsLandingIsSafe)
{
    BattleMissile::Point points[BattleMissile::kPoints];
    BattleMissile::flight(0.0f, 1.0f, 1.4f, 1.0f, 0.4f, points);
    EXPECT_EQ(points[0].x, 0.0f);
    EXPECT_EQ(points[14].x, 1.4f);
    EXPECT_EQ(points[14].y, 1.0f);
    // y shrinks as the missile climbs, so the highest point has the smallest y: 1.0 - 0.4 / 2 =
    // 0.8. A curve bent the other way would leave 1.0 here and fail.
    float highest = 1.0f;
    for (const auto& p : points)
        highest = std::min(highest, p.y);
    EXPECT_NEAR(highest, 1.0f - 0.2f, 0.003f) << "the apex is half the middle point's lift";

    BattleBoard board(0, false);
    int landings = 0;
    const AnimationClock clock{16.0f, false};
    board.missile().start(*board.hexAt(2, 0), *board.hexAt(2, 5), 0.2f, [&] {
        ++landings;
        // The return shot starts from inside the landing callback.
        board.missile().clear();
        // clear() has just dropped the flight that called this lambda, yet this line still reads
        // the captured board, so the running callback has to outlive clear().
        board.missile().start(*board.hexAt(2, 5), *board.hexAt(2, 0), 0.2f, [&] { ++landings; });
    });
    int frames = 0;
    while (landings == 0 && frames < 200) {
        board.missile().update(clock);
        ++frames;
    }
    EXPECT_EQ(landings, 1);
    EXPECT_FALSE(board.missile().idle()) << "the return shot flies";
    EXPECT_GE(frames, 15);
    EXPECT_LE(frames, 17) << "about one point per frame";
    while (!board.missile().idle() && frames < 400) {
        board.missile().update(clock);
        ++frames;
    }
    // A further update of the idle missile must not count another landing.
    board.missile().update(clock);
    EXPECT_EQ(landings, 2);
    EXPECT_NEAR(board.missile().x(), board.hexAt(2, 0)->x, 1e-6f);
}

TEST(BattleAnimators, AWalkWithNoPathCallsBackAtOnce)
{
    BattleBoard board(0, false);
    const char* rows[6] = {"..######", "#######", "########", "#######", "########", "......."};
    paint(board, rows);
    BattleUnit* unit = put(board, 1, 0, 0);
    bool called = false;
    // The # rows cut row 0 off from (5, 3), so the unit is put there directly. No update follows,
    // so the callback has to run inside walkUnit.
    board.walkUnit(*unit, *board.hexAt(5, 3), [&] { called = true; });
    EXPECT_TRUE(called) << "whoever waits for the walk goes on";
    EXPECT_EQ(unit->hex, board.hexAt(5, 3));
    EXPECT_EQ(board.hexAt(0, 0)->unit, nullptr);
}

}  // namespace
