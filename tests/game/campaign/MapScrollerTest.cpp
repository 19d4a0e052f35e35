// The campaign map's camera: clamps, the shared step size, the camera-arrived bit, following a
// computer player by the move display, and the position handed to the hex map and background.
#include "game/campaign/MapBackground.h"
#include "game/campaign/MapScroller.h"
#include "tests/game/campaign/CampaignFixture.h"

using namespace CampaignTest;
using WorldTest::hex;

namespace {

class MapScrollerTest : public CampaignFixture {
protected:
    // A 63 x 63 map's background (4946 x 4174 pixels) under a 1024 x 768 view.
    MapScroller& makeScroller(uint8_t size = 63)
    {
        makeMap(size, size);
        background = std::make_unique<MapBackground>(size, size, 9, 1024, 768);
        scroller = std::make_unique<MapScroller>(CampaignServices::fromSingletons(), 1024, 768, map.get(),
                                                 background.get(), [this] { return current; });
        return *scroller;
    }
    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            scroller->update();
    }

    std::unique_ptr<MapBackground> background;
    std::unique_ptr<MapScroller> scroller;
    const Player* current = nullptr;
};

TEST_F(MapScrollerTest, ClampsTargetsToTheBackground)
{
    MapScroller& s = makeScroller(16);
    EXPECT_EQ(s.maxX(), 1421 - 1024);
    EXPECT_EQ(s.maxY(), 16 * 66 + 16 - 768);
    EXPECT_EQ(map->scroller(), &s);
    s.scrollTo(-30, -5);
    EXPECT_EQ(s.mode()->targetX(), 0);
    EXPECT_EQ(s.mode()->targetY(), 0);
    s.scrollTo(5000, 5000);
    EXPECT_EQ(s.mode()->targetX(), 397);
    EXPECT_EQ(s.mode()->targetY(), 304);
    // A panel over the view's right 160 pixels: the map's right end comes out from under it.
    s.setCoveredRight(160);
    EXPECT_EQ(s.maxX(), 1421 - 1024 + 160);
    s.scrollTo(5000, 5000);
    EXPECT_EQ(s.mode()->targetX(), 557);
}

TEST_F(MapScrollerTest, StepsByTheSharedStepSizeAndReportsArrivalEveryRestingFrame)
{
    MapScroller& s = makeScroller();
    struct Case {
        int dx, dy, step;
    };
    // Far (d > 200) 25; d = 180 a quarter, 45; d = 0 (dx = -dy) keeps the last size; 150 keeps it.
    const Case cases[] = {{300, 0, 25}, {180, 0, 45}, {100, 1000, 25}, {0, 180, 45}, {-100, 100, 45}, {150, 0, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        s.scrollTo(1000, 1000);
        steps(200);
        ASSERT_EQ(s.x(), 1000);
        s.scrollTo(1000 + c.dx, 1000 + c.dy);
        const int x = s.x(), y = s.y();
        s.update();
        EXPECT_EQ(SmoothScrollMode::stepSize(), c.step);
        EXPECT_EQ(s.x() - x, std::clamp(c.dx, -c.step, c.step));
        EXPECT_EQ(s.y() - y, std::clamp(c.dy, -c.step, c.step));
    }
    // Resting: bit 4 on every step; with the queue's bit the world turns idle.
    AIManager* ai = AIManager::instance();
    steps(100);
    ai->setWorldIdle(true);
    s.update();
    EXPECT_EQ(ai->readyMask(), AIManager::kReadyCameraArrived);
    EXPECT_FALSE(s.mode()->isScrolling());
    ai->markReady(AIManager::kReadyQueueDrained);
    EXPECT_TRUE(ai->isWorldIdle());
    s.update();
    EXPECT_EQ(ai->readyMask(), AIManager::kReadyCameraArrived);
    // A new target makes the world busy.
    s.scrollTo(0, 0);
    EXPECT_FALSE(ai->isWorldIdle());
}

TEST_F(MapScrollerTest, ScrollByDuringAScrollOffsetsTheTargetAndTheMapGetsThePosition)
{
    MapScroller& s = makeScroller();
    s.scrollTo(500, 300);
    s.update();
    s.scrollBy(10, 20, true);
    EXPECT_EQ(s.mode()->targetX(), 510);
    EXPECT_EQ(s.mode()->targetY(), 320);
    s.scrollBy(10, 20, false);  // from the position
    EXPECT_EQ(s.mode()->targetX(), s.x() + 10);
    steps(200);
    EXPECT_EQ(map->scrollOffset().x, layers().toCameraX(s.x()));
    EXPECT_EQ(map->scrollOffset().y, layers().toCameraY(s.y()));
    EXPECT_EQ(background->scrollX(), s.x() + 447);
    EXPECT_EQ(background->scrollY(), s.y() + 460);
}

TEST_F(MapScrollerTest, FollowsAComputerPlayerByTheMoveDisplay)
{
    MapScroller& s = makeScroller();
    Player* human = addPlayer(1);
    Player* computer = addPlayer(2);
    PlayersManager::instance()->makeHuman(human);
    AIManager::instance()->resetRelationTables();
    struct Case {
        bool force;
        bool computerTurn;
        int moveDisplay;
        bool war;
        bool follows;
    };
    const Case cases[] = {
        {false, false, 1, false, true}, {false, true, 0, false, true},  {false, true, 1, false, false},
        {false, true, 1, true, false},  {false, true, 2, false, false}, {false, true, 2, true, true},
        {true, true, 1, false, true},   {true, true, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.force) + std::to_string(c.computerTurn) + std::to_string(c.moveDisplay) +
                     std::to_string(c.war));
        current = c.computerTurn ? computer : human;
        GameModeSettings::instance()->setMoveDisplay(c.moveDisplay);
        AIManager::instance()->setRelationState(human->id(), computer->id(), c.war ? 1 : 0);
        const int x = s.x();
        // Centres the view on a point 1500 or 2500 pixels in.
        const int to = x > 1000 ? 1500 : 2500;
        s.scrollToPoint(layers().toCameraX(to), layers().toCameraY(to), nullptr, c.force);
        EXPECT_EQ(s.mode()->targetX() != x, c.follows);
        // A camera that stays reports arrival at its next step.
        if (!c.follows) {
            AIManager::instance()->setWorldIdle(true);
            s.update();
            EXPECT_EQ(AIManager::instance()->readyMask(), AIManager::kReadyCameraArrived);
        }
        steps(300);
    }
}

}  // namespace
