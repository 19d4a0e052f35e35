// The unit mover and the missile.
#include "game/battle/BattleAnimators.h"

#include "game/battle/BattleBoard.h"
#include "game/battle/BattleUnit.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Moves value toward target by at most step, never past it.
float approach(float value, float target, float step)
{
    // The clamp lands exactly on the target: from 0.998 toward 1 with a step of 0.007 the result
    // is 1, not 1.005.
    if (value < target)
        return std::min(value + step, target);
    if (value > target)
        return std::max(value - step, target);
    return value;
}

}  // namespace

void BattleUnitMover::setUnit(BattleUnit* unit_)
{
    unit = unit_;
    // A new unit starts with no path shown, so its unmarked waypoints leave the board's marks
    // alone until a marked one comes.
    showingPath = false;
}

void BattleUnitMover::clear()
{
    unit = nullptr;
    waypoints.clear();
}

void BattleUnitMover::addWaypoint(BattleHex* hex, BattleCallback callback, bool marked, BattleHex* previous)
{
    // Path marks are put on the board only for units that are not on the computer's side; the
    // waypoints are queued for either.
    const bool drawn = unit && unit->side != computerSide;
    if (marked) {
        showingPath = true;
        if (drawn && hex && hex->board)
            hex->board->addPathMark(*hex, true, previous);
    } else if (showingPath && drawn && hex && hex->board) {
        hex->board->addPathMark(*hex, false, nullptr);
    }
    // Added at the front, where update also takes from, so a path is given from its far end back:
    // adding C, B, A walks A, B, C.
    waypoints.push_front(Waypoint{hex, std::move(callback), marked, previous});
}

void BattleUnitMover::update(const AnimationClock& clock)
{
    if (!unit)
        return;
    bool stepped = false;
    while (!waypoints.empty()) {
        Waypoint& front = waypoints.front();
        const float tx = front.hex->x;
        const float ty = front.hex->y;
        // With instant animation the unit jumps to one waypoint per update. stepped stops a second
        // jump, though waypoints at the same spot are still passed together.
        if (clock.instant && !stepped) {
            unit->x = tx;
            unit->y = ty;
            stepped = true;
        }
        if (!(std::fabs(tx - unit->x) < 0.001f && std::fabs(ty - unit->y) < 0.001f))
            break;
        // Within the tolerance the unit is set exactly on the hex, so small errors do not add up
        // along the path.
        unit->x = tx;
        unit->y = ty;
        if (front.hex->board)
            front.hex->board->clearPathMarks(*front.hex);
        // The callback is taken out and the waypoint removed before the call, because the callback
        // may clear or refill the queue. front is no longer valid after the pop.
        BattleCallback callback = std::move(front.callback);
        waypoints.pop_front();
        if (callback)
            callback();  // may clear the mover or queue a new walk
        // The callback may have cleared the mover, which leaves no unit to move.
        if (!unit)
            return;
    }
    if (waypoints.empty() || clock.instant)
        return;
    // A frame of 10 ms gives 5 and so a step of 0.005; from 14 ms on the step stays at 0.007, so a
    // slow frame cannot make the unit leap. The step applies to each axis by itself.
    const float d = std::min(clock.frameMilliseconds * 0.5f, 7.0f);
    const double step = double(d) * 0.0010000000474974513;
    unit->x = approach(unit->x, waypoints.front().hex->x, float(step));
    unit->y = approach(unit->y, waypoints.front().hex->y, float(step));
}

void BattleMissile::flight(float x0, float y0, float x2, float y2, float lift, Point out[kPoints])
{
    const float x1 = (x0 + x2) * 0.5f;
    // The middle control point pulls the curve without lying on it: with both ends at y = 0 and a
    // lift of 1 it is at -1, and the curve gets to -0.5 halfway.
    const float y1 = std::max(y0, y2) - lift;
    float t = 0.0f;
    const float s = 1.0f / 14.0f;
    for (int i = 0; i < kPoints - 1; ++i) {
        // The quadratic Bezier basis (the clamped order-3 B-spline over knots 0, 0, 0, 1, 1, 1).
        const float a = (1.0f - t) * (1.0f - t);
        const float b = 2.0f * t * (1.0f - t);
        const float c = t * t;
        out[i] = Point{a * x0 + b * x1 + c * x2, a * y0 + b * y1 + c * y2};
        t += s;
    }
    // Set directly, since the t added up in the loop carries rounding errors and the flight has to
    // end on the target.
    out[kPoints - 1] = Point{x2, y2};
}

void BattleMissile::start(const BattleHex& from, const BattleHex& to, float lift, BattleCallback callback_)
{
    Point flightPoints[kPoints];
    flight(from.x, from.y, to.x, to.y, lift, flightPoints);
    points.assign(flightPoints, flightPoints + kPoints);
    callback = std::move(callback_);
    // The missile starts on the first point, which the first update therefore drops at once.
    posX = points.front().x;
    posY = points.front().y;
}

void BattleMissile::clear()
{
    points.clear();
    callback = nullptr;
}

void BattleMissile::update(const AnimationClock& clock)
{
    if (points.empty())
        return;
    // Drops every leading point already reached, so points closer together than the tolerance cost
    // no extra update.
    while (!points.empty() && std::fabs(points.front().x - posX) < 0.01f && std::fabs(points.front().y - posY) < 0.01f)
        points.pop_front();
    if (!points.empty()) {
        const float oldX = posX;
        const float oldY = posY;
        if (clock.instant) {
            posX = points.front().x;
            posY = points.front().y;
        } else {
            // Comes to 0.05 per millisecond on each axis, 0.8 for a frame of 16 ms. The missile
            // stops at the next point even when the step would carry it further, so an update
            // passes no bend.
            const float step = float(double(clock.frameMilliseconds * 0.5f) * 0.10000000149011612);
            posX = approach(posX, points.front().x, step);
            posY = approach(posY, points.front().y, step);
        }
        // Measured from the new position back to the old one, in degrees: a flight straight toward
        // larger x gives 180.
        angle = std::atan2(oldY - posY, oldX - posX) * 57.295780181884766f;
        return;
    }
    // Reached in the update after the one that put the missile on its last point. The member is
    // emptied before the call, so a callback set by a new start() inside it is not wiped.
    BattleCallback landed = std::move(callback);
    callback = nullptr;
    if (landed)
        landed();  // may start the next flight
}
