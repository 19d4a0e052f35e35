// Path search: costs by class, terrain and what stands on a hex; the heap's tie rules and order; the
// Dijkstra flood pinned on a small map; A* against Dijkstra on random maps; the cut of a path at
// the furthest hex an army reaches this turn.
#include "tests/game/world/WorldFixture.h"

#include "game/world/CampaignPathExplorer.h"
#include "game/world/CostAlgorithm.h"
#include "game/world/IndexedHeap.h"
#include "tests/support/LogCapture.h"

#include <algorithm>
#include <climits>
#include <random>
#include <tuple>

using namespace WorldTest;

namespace {

class PathSearchTest : public WorldFixture {
protected:
    // Asked of the map each time and not kept, because some tests build a new map in a loop and
    // the explorer belongs to the map.
    CampaignPathExplorer& explorer() { return map->explorer(); }

    // (x, y, cost) of every record in order.
    static std::vector<std::tuple<int, int, int>> listOf(const ReachedList& records)
    {
        std::vector<std::tuple<int, int, int>> list;
        for (const auto& r : records)
            list.emplace_back(r->position & 0xFF, r->position >> 8, r->cost);
        return list;
    }
};

}  // namespace

TEST_F(PathSearchTest, TerrainCostsByUnitClass)
{
    // Rows are terrains, columns unit classes. Terrain 2 costs class 3 eight points but class 4
    // three, so the class decides how far an army gets; terrain 5 is 255 for each class, which is
    // how a blocked hex is expressed.
    const int expected[6][5] = {
        // class 0, 1, 2, 3, 4 (100 like 1 and 2)
        {2, 2, 2, 2, 2},
        {3, 3, 3, 3, 3},
        {3, 4, 4, 8, 3},
        {3, 3, 3, 8, 2},
        {4, 4, 4, 8, 4},
        {255, 255, 255, 255, 255},
    };
    for (int terrain = 0; terrain < 6; ++terrain)
        for (int unitClass = 0; unitClass < 5; ++unitClass)
            EXPECT_EQ(ArmyMovementCostAlg::terrainCostOf(terrain, unitClass), expected[terrain][unitClass])
                << "terrain " << terrain << " class " << unitClass;
    // An army without units has no class and is priced like classes 1 and 2. A terrain outside the
    // table costs 255, so a bad value blocks the hex instead of opening it.
    EXPECT_EQ(ArmyMovementCostAlg::terrainCostOf(2, ArmiesManager::kNoClass), 4);
    EXPECT_EQ(ArmyMovementCostAlg::terrainCostOf(9, 0), 255);
}

TEST_F(PathSearchTest, NodeCostsByWhatStandsOnTheHex)
{
    HexMap& m = makeMap(8, 1);
    addPlayer(1);
    addPlayer(2);
    addPlayer(3);
    Diplomacy& diplomacy = PlayersManager::instance()->diplomacy();
    diplomacy.resetRelationTables();
    // Player 3 becomes a friend of player 1 by this attitude, while player 2 is left as the reset
    // made it and counts as an enemy in the rows below.
    diplomacy.setAttitude(PlayersManager::instance()->idOfKey(GameData::TribeKey(1)), PlayersManager::instance()->idOfKey(GameData::TribeKey(3)), 100.0f);
    node(1, 0).setFlag(HexNode::FlagClosed, true);
    node(2, 0).setFlag(HexNode::FlagClosed | HexNode::FlagOpening, true);
    addCity(1, hex(3, 0));  // even the mover's own city
    addArmy(1, hex(4, 0), {0});
    addArmy(3, hex(5, 0), {0});  // a friend's
    addArmy(2, hex(6, 0), {0});  // an enemy's
    const ArmyMovementCostAlg move(m, 1, 1);
    const AIArmyAStarPenaltyCostAlg penalty(m, 1, 1);
    const ArmyInteractionCostAlg interaction(m, 1, 1);
    // Each column holds one situation. Armies of its own side and of friends can be walked through
    // (2) by the plain cost but are barred (255) by the penalty cost; an enemy's army and any city
    // are barred by both. Column 8 is off the map and must give 255.
    const struct {
        int x;
        uint8_t move, penalty;
        bool mayEndOn;
    } cases[] = {
        {0, 2, 2, false}, {1, 255, 255, false}, {2, 2, 2, false},   {3, 255, 255, true},
        {4, 2, 255, true}, {5, 2, 255, true},   {6, 255, 255, true}, {8, 255, 255, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(move.costAt(c.x, 0), c.move) << c.x;
        EXPECT_EQ(penalty.costAt(c.x, 0), c.penalty) << c.x;
        // The interaction cost prices each hex as the plain one does; the difference lies in
        // mayEndOn, which allows a path to finish on an occupied hex that it could not pass.
        EXPECT_EQ(interaction.costAt(c.x, 0), c.move) << c.x;
        // Column 8 has no node to hand over, so the question whether a path may end there is left
        // out for it.
        if (c.x < 8) {
            EXPECT_EQ(interaction.mayEndOn(node(c.x, 0)), c.mayEndOn) << c.x;
        }
    }
    EXPECT_FALSE(move.mayEndOn(node(6, 0)));
}

TEST_F(PathSearchTest, AnArmyMovesAtItsSlowestClassTheFirstWinningATie)
{
    HexMap& m = makeMap(3, 1);
    addPlayer(1);
    Army* horseFirst = addArmy(1, hex(0, 0), {16, 13});  // class 2, then class 3: both 12 points
    Army* riderFirst = addArmy(1, hex(2, 0), {13, 16});
    EXPECT_EQ(horseFirst->slowestUnitClass(), 2);
    EXPECT_EQ(riderFirst->slowestUnitClass(), 3);
    // What the tie decides: terrain 2 costs 4 for class 2 and 8 for class 3, so the same two units
    // in another order pay twice as much.
    EXPECT_EQ(m.createMovementCostAlg(*horseFirst)->terrainCost(2), 4);
    EXPECT_EQ(m.createMovementCostAlg(*riderFirst)->terrainCost(2), 8);
    // Here the slower unit comes second, so the allowance has to be the least of all units, 6, and
    // not that of the first.
    Army* mixed = addArmy(1, hex(1, 0), {1, 0});  // classes 0 (8 points) and 1 (6)
    EXPECT_EQ(mixed->movementAllowance(), 6);
    Army empty(1, false, 0);
    EXPECT_EQ(empty.slowestUnitClass(), ArmiesManager::kNoClass);
    EXPECT_EQ(empty.updateMovementAllowance(), 255);
}

TEST_F(PathSearchTest, HeapTiesKeepTheParentAndEqualKeysStay)
{
    HexMap& m = makeMap(5, 1);
    // The heap orders nodes by cost plus estimate, both stored on the node. With the estimate at 0
    // the key is just the cost given.
    auto key = [&](int x, uint16_t cost) -> HexNode* {
        node(x, 0).search.cost = cost;
        node(x, 0).search.estimate = 0;
        return &node(x, 0);
    };
    SearchHeap heap(4);
    ASSERT_TRUE(heap.push(key(0, 5)));
    ASSERT_TRUE(heap.push(key(1, 5)));  // equal to its parent: stays below it
    EXPECT_EQ(heap.at(1), &node(0, 0));
    EXPECT_EQ(heap.at(2), &node(1, 0));
    ASSERT_TRUE(heap.push(key(2, 5)));
    heap.updateKey(3, 5, 0);  // an equal sum changes nothing
    EXPECT_EQ(heap.at(3), &node(2, 0));
    // Lowered to 1, node 2 swaps with the root, and node 0 drops to place 3, to the right of node
    // 1. This is what sets up the tie between equal children below.
    heap.updateKey(3, 1, 0);
    EXPECT_EQ(heap.at(1), &node(2, 0));
    ASSERT_TRUE(heap.push(key(3, 9)));
    // A full heap refuses even a key that would have gone to the top; the caller has to look at
    // the result, as nothing is pushed out to make room.
    EXPECT_FALSE(heap.push(key(4, 1)));  // full
    // After this pop node 3 (9) moves from the end to the root and has to sink. Its children are
    // node 1 on the left and node 0 on the right, both 5, and the left one comes up.
    EXPECT_EQ(heap.pop(), &node(2, 0));
    EXPECT_EQ(node(2, 0).search.heapIndex, 0);
    EXPECT_EQ(heap.pop(), &node(1, 0));  // the left child won the tie against the right
    // Nodes 0 and 3 are still inside. Release must set their index back to 0, which means not in a
    // heap; a leftover index would make the next search take them for queued.
    heap.release();
    EXPECT_EQ(node(1, 0).search.heapIndex, 0);
    EXPECT_EQ(node(3, 0).search.heapIndex, 0);
    EXPECT_TRUE(heap.empty());

    EXPECT_EQ(m.explorer().heapCapacity(4, 2), 5u);     // (4/2*2+1)^2 = 25, but 5 hexes
    HexMap big(30, 30, pixelGeometry());
    EXPECT_EQ(big.explorer().heapCapacity(4, 2), 25u);
    EXPECT_EQ(big.explorer().heapCapacity(65535, 2), 900u);
    // 40000 steps would give a side of 80001, whose square no longer fits 32 bits, so the limit to
    // the 30 * 30 = 900 hexes has to hold without relying on that product.
    EXPECT_EQ(big.explorer().heapCapacity(40000, 1), 900u);  // never beyond the map
    EXPECT_EQ(big.explorer().heapCapacity(100, 0), 900u);    // no division by zero
}

TEST_F(PathSearchTest, DijkstraOnAnOpenMapIsPinned)
{
    HexMap& m = makeMap(4, 3);
    ReachedList records = explorer().reachable(hex(0, 0), ConstCostAlg(2), 65535);
    // The order is pinned as well as the costs: hexes come out by rising cost, and those of equal
    // cost in the order the heap's tie rules give. Eleven and not twelve, since row 1 has three
    // hexes.
    const std::vector<std::tuple<int, int, int>> expected = {
        {0, 0, 0}, {1, 0, 2}, {0, 1, 2}, {1, 1, 4}, {1, 2, 4}, {2, 0, 4},
        {0, 2, 4}, {3, 0, 6}, {2, 1, 6}, {2, 2, 6}, {3, 2, 8},
    };
    EXPECT_EQ(listOf(records), expected);
    // A path leaves out the start and includes the target. It is built from the records alone,
    // which is why these checks come before the list is moved into markNodes; a target that was
    // not reached gives an empty path.
    EXPECT_EQ(PathFinder::buildPath(records, hex(1, 1)), (std::vector<uint16_t>{hex(1, 0), hex(1, 1)}));
    EXPECT_EQ(PathFinder::buildPath(records, hex(2, 2)),
              (std::vector<uint16_t>{hex(1, 0), hex(1, 1), hex(2, 2)}));
    EXPECT_EQ(PathFinder::buildPath(records, hex(1, 0)), std::vector<uint16_t>{hex(1, 0)});
    EXPECT_TRUE(PathFinder::buildPath(records, hex(9, 9)).empty());
    EXPECT_EQ(explorer().reachedCount(), 11u);
    m.markNodes(std::move(records), nullptr);
    // Reset clears the nodes' costs back to kNoPath as well as the count. The records are with the
    // map by now and are not needed for it.
    explorer().reset();
    EXPECT_EQ(explorer().reachedCount(), 0u);
    EXPECT_EQ(node(3, 2).search.cost, CampaignPathExplorer::kNoPath);
}

TEST_F(PathSearchTest, AnAttackEndsOnTheEnemysHexWithinTheBudgetAndGoesNoFurther)
{
    HexMap& m = makeMap(4, 3);
    addPlayer(1);
    addPlayer(2);
    // Terrain 1 costs 3 for class 1, so the enemy's hex costs 2 + 3 = 5: exactly the first budget,
    // and one more than the second. The budget is thus inclusive, and an attack has to be paid for
    // like a step.
    node(2, 0).setTerrain(1);
    addArmy(2, hex(2, 0), {0});
    const ArmyInteractionCostAlg attack(m, 1, 1);
    ReachedList five = explorer().reachable(hex(0, 0), attack, 5);
    ASSERT_FALSE(five.empty());
    EXPECT_EQ(listOf(five).back(), std::make_tuple(2, 0, 5));
    for (const auto& r : five)
        EXPECT_NE(r->position, hex(2, 1));
    explorer().reset();
    ReachedList four = explorer().reachable(hex(0, 0), attack, 4);
    for (const auto& r : four)
        EXPECT_NE(r->position, hex(2, 0));
}

TEST_F(PathSearchTest, ASearchWithoutAResetIsRefusedAndSaid)
{
    makeMap(4, 3);
    TestSupport::LogCapture log;
    ASSERT_FALSE(explorer().reachable(hex(0, 0), ConstCostAlg(2), 65535).empty());
    // The refused search must leave the first one's result as it was, so the count is kept to
    // compare. The refusal itself is an empty list and an error in the log, and a reset makes the
    // explorer usable again.
    const size_t reached = explorer().reachedCount();
    EXPECT_TRUE(explorer().reachable(hex(3, 2), ConstCostAlg(1), 65535).empty());
    EXPECT_EQ(explorer().reachedCount(), reached);
    EXPECT_NE(log.error.find("reset"), std::string::npos);
    explorer().reset();
    EXPECT_FALSE(explorer().reachable(hex(3, 2), ConstCostAlg(1), 65535).empty());
}

TEST_F(PathSearchTest, AStarFindsTheDijkstraCostOnRandomMaps)
{
    // A fixed seed, so a round that fails is the same round on the next run. The order of the
    // draws matters for that: another draw put in between changes all maps after it.
    std::mt19937 random(20);
    for (int round = 0; round < 40; ++round) {
        destroyServices();
        // Widths from 3 to 16 and heights from 2 to 13.
        const uint8_t w = uint8_t(3 + random() % 14), h = uint8_t(2 + random() % 12);
        HexMap& m = makeMap(w, h);
        addPlayer(1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w - (y & 1); ++x) {
                // About one hex in seven is blocked and one in nine closed, half of these with an
                // opening, so some targets cannot be reached. For them both searches have to give
                // kNoPath.
                node(x, y).setTerrain(int(random() % 7) == 0 ? 5 : int(random() % 5));
                if (random() % 9 == 0)
                    node(x, y).setFlag(HexNode::FlagClosed | (random() % 2 ? HexNode::FlagOpening : 0), true);
            }
        const uint16_t start = hex(0, 0);
        // The start is made open again, or a blocked first hex could spoil the round. The army is
        // alone on the map, so no occupied hex can make the two searches differ.
        node(0, 0).setTerrain(0);
        node(0, 0).setFlag(HexNode::FlagClosed, false);
        Army* army = addArmy(1, start, {int(random() % 28)});
        const std::unique_ptr<CostAlgorithm> costs = m.createMovementCostAlg(*army);
        ASSERT_TRUE(explorer().explore(node(0, 0), 65535, *costs, false));
        // Copied before the reset, which wipes the costs from the nodes. The loops below run in
        // the same order, so i matches each target to its entry.
        std::vector<uint16_t> dijkstra;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w - (y & 1); ++x)
                dijkstra.push_back(node(x, y).search.cost);
        explorer().reset();
        size_t i = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w - (y & 1); ++x, ++i) {
                if (x == 0 && y == 0)
                    continue;
                EXPECT_EQ(explorer().searchFromArmy(*army, node(x, y), 65535, false), dijkstra[i])
                    << "round " << round << " target " << x << "," << y;
                explorer().reset();
            }
    }
}

TEST_F(PathSearchTest, TheAIsSearchEntersAnOccupiedTargetOnlyAndNeverAClosedOne)
{
    HexMap& m = makeMap(5, 1);
    addPlayer(1);
    addPlayer(2);
    Army* army = addArmy(1, hex(0, 0), {0});
    addCity(2, hex(2, 0));
    // The city bars the way to others but not to itself: as the target it is entered at the cost
    // of its terrain, 2 + 2 = 4.
    EXPECT_EQ(explorer().searchFromArmy(*army, node(2, 0), 65535, false), 4);
    explorer().reset();
    // Behind the city nothing is reached: the target is not gone on from, and cities bar the way.
    EXPECT_EQ(explorer().searchFromArmy(*army, node(4, 0), 65535, false), CampaignPathExplorer::kNoPath);
    explorer().reset();
    node(1, 0).setFlag(HexNode::FlagClosed, true);
    EXPECT_EQ(explorer().searchFromArmy(*army, node(1, 0), 65535, false), CampaignPathExplorer::kNoPath);
    std::vector<uint16_t> path;
    // Asked without a reset in between, because the answer is read from the search just made. That
    // search found no path, so there is no hex to stop on.
    EXPECT_EQ(explorer().furthestReachable(*army, node(1, 0), path), nullptr);
    (void)m;
}

TEST_F(PathSearchTest, FurthestReachableCutsThePathWhereTheArmyCanStop)
{
    struct Case {
        const char* name;
        uint8_t spend;              // off the class-1 army's 6 points
        std::vector<int> friends;   // columns with the army's own armies
        int enemyCity;              // column of an enemy city, or -1
        int target;
        int result;                 // column, or -1 for null
        std::vector<int> path;
    };
    // Each step costs 2. In the first case 3 points pay for column 1, and the city beside it is
    // returned as the goal but is not part of the path. In the third, 4 points end on column 2
    // among its own armies, where it cannot stop: the path is empty and the first hex is returned.
    // With 1 point or none the result is the army's own hex.
    const Case cases[] = {
        {"three points, then the enemy city", 3, {}, 2, 2, 2, {1}},
        {"through its own armies to a free hex", 0, {1, 2}, -1, 3, 3, {1, 2, 3}},
        {"stopped inside its own armies", 2, {1, 2}, -1, 3, 1, {}},
        {"a step it cannot pay ends the walk", 5, {}, -1, 3, 0, {}},
        {"no movement left", 6, {}, -1, 3, 0, {}},
        {"the target is its own hex", 0, {}, -1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        destroyServices();
        HexMap& m = makeMap(5, 1);
        addPlayer(1);
        addPlayer(2);
        Army* army = addArmy(1, hex(0, 0), {0});
        army->spendMovement(c.spend);
        for (int x : c.friends)
            addArmy(1, hex(x, 0), {0});
        if (c.enemyCity >= 0)
            addCity(2, hex(c.enemyCity, 0));
        const ArmyInteractionCostAlg costs(m, 1, 1);
        // The search runs with an unlimited budget and leaves its costs on the nodes;
        // furthestReachable then cuts the path by the points the army has left, so the two calls
        // belong together with no reset between.
        ASSERT_TRUE(explorer().explore(node(0, 0), 65535, costs, false)) << c.name;
        std::vector<uint16_t> path;
        HexNode* result = explorer().furthestReachable(*army, node(c.target, 0), path);
        if (c.result < 0) {
            EXPECT_EQ(result, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_EQ(result->x(), c.result) << c.name;
        std::vector<uint16_t> expected;
        for (int x : c.path)
            expected.push_back(hex(x, 0));
        EXPECT_EQ(path, expected) << c.name;
    }
    // Without a path to the target: null.
    destroyServices();
    makeMap(5, 1);
    addPlayer(1);
    Army* army = addArmy(1, hex(0, 0), {0});
    // In a map one row high a single blocked hex cuts off everything behind it.
    node(2, 0).setTerrain(5);
    std::vector<uint16_t> path;
    EXPECT_EQ(explorer().searchFromArmy(*army, node(4, 0), 65535, false), CampaignPathExplorer::kNoPath);
    EXPECT_EQ(explorer().furthestReachable(*army, node(4, 0), path), nullptr);
}

namespace {

// Places count from 1, so that 0 can mean not in the heap and the parent of place i is i / 2.
struct Keyed {
    uint32_t key = 0;
    int32_t place = 0;
};
struct KeyedOrder {
    static uint32_t key(const Keyed& k) { return k.key; }
    // Returned by reference because the heap writes it whenever it moves an element.
    static int32_t& place(Keyed& k) { return k.place; }
};

}  // namespace

TEST(IndexedHeap, PopsTheLeastKeyAndEveryElementKnowsItsPlaceThroughPushesLoweredKeysAndPops)
{
    std::mt19937 draw(44);
    std::vector<Keyed> items(40);
    // Room for all items, and each is pushed only while it is outside, so a push cannot fail for
    // lack of space.
    IndexedHeap<Keyed, KeyedOrder> heap(items.size());
    // Checked from both sides: an item that claims a place must be found there, and the item at
    // each place must name that place. The first catches items popped without being told, the
    // second those moved without it. No key may be less than its parent's.
    auto placesHold = [&] {
        for (Keyed& k : items)
            if (k.place != 0 && heap.at(size_t(k.place)) != &k)
                return false;
        for (size_t i = 1; i <= heap.size(); ++i)
            if (size_t(heap.at(i)->place) != i || (i > 1 && heap.at(i)->key < heap.at(i / 2)->key))
                return false;
        return true;
    };
    for (int round = 0; round < 2000; ++round) {
        Keyed& k = items[draw() % items.size()];
        const unsigned op = draw() % 3;
        if (op == 0 && k.place == 0) {
            k.key = draw() % 8;  // a narrow range: many ties
            ASSERT_TRUE(heap.push(&k));
        } else if (op == 1 && k.place != 0 && k.key > 0) {
            // Takes off between 1 and the whole key: a key of 5 becomes 0 to 4 and cannot wrap
            // below zero. The test for a key above 0 also keeps the remainder from dividing by
            // zero.
            k.key -= 1 + draw() % k.key;
            heap.siftUp(size_t(k.place));
        } else if (op == 2 && !heap.empty()) {
            // The least key is found by looking at every element, independently of the heap's
            // order. Keys are compared and not elements, since with eight possible values several
            // may share the least.
            uint32_t least = UINT32_MAX;
            for (size_t i = 1; i <= heap.size(); ++i)
                least = std::min(least, heap.at(i)->key);
            Keyed* top = heap.pop();
            EXPECT_EQ(top->key, least);
            EXPECT_EQ(top->place, 0);
        }
        ASSERT_TRUE(placesHold()) << "round " << round;
    }
    heap.release();
    EXPECT_TRUE(std::all_of(items.begin(), items.end(), [](const Keyed& k) { return k.place == 0; }));
}
