// The battle's two animators: the unit mover walks a unit's picture along waypoints, the missile
// flies a shot on a curve; both call back when they arrive.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>

struct BattleHex;
class BattleUnit;

using BattleCallback = std::function<void()>;

// Per-frame milliseconds for both animators; instant mode (headless battles) reaches one waypoint
// or point per update with the same callbacks in the same order.
struct AnimationClock {
    float frameMilliseconds = 16.0f;
    bool instant = false;
};

class BattleUnitMover {
public:
    struct Waypoint {
        BattleHex* hex = nullptr;
        BattleCallback callback;
        bool marked = false;
        BattleHex* previous = nullptr;
    };

    explicit BattleUnitMover(uint8_t computerSide) : computerSide(computerSide) {}
    void setUnit(BattleUnit* unit);
    void clear();
    // Queued at the front: a walk is queued from its destination backwards.
    void addWaypoint(BattleHex* hex, BattleCallback callback, bool marked, BattleHex* previous);
    // Moves the picture at most min(ms / 2, 7) thousandths per axis toward the front waypoint; a
    // reached waypoint leaves the queue before its callback runs, so the callback may start a walk.
    void update(const AnimationClock& clock);
    bool idle() const { return !unit || waypoints.empty(); }
    BattleUnit* currentUnit() const { return unit; }
    const std::deque<Waypoint>& queue() const { return waypoints; }

    uint8_t computerSide;

private:
    std::deque<Waypoint> waypoints;
    BattleUnit* unit = nullptr;
    bool showingPath = false;
};

class BattleMissile {
public:
    static constexpr int kPoints = 15;
    struct Point {
        float x;
        float y;
    };
    // The flight from one hex to the other: a quadratic curve whose middle control point rises
    // `lift` camera units above the lower of the two hexes.
    void start(const BattleHex& from, const BattleHex& to, float lift, BattleCallback callback);
    void clear();
    // At most one new point per update; the landing callback runs after the last point, with the
    // missile already idle, so it may start the next flight.
    void update(const AnimationClock& clock);
    bool idle() const { return points.empty(); }
    float x() const { return posX; }
    float y() const { return posY; }
    float rotation() const { return angle; }
    const std::deque<Point>& remaining() const { return points; }
    // The 15 points of a flight, from the first hex to the second.
    static void flight(float x0, float y0, float x2, float y2, float lift, Point out[kPoints]);

private:
    std::deque<Point> points;
    BattleCallback callback;
    float posX = 0.0f;
    float posY = 0.0f;
    float angle = 0.0f;
};
