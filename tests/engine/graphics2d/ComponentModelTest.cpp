// Bounding volumes and the component model's bookkeeping: ids, transforms and world volumes.
#include "engine/graphics2d/IComponent2D.h"

#include <gtest/gtest.h>

#include <random>

using namespace Kestra;
using Kestra::Graphics2D::IComponent2D;

namespace {

struct Component : IComponent2D {};
// A second class, so that the id test can show one counter serving different component types.
struct OtherComponent : IComponent2D {};

// The component must have a volume attached: worldVolume() is null after setVolume(nullptr), and
// this dereferences it.
const AABB2D* worldBox(const IComponent2D& c) { return c.worldVolume()->asBox(); }

// A failed ASSERT here leaves just this helper, and the calling test goes on. The tolerance
// absorbs float rounding, such as the cosine of 90 degrees coming out near 4e-8 instead of 0.
void expectBox(const AABB2D* box, float minX, float minY, float maxX, float maxY, const char* what)
{
    ASSERT_NE(box, nullptr) << what;
    EXPECT_NEAR(box->minX, minX, 1e-5f) << what;
    EXPECT_NEAR(box->minY, minY, 1e-5f) << what;
    EXPECT_NEAR(box->maxX, maxX, 1e-5f) << what;
    EXPECT_NEAR(box->maxY, maxY, 1e-5f) << what;
}

}  // namespace

TEST(BoundingVolumes, OverlapAndContainment)
{
    const AABB2D unit(0, 0, 1, 1);
    const struct {
        const char* what;
        // Many rows bind these references to temporaries. Brace initialisation of an aggregate
        // extends their lives to that of the array; giving the struct a constructor would end that
        // and leave the references dangling.
        const BVolume2D& a;
        const BVolume2D& b;
        // Touching counts as overlap. Two circles of radius 1 meet while their centres are at most
        // 2 apart, so 1.5 passes and 2.5 does not. The circle at (1.9, 1.9) has a square starting
        // at 0.9, which reaches the unit box, although the corner (1, 1) is about 1.27 from its
        // centre.
        bool intersects;
        // Asks whether a holds b, so the order of the two matters. A circle holds a box when the
        // corners are within its radius: from (0.5, 0.5) the unit box's corners are 0.707 away, so
        // radius 0.75 holds them and 0.7 does not.
        bool contains;
    } cases[] = {
        {"overlapping boxes", unit, AABB2D(0.5f, 0.5f, 2, 2), true, false},
        {"boxes touching at an edge", unit, AABB2D(1, 0, 2, 1), true, false},
        {"disjoint boxes", unit, AABB2D(1.5f, 0, 2, 1), false, false},
        {"enclosing box", AABB2D(-1, -1, 2, 2), unit, true, true},
        {"circles 1.5 apart", BoundingCircle2D(0, 0, 1), BoundingCircle2D(1.5f, 0, 1), true, false},
        {"circles 2.5 apart", BoundingCircle2D(0, 0, 1), BoundingCircle2D(2.5f, 0, 1), false, false},
        {"equal circles", BoundingCircle2D(3, 3, 1), BoundingCircle2D(3, 3, 1), true, true},
        {"smaller circle inside", BoundingCircle2D(0, 0, 2), BoundingCircle2D(0.5f, 0, 1), true, true},
        {"larger circle never inside", BoundingCircle2D(0, 0, 1), BoundingCircle2D(0, 0, 2), true, false},
        // A circle near a box corner counts through its enclosing square, though they do not touch.
        {"box and circle by its square", unit, BoundingCircle2D(1.9f, 1.9f, 1), true, false},
        {"circle and box by its square", BoundingCircle2D(1.9f, 1.9f, 1), unit, true, false},
        {"box corners inside a circle", BoundingCircle2D(0.5f, 0.5f, 0.75f), unit, true, true},
        {"box corner outside a circle", BoundingCircle2D(0.5f, 0.5f, 0.7f), unit, true, false},
        {"a box never contains a circle", AABB2D(-5, -5, 5, 5), BoundingCircle2D(0, 0, 1), true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.intersects(c.b), c.intersects) << c.what;
        EXPECT_EQ(c.a.contains(c.b), c.contains) << c.what;
    }
    // Edges belong to the volume: the box's own corner is inside, and so is (3, 4), exactly 5 from
    // the circle's centre.
    EXPECT_TRUE(unit.containsPoint({1, 1}));
    EXPECT_FALSE(unit.containsPoint({1.001f, 0.5f}));
    EXPECT_TRUE(BoundingCircle2D(0, 0, 5).containsPoint({3, 4}));
    EXPECT_FALSE(BoundingCircle2D(0, 0, 5).containsPoint({3, 4.01f}));
}

TEST(BoundingVolumes, ExpandMergeAndFitting)
{
    AABB2D box(0, 0, 1, 1);
    box.expand({0.5f, -2});
    expectBox(&box, 0, -2, 1, 1, "a point below lowers only minY");
    box.expand({0.5f, 0.5f});
    expectBox(&box, 0, -2, 1, 1, "a point inside changes nothing");
    box.merge(AABB2D(-1, 0, 3, 4));
    expectBox(&box, -1, -2, 3, 4, "merge widens to both corners");
    box.merge(BoundingCircle2D(100, 100, 1));
    expectBox(&box, -1, -2, 3, 4, "a box does not merge a circle");
    EXPECT_FALSE(AABB2D(2, 2, 1, 1).isEmpty());

    BoundingCircle2D circle(0, 0, 1);
    // Unlike a box, a circle ignores both kinds of merge; the checks below still find radius 1 and
    // the old centre.
    circle.merge(BoundingCircle2D(10, 0, 1));
    circle.merge(AABB2D(-9, -9, 9, 9));
    EXPECT_EQ(circle.radius, 1);
    EXPECT_EQ(circle.centreX, 0);
    // Expanding does grow a circle: the radius becomes the distance from the centre to the point,
    // here 3.
    circle.expand({0, -3});
    EXPECT_FLOAT_EQ(circle.radius, 3);
    EXPECT_TRUE(BoundingCircle2D(0, 0, -1).isEmpty());

    const std::vector<Vertex3> points = {{1, 2, 9}, {-1, 5, 9}, {3, 0, 9}};
    const Vec2 offset{10, 20};
    // Starts as a single point outside the area of the points, so that a fit which widened the old
    // box instead of replacing it would show a 7 in the result.
    AABB2D fitted(7, 7, 7, 7);
    fitted.fitPoints(nullptr, &offset);
    const std::vector<Vertex3> none;
    fitted.fitPoints(&none, &offset);
    expectBox(&fitted, 7, 7, 7, 7, "no points change nothing");
    // Takes the smallest and largest x and y: -1 to 3 and 0 to 5. The z of 9 must not turn up in
    // the box.
    fitted.fitPoints(&points, nullptr);
    expectBox(&fitted, -1, 0, 3, 5, "points");
    fitted.fitPoints(&points, &offset);
    expectBox(&fitted, 9, 20, 13, 25, "points and offset");

    BoundingCircle2D fittedCircle;
    // The circle goes around the fitted box: the centre is its middle, (9 + 13) / 2 = 11 and (20 +
    // 25) / 2 = 22.5, and the radius is half the diagonal of 4 by 5.
    fittedCircle.fitPoints(&points, &offset);
    EXPECT_FLOAT_EQ(fittedCircle.centreX, 11);
    EXPECT_FLOAT_EQ(fittedCircle.centreY, 22.5f);
    EXPECT_FLOAT_EQ(fittedCircle.radius, std::hypot(4.0f, 5.0f) / 2);
    fittedCircle.setCorners({0, 0}, {6, 8});
    EXPECT_FLOAT_EQ(fittedCircle.radius, 5);
    EXPECT_FLOAT_EQ(fittedCircle.centreX, 3);
}

TEST(ComponentModel, IdsAreSerialAcrossClasses)
{
    Component a;
    OtherComponent b;
    Component c;
    // Holds as long as no other component is created between these three declarations.
    EXPECT_EQ(b.id(), a.id() + 1);
    EXPECT_EQ(c.id(), b.id() + 1);
    // Setting 0 returns null but still stores the id, while another value returns the component
    // itself.
    EXPECT_EQ(c.setId(0), nullptr);
    EXPECT_EQ(c.id(), 0u);
    EXPECT_EQ(c.setId(42), &c);
    EXPECT_EQ(c.id(), 42u);
    EXPECT_TRUE(c.isKindOf(&IComponent2D::staticType()));
    EXPECT_TRUE(c.isKindOf(&ICompoundObject::staticType()));
}

TEST(ComponentModel, WorldVolumeFollowsPositionAndRotation)
{
    Component c;
    // The position is set before there is a volume, so attaching one has to apply it.
    c.setPosition(5, 5);
    c.setVolume(std::make_unique<AABB2D>(-1, -1, 1, 1));
    expectBox(worldBox(c), 4, 4, 6, 6, "attached at the position");
    c.setRotation(0);
    expectBox(worldBox(c), 4, 4, 6, 6, "rotation 0 keeps the box where it is");
    c.move(1, -1);
    expectBox(worldBox(c), 5, 3, 7, 5, "move");

    Component wide;
    wide.setVolume(std::make_unique<AABB2D>(0, 0, 2, 1));
    // A quarter turn sends (x, y) to (-y, x), so the corner (2, 1) lands on (-1, 2).
    wide.setRotation(90);
    expectBox(worldBox(wide), -1, 0, 0, 2, "90 degrees");
    wide.setPosition(Vec2{10, 0});
    expectBox(worldBox(wide), 9, 0, 10, 2, "a move after a rotation keeps the rotation");
    // Sets the angle rather than adding to the 90. The corners (0, 0), (2, 0), (2, 1) and (0, 1)
    // go to (0, 0), (2h, 2h), (h, 3h) and (-h, h), which gives the box below.
    wide.setRotation(45);
    const float h = std::sqrt(0.5f);
    expectBox(worldBox(wide), 10 - h, 0, 10 + 2 * h, 3 * h, "45 degrees");
    // Works relative to the current angle, back to 0. The exact 2 by 1 box returns only if the
    // world box is computed from the local one; turning the widened 45 degree box would leave it
    // too large.
    wide.rotate(-45);
    expectBox(worldBox(wide), 10, 0, 12, 1, "rotate back");
    wide.setScale(3, 3);
    expectBox(worldBox(wide), 10, 0, 12, 1, "scale changes leave the volumes");

    Component round;
    round.setVolume(std::make_unique<BoundingCircle2D>(1, 0, 2));
    round.move(Vec2{3, 4});
    const BoundingCircle2D* w = round.worldVolume()->asCircle();
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->centreX, 4);
    EXPECT_FLOAT_EQ(w->centreY, 4);
    EXPECT_FLOAT_EQ(w->radius, 2);
    round.setVolume(nullptr);
    EXPECT_EQ(round.worldVolume(), nullptr);
    // Nothing to compare: moving must simply cope with having no volume.
    round.move(1, 1);
}

TEST(ComponentModel, EveryRotatedCornerLiesInsideTheWorldBox)
{
    // The fixed seed makes a failing case number repeatable with the same standard library.
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> coordinate(-50, 50), size(0, 20), angle(-720, 720);
    for (int i = 0; i < 500; ++i) {
        Component c;
        float minX = coordinate(random), minY = coordinate(random);
        float maxX = minX + size(random), maxY = minY + size(random);
        c.setVolume(std::make_unique<AABB2D>(minX, minY, maxX, maxY));
        c.setRotation(angle(random));
        c.setPosition(coordinate(random), coordinate(random));
        // Degrees to radians, as sine and cosine take radians.
        float a = c.rotation() * 0.017453292f, cs = std::cos(a), sn = std::sin(a);
        const AABB2D* box = worldBox(c);
        // Slightly widened: the test's own rounding differs from the component's.
        AABB2D loose(box->minX - 1e-3f, box->minY - 1e-3f, box->maxX + 1e-3f, box->maxY + 1e-3f);
        // Containment alone would also pass for a box that is far too big, so one corner must lie
        // on the left edge as well.
        bool touchesLeft = false;
        for (Vec2 corner : {Vec2{minX, minY}, Vec2{maxX, minY}, Vec2{maxX, maxY}, Vec2{minX, maxY}}) {
            // Rotates about the component's origin first and adds the position afterwards; the
            // other order would swing the position around too.
            Vec2 world{corner.x * cs - corner.y * sn + c.position().x, corner.x * sn + corner.y * cs + c.position().y};
            EXPECT_TRUE(loose.containsPoint(world)) << "case " << i;
            touchesLeft = touchesLeft || std::abs(world.x - box->minX) < 1e-3f;
        }
        EXPECT_TRUE(touchesLeft) << "the box is the tightest one, case " << i;
    }
}
