// Path search over the campaign map: the bounded Dijkstra flood of reachable hexes, paths back
// through the reached records, the AI's A* search from an army, and the cut of a path at the
// furthest hex an army can reach this turn. The search state lives in the hex nodes.
#pragma once
#include "game/world/HexNode.h"
#include "game/world/IndexedHeap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Army;
class CostAlgorithm;
class HexMap;

// A hex a collecting exploration reached: its path cost and the record it was reached from.
struct ReachedRecord {
    ReachedRecord* previous = nullptr;
    uint16_t position = 0;
    uint16_t cost = 0;
    uint32_t word = 0;
};
// The records of one exploration; each record's previous one is in the same list.
using ReachedList = std::vector<std::unique_ptr<ReachedRecord>>;

// The columns and rows of a hex's neighbours in the searches' order: W, E, NW, NE, SW, SE.
void searchNeighbours(int x, int y, int out[6][2]);

// The number of hex steps between two positions times the step cost, in 8 bits.
uint8_t hexPathEstimate(uint16_t from, uint16_t to, uint8_t stepCost);

// The campaign searches order the heap's nodes on path cost + estimate.
struct HexNodeHeapOrder {
    static uint32_t key(const HexNode& node) { return uint32_t(node.search.cost) + node.search.estimate; }
    static int32_t& place(HexNode& node) { return node.search.heapIndex; }
};

// The heap of the campaign searches.
class SearchHeap : public IndexedHeap<HexNode, HexNodeHeapOrder> {
public:
    using IndexedHeap::IndexedHeap;
    // Stores the new key and moves the node: up when its sum is lower, down when higher; an equal
    // sum stores nothing.
    void updateKey(size_t i, uint16_t cost, uint16_t estimate);
};

class PathFinder {
public:
    virtual ~PathFinder() = default;
    // The positions from the first hex after the start to the target, following the target's
    // record back; empty when no record has the target.
    static std::vector<uint16_t> buildPath(const ReachedList& records, uint16_t target);
    virtual ReachedList reachable(uint16_t start, const CostAlgorithm& algorithm, uint16_t budget) = 0;
    virtual void reset() = 0;
};

class CampaignPathExplorer : public PathFinder {
public:
    static constexpr uint16_t kNoPath = 65535;

    explicit CampaignPathExplorer(HexMap& map);

    // Forgets every search: the reached nodes' costs, predecessors and records.
    void reset() override;

    // Bounded Dijkstra from the start over hexes within the budget. An impassable hex the
    // algorithm may end on is reached at its terrain cost and not gone on from. When collecting,
    // the records (the start first, then in order of settling, end hexes last) are kept until
    // takeRecords. False (nothing searched, logged) when the last search was not reset.
    bool explore(HexNode& start, uint16_t budget, const CostAlgorithm& algorithm, bool collect);
    // explore from the position, collecting, and the records.
    ReachedList reachable(uint16_t start, const CostAlgorithm& algorithm, uint16_t budget) override;
    ReachedList takeRecords() { return std::move(records_); }

    // The AI's A* search from the army's hex to the target with the army's penalty costs: the
    // target is entered at its terrain cost when a city or an army stands on it (a blocked
    // target), never gone on from. With `flag` the target may be entered only from a hex without
    // an army other than the searching one. The target's path cost, 65535 when none.
    uint16_t searchFromArmy(Army& army, HexNode& target, uint16_t budget, bool flag);

    // After a search: the hex the army can reach this turn on its way to the target (its own hex
    // when it cannot move, the target when it stands on it), null without a path. `path` gets the
    // positions after the army's hex up to the last hex where it may stop.
    HexNode* furthestReachable(Army& army, HexNode& target, std::vector<uint16_t>& path);

    // Every node a search touched since the last reset, and how many.
    const std::vector<HexNode*>& reachedNodes() const { return reached_; }
    size_t reachedCount() const { return reached_.size(); }

    // The heap's capacity for a budget and a least step cost: width x height + 1 for 65535, else
    // (budget / s x 2 + 1)^2 + 1, never more than width x height + 1 (and that for s = 0).
    size_t heapCapacity(uint16_t budget, uint8_t stepCost) const;

private:
    // False (logged) when a search left nodes behind without a reset.
    bool readyToSearch(const char* search);
    void touch(HexNode& node);
    HexNode* nodeAt(int x, int y) const;

    HexMap& map_;
    ReachedList records_;
    std::vector<HexNode*> reached_;
    size_t capacity_;
    // One heap for every search, its storage kept from one to the next.
    SearchHeap heap_;
};
