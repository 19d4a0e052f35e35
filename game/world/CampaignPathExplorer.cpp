// Path search over the campaign map.
#include "game/world/CampaignPathExplorer.h"

#include "engine/platform/LogSink.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/CostAlgorithm.h"
#include "game/world/HexGrid.h"
#include "game/world/HexMap.h"

#include <algorithm>
#include <array>

using Kestra::Platform::LogStream;
using Kestra::Platform::logf;

// Finds cheapest routes over the hex map and turns them into paths. Search state (cost, estimate,
// predecessor, heap index) lives in the map's own nodes, so one search may run at a time and
// reset() must come before the next. explore() spreads out from a hex within a budget and can
// collect records, from which buildPath() later reads routes without the nodes. searchFromArmy()
// aims at one target, and furthestReachable() then follows the predecessors it left, so it has to
// run before the reset. All searches share one heap, which is released at the end of each.
void searchNeighbours(int x, int y, int out[6][2])
{
    const std::array<HexGrid::Cell, 6> around = HexGrid::neighbours({x, y});
    for (size_t i = 0; i < around.size(); ++i) {
        out[i][0] = around[i].column;
        out[i][1] = around[i].row;
    }
}

// Positions hold the column in the low byte and the row in the high byte: 0x0503 is column 3, row
// 5. The product is cut to 8 bits, so a step cost of 10 over 30 hexes gives 300 and returns 44.
// The cut can only lower the estimate.
uint8_t hexPathEstimate(uint16_t from, uint16_t to, uint8_t stepCost)
{
    const int steps = HexGrid::distance({from & 0xFF, from >> 8}, {to & 0xFF, to >> 8});
    return uint8_t(uint32_t(stepCost) * uint32_t(steps) & 0xFFu);
}

// ---- SearchHeap -------------------------------------------------------------------------------

void SearchHeap::updateKey(size_t i, uint16_t cost, uint16_t estimate)
{
    HexNode* node = at(i);
    if (!node)
        return;
    // Added at 32 bits, so a large cost plus estimate can't wrap and sort to the front.
    const uint32_t old = HexNodeHeapOrder::key(*node), fresh = uint32_t(cost) + estimate;
    if (fresh == old)
        return;
    // The new values are written before the node moves, because the heap order reads its key from
    // the node itself.
    node->search.cost = cost;
    node->search.estimate = estimate;
    if (fresh < old)
        siftUp(i);
    else
        siftDown(i);
}

namespace {

// Nodes left in the heap when a search ends leave it, as when each search had a heap of its own.
struct HeapRelease {
    // The destructor covers every way out of a search. On the normal path the search has already
    // called release() itself, so release() must stand being called twice.
    SearchHeap& heap;
    ~HeapRelease() { heap.release(); }
};

}  // namespace

// ---- PathFinder -------------------------------------------------------------------------------

std::vector<uint16_t> PathFinder::buildPath(const ReachedList& records, uint16_t target)
{
    std::vector<uint16_t> path;
    auto found = std::find_if(records.begin(), records.end(), [&](const auto& r) { return r->position == target; });
    if (found == records.end())
        return path;
    // A record's chain holds at most every record once.
    size_t guard = records.size();
    // Walks from the target back and inserts at the front, so the result runs from start to
    // target. The start has no predecessor and is left out: a chain A, B, C gives B, C. The path
    // is therefore empty both for an unknown target and for the start itself.
    for (const ReachedRecord* r = found->get(); r && r->previous && guard-- > 0; r = r->previous)
        path.insert(path.begin(), r->position);
    return path;
}

// ---- CampaignPathExplorer ---------------------------------------------------------------------

CampaignPathExplorer::CampaignPathExplorer(HexMap& map)
    : map_(map), capacity_(size_t(map.width()) * map.height()), heap_(capacity_)
{
    reached_.reserve(capacity_);
}

size_t CampaignPathExplorer::heapCapacity(uint16_t budget, uint8_t stepCost) const
{
    // A budget of 65535 may reach the whole map, and a step cost of 0 would divide by zero, so
    // both get room for every hex.
    if (budget == 65535 || stepCost == 0)
        return capacity_;
    // The square that encloses all hexes within reach: budget 10 at step cost 3 allows 3 steps, so
    // side 7 and 49 places. The 64-bit type matters, since a large budget at step cost 1 gives a
    // square beyond 32 bits.
    const uint64_t side = uint64_t(budget / stepCost) * 2 + 1;
    return size_t(std::min<uint64_t>(side * side, capacity_));
}

HexNode* CampaignPathExplorer::nodeAt(int x, int y) const { return map_.nodeAt(x, y); }

void CampaignPathExplorer::reset()
{
    // Clears only the nodes noted by touch(), not the whole map. A node given a cost without being
    // touched would keep it and look already visited to the next search.
    for (HexNode* node : reached_) {
        node->search.cost = kNoPath;
        node->search.estimate = kNoPath;
        node->search.predecessor = nullptr;
        node->search.record = nullptr;
        node->search.heapIndex = 0;
    }
    reached_.clear();
}

bool CampaignPathExplorer::readyToSearch(const char* search)
{
    // Nodes left from the last search would be taken as already settled and cut routes short, so
    // the search is refused instead.
    if (reached_.empty())
        return true;
    logf(LogStream::Error, "Path search: %s began before the last search was reset; nothing searched\n", search);
    return false;
}

void CampaignPathExplorer::touch(HexNode& node)
{
    // Keeps the list within the space reserved in the constructor, one entry for each hex of the
    // map.
    if (reached_.size() < capacity_)
        reached_.push_back(&node);
}

bool CampaignPathExplorer::explore(HexNode& start, uint16_t budget, const CostAlgorithm& algorithm, bool collect)
{
    if (!readyToSearch("an exploration"))
        return false;
    SearchHeap& heap = heap_;
    // The heap is sized by the cheapest possible step, the one that lets the budget reach
    // furthest.
    heap.restart(heapCapacity(budget, algorithm.minimumStepCost()));
    const HeapRelease leave{heap};
    start.search.cost = 0;
    // Estimates stay 0 throughout this search, so nodes leave the heap by rising cost alone.
    start.search.estimate = 0;
    start.search.predecessor = nullptr;
    heap.push(&start);
    touch(start);
    if (collect)
        records_.clear();
    // Hexes that can be stopped on but not passed through. They never enter the heap, so no route
    // leads on from them.
    std::vector<HexNode*> ends;
    auto record = [&](HexNode& node) {
        auto r = std::make_unique<ReachedRecord>();
        // The predecessor left the heap earlier and so already has its record. The raw pointer
        // stays good while the list grows, because the vector moves its unique_ptrs and not the
        // records they own.
        r->previous = node.search.predecessor ? node.search.predecessor->search.record : nullptr;
        r->position = node.position();
        r->cost = node.search.cost;
        node.search.record = r.get();
        records_.push_back(std::move(r));
    };
    while (!heap.empty()) {
        HexNode* w = heap.pop();
        if (collect)
            record(*w);
        int around[6][2];
        searchNeighbours(w->x(), w->y(), around);
        for (const auto& at : around) {
            HexNode* n = nodeAt(at[0], at[1]);
            // Heap index 0 means not in the heap. Together with a set cost it marks a node that is
            // finished, which must not be opened again.
            if (!n || (n->search.heapIndex == 0 && n->search.cost != kNoPath))
                continue;
            uint8_t c = algorithm.costAt(at[0], at[1]);
            bool end = false;
            // An impassable hex that the algorithm accepts as a last step is charged its terrain
            // cost instead. If that is impassable too, the next test drops it.
            if (c == CostAlgorithm::kImpassable && algorithm.mayEndOn(*n)) {
                end = true;
                c = algorithm.terrainCost(n->terrain());
            }
            if (c == CostAlgorithm::kImpassable)
                continue;
            // Summed at 32 bits so that it can't wrap below the budget. Totals from kNoPath up are
            // refused because that value marks an unreached node.
            const uint32_t total = uint32_t(w->search.cost) + c;
            if (total > budget || total >= kNoPath)
                continue;
            const uint16_t s = uint16_t(total);
            if (n->search.heapIndex != 0 || end) {
                if (s >= n->search.cost)
                    continue;
                if (end) {
                    if (n->search.cost == kNoPath) {
                        touch(*n);
                        ends.push_back(n);
                    }
                    n->search.cost = s;
                    n->search.estimate = 0;
                } else {
                    heap.updateKey(size_t(n->search.heapIndex), s, 0);
                }
                n->search.predecessor = w;
            } else {
                n->search.cost = s;
                n->search.estimate = 0;
                n->search.predecessor = w;
                // A full heap undoes the cost and predecessor. The node was not touched yet, so
                // reset() would not clean it, and it must look unreached for a later neighbour to
                // try again.
                if (!heap.push(n)) {
                    n->search.cost = kNoPath;
                    n->search.predecessor = nullptr;
                    continue;
                }
                touch(*n);
            }
        }
    }
    // Stopping hexes are recorded after the loop, so the list holds the passable hexes by rising
    // cost first and then these.
    if (collect)
        for (HexNode* e : ends)
            record(*e);
    heap.release();
    return true;
}

ReachedList CampaignPathExplorer::reachable(uint16_t start, const CostAlgorithm& algorithm, uint16_t budget)
{
    // An unknown start or a search not yet reset gives an empty list. The nodes keep their search
    // state afterwards, so a reset is still due.
    HexNode* node = map_.nodeAtPos(start);
    if (!node || !explore(*node, budget, algorithm, true))
        return {};
    return takeRecords();
}

// Returns the target's cost, or kNoPath when it was not reached within the budget or the search
// could not start. The route stays in the predecessors for furthestReachable().
uint16_t CampaignPathExplorer::searchFromArmy(Army& army, HexNode& target, uint16_t budget, bool flag)
{
    HexNode* start = map_.nodeAtPos(army.position());
    if (!start || !readyToSearch("a search from an army"))
        return kNoPath;
    const AIArmyAStarPenaltyCostAlg algorithm(map_, army.slowestUnitClass(), army.owner());
    const uint8_t s = algorithm.minimumStepCost();
    SearchHeap& heap = heap_;
    heap.restart(heapCapacity(budget, s));
    const HeapRelease leave{heap};
    start->search.cost = 0;
    start->search.estimate = 0;
    start->search.predecessor = nullptr;
    heap.push(start);
    touch(*start);
    const CitiesManager& cities = map_.services().cities;
    const bool targetOccupied = target.army() || cities.cityAtHex(target.position(), CitiesManager::kAnyOwner);
    while (!heap.empty()) {
        HexNode* f = heap.pop();
        // The target's cost is settled when it leaves the heap, not when it is first seen, since a
        // cheaper way may turn up in between.
        if (f == &target)
            break;
        // The moving army's own hex counts as clear, or it could not step straight onto a
        // neighbouring target.
        const bool fromClear = !f->army() || f->army() == &army;
        int around[6][2];
        searchNeighbours(f->x(), f->y(), around);
        for (const auto& at : around) {
            HexNode* n = nodeAt(at[0], at[1]);
            if (!n || (n->search.heapIndex == 0 && n->search.cost != kNoPath))
                continue;
            const bool isTarget = n == &target;
            uint8_t c = algorithm.costAt(at[0], at[1]);
            bool blocked = false;
            // Only a city or an army to attack makes the target enterable at its terrain cost; a
            // closed or blocked target stays out of reach.
            if (isTarget && c == CostAlgorithm::kImpassable && targetOccupied) {
                c = algorithm.terrainCost(n->terrain());
                blocked = true;
            }
            if (c == CostAlgorithm::kImpassable)
                continue;
            const uint32_t total = uint32_t(f->search.cost) + c;
            if (total > budget || total >= kNoPath)
                continue;
            const uint16_t cost = uint16_t(total);
            // With the flag set, the last step onto the target may not start from a hex held by
            // another army. Other routes to the target stay open.
            if (flag && isTarget && !fromClear)
                continue;
            if (n->search.heapIndex != 0 || blocked) {
                if (cost >= n->search.cost)
                    continue;
                // An occupied target gets its cost here without entering the heap. The break at
                // the top of the loop then does not fire for it, and the search runs until the
                // heap is empty.
                if (n->search.heapIndex == 0) {
                    if (n->search.cost == kNoPath)
                        touch(*n);
                    n->search.cost = cost;
                } else {
                    heap.updateKey(size_t(n->search.heapIndex), cost, n->search.estimate);
                }
                n->search.predecessor = f;
            } else {
                n->search.cost = cost;
                // Set once, when the node enters the heap. It depends on position alone, so later
                // cost updates pass the same estimate on.
                n->search.estimate = hexPathEstimate(n->position(), target.position(), s);
                n->search.predecessor = f;
                if (!heap.push(n)) {
                    n->search.cost = kNoPath;
                    n->search.predecessor = nullptr;
                    continue;
                }
                touch(*n);
            }
        }
    }
    heap.release();
    return target.search.cost;
}

// Fills the path with the hexes to the last free stopping place this turn and returns the hex the
// army is heading for. Null means no route home was found in the search state. When the target is
// the army's own hex, it is returned with an empty path.
HexNode* CampaignPathExplorer::furthestReachable(Army& army, HexNode& target, std::vector<uint16_t>& path)
{
    path.clear();
    HexNode* home = map_.nodeAtPos(army.position());
    if (!home || target.search.cost == kNoPath)
        return nullptr;
    if (&target == home)
        return &target;
    std::unique_ptr<CostAlgorithm> algorithm = map_.createMovementCostAlg(army);
    // At least 1, because it divides the target's cost below: a cost of 12 at 3 a step allows a
    // chain of 5 hexes.
    const uint8_t s = std::max<uint8_t>(1, algorithm->minimumStepCost());
    // The hexes back to the army's, at most target cost / s of them; a chain that does not lead
    // home (stale state) gives no result.
    const size_t limit = std::min<size_t>(target.search.cost / s + 1, capacity_);
    std::vector<HexNode*> chain;
    HexNode* n = &target;
    for (; n && n != home; n = n->search.predecessor) {
        if (chain.size() >= limit)
            return nullptr;
        chain.push_back(n);
    }
    if (!n)
        return nullptr;
    // The chain was gathered from the target back. From here chain[0] is the army's first step and
    // the last entry is the target.
    std::reverse(chain.begin(), chain.end());

    const CitiesManager& cities = map_.services().cities;
    int8_t movement = int8_t(army.movementLeft());
    // Indexes into chain; -1 is the army's own hex, the first stopping place.
    int lastStop = -1, walked = -1;
    for (size_t i = 0; i < chain.size(); ++i) {
        const HexNode* at = walked < 0 ? home : chain[size_t(walked)];
        if (movement <= 0 || at == &target)
            break;
        // In 8 bits: a 255 hex (the city or army attacked) raises the points by one.
        const int8_t left = int8_t(uint8_t(uint8_t(movement) - algorithm->nodeCost(*chain[i])));
        // A cost above the points left goes negative and ends the walk: 5 points less 7 gives 254
        // in 8 bits, read as -2.
        if (left < 0)
            break;
        movement = left;
        walked = int(i);
        // Hexes with an army or a city can be walked over but not stopped on, so walked may run
        // ahead of lastStop.
        if (!chain[i]->army() && !cities.cityAtHex(chain[i]->position(), CitiesManager::kAnyOwner))
            lastStop = int(i);
    }
    for (int i = 0; i <= lastStop; ++i)
        path.push_back(chain[size_t(i)]->position());
    // The walk went past the last free hex, so the occupied hex just after it is returned although
    // the path stops short. With lastStop 1 and walked 2, the path holds chain[0] and chain[1],
    // and chain[2] is returned.
    if (walked > lastStop)
        return chain[size_t(lastStop + 1)];
    return lastStop < 0 ? home : chain[size_t(lastStop)];
}
