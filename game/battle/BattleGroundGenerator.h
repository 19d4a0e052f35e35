// The battlefield generator: terrain patches or grown regions from a descriptor's quotas, a river
// with its bridges, and the painting of the 45 hexes through the canvas interface.
#pragma once
#include "game/battle/BattleGroundsManager.h"

#include <array>
#include <cstdint>
#include <vector>

// What the generator paints on; the battle controller implements it.
class ICanvas {
public:
    virtual ~ICanvas() = default;
    // terrain 667 marks a bridge hex; blocked makes the hex impassable whatever its terrain.
    virtual void setHexTerrain(int row, int column, int terrain, int blocked) = 0;
    // A river enters through one edge and leaves through another (0 upper left, clockwise).
    virtual void setHexEdge(int row, int column, int entry, int exit, int bridge) = 0;
    // Once per generation, before any hex: the dominant quota's terrain.
    virtual void setVariant(int terrain) = 0;
};

class BattleGroundGenerator {
public:
    static constexpr uint16_t kUnassigned = 666;
    static constexpr uint16_t kBridge = 667;
    static constexpr uint8_t kNoEdge = 99;

    struct Cell {
        uint16_t column = 0;
        uint16_t row = 0;
        uint16_t terrain = kUnassigned;
        uint8_t claimed = 0;
        uint8_t river = 0;
        uint8_t blocked = 0;
        uint8_t entryEdge = kNoEdge;
        uint8_t exitEdge = kNoEdge;
    };

    int mode = 0;
    bool rivers = false;
    uint8_t rowCount = 6;
    uint8_t colCount = 8;

    void run(ICanvas* canvas, const std::vector<TerrainQuota>& quotas);
    // The board after the last run.
    const Cell* cellAt(int row, int column) const;
    // The river's cells in walking order (empty without one).
    const std::vector<const Cell*>& riverCells() const { return riverPath; }
    // Existing neighbours of a cell: 6 inside, fewer along the edges.
    int borderCount(const Cell& cell) const;
    std::array<const Cell*, 6> neighboursOf(const Cell& cell) const;

private:
    Cell* cell(int row, int column);
    std::array<Cell*, 6> neighbours(const Cell& cell);
    void chooseDominant();
    void assign(Cell& cell);
    void advance();
    void fill();
    // Whether fewer hexes are placed than the share of the board (patches 0.7, growth 0.8).
    bool belowShare(float share) const;
    void patchStep();
    void growthStep();
    bool growthSweep();
    void carveRiver();
    void markRiverCell(Cell& cell, const Cell* before, const Cell* after);
    void placeBridges(Cell* first, Cell* justLeft, uint64_t& visited);

    std::vector<std::vector<Cell>> cells;
    std::vector<TerrainQuota> quotas_;
    size_t current = 0;
    bool running = false;
    uint16_t total = 0;
    uint16_t placed = 0;
    uint16_t placedOfCurrent = 0;
    uint16_t seedTerrain = 0;
    static constexpr int kMaxIdlePatches = 1000;
    static constexpr float kPatchShare = 0.7f, kGrowthShare = 0.8f;
    int idlePatches = 0;
    std::vector<const Cell*> riverPath;
};

// The creator the battle receives: it runs the generator over one descriptor.
class BattleGroundCreator {
public:
    virtual ~BattleGroundCreator() = default;
    virtual void create(ICanvas* canvas) = 0;
};

class GeneratedBattleGroundCreator : public BattleGroundCreator {
public:
    // The descriptor is not owned: the registry or the single battle keeps it alive.
    explicit GeneratedBattleGroundCreator(const BattleGroundRecord* record) : record(record) {}
    void create(ICanvas* canvas) override;
    const BattleGroundRecord* descriptor() const { return record; }

private:
    const BattleGroundRecord* record;
};
