// The battle board's grid: 45 hexes in six rows of 8 and 7, their bits, neighbours and screen
// places, and the searches over them.
#pragma once
#include "game/battle/BattleUnit.h"
#include "game/framework/ScreenPlaced.h"
#include "game/framework/SpriteHandle.h"
#include "game/world/IndexedHeap.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class BattleBoard;

struct BattleHex final : public ScreenPlaced {
    uint8_t cost = 255;  // search cost; 255 = no path
    int32_t heapIndex = 0;  // 0 = not in the search heap
    BattleHex* previous = nullptr;
    BattleBoard* board = nullptr;
    BattleUnit* unit = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    uint8_t column = 0;
    uint8_t row = 0;
    uint8_t impassable = 0;
    uint8_t hasEdge = 0;
    uint16_t edgePiece = 0;
    int terrain = 0;  // painted: 0 to 11, 6 a river, 667 a bridge
    uint8_t highlighted = 0;
    uint8_t cursor = 0;
    float scale = 1.0f;
    uint8_t inZone = 0;
    uint8_t zoneSide = 1;
    uint8_t distanceSum = 0;
    // Path arrows and dots shown here; null entries on a board that draws nothing.
    std::vector<std::unique_ptr<SpriteHandle>> pathMarks;
    // The frames the painting drew for the tile and the river piece.
    uint16_t tileFrame = 0;
    uint16_t edgeFrame = 0;
    std::unique_ptr<SpriteHandle> terrainSprite;
    std::unique_ptr<SpriteHandle> bridgeSprite;
    std::unique_ptr<SpriteHandle> highlightSprite;
    std::unique_ptr<SpriteHandle> zoneSprite;

    Kestra::Vec2 screenPosition() const override { return {x, y}; }

    // 5 when impassable, 0 for a bridge, else the painted terrain.
    int battleTerrain() const { return impassable ? kTerrainImpassable : terrain == kTerrainBridge ? 0 : terrain; }
    void setEdge(uint16_t piece)
    {
        hasEdge = 1;
        edgePiece = piece;
    }
    void setZone(uint8_t inZone_, uint8_t zoneMark)
    {
        inZone = inZone_;
        zoneSide = zoneMark;
    }
};

// The board's searches order the heap's hexes on their path cost.
struct BattleHexHeapOrder {
    static uint32_t key(const BattleHex& hex) { return hex.cost; }
    static int32_t& place(BattleHex& hex) { return hex.heapIndex; }
};

// The hexes and the searches over them; a search leaves each hex's cost and previous hex behind
// until the next one, and callers read them.
class BattleGrid {
public:
    static constexpr int kRows = 6;
    static constexpr int kHexes = 45;
    using Rows = std::array<std::vector<std::unique_ptr<BattleHex>>, kRows>;

    // Builds the hexes in the layers' geometry (a 1024 x 768 view without a display); each hex
    // knows the board.
    explicit BattleGrid(BattleBoard* board);
    BattleGrid(const BattleGrid&) = delete;
    BattleGrid& operator=(const BattleGrid&) = delete;

    static int rowSize(int row) { return (row & 1) ? 7 : 8; }
    static bool hexExists(int column, int row);
    BattleHex* hexAt(int row, int column) const;
    static uint64_t bitOf(int column, int row);
    static uint64_t bitOfHex(const BattleHex& hex) { return bitOf(hex.column, hex.row); }
    // The hex of a one-bit mask; null for 0, bits past 44 and missing hexes.
    BattleHex* hexOfBit(uint64_t mask) const;
    // The six neighbours in search order; null where no hex is.
    std::array<BattleHex*, 6> neighbours(const BattleHex& hex) const;
    bool areAdjacent(const BattleHex& hex, const BattleHex& other) const;
    // A living unit of another side stands next to the hex.
    bool enemyAdjacent(const BattleHex& hex, uint8_t side) const;
    BattleHex* hexAtPoint(float x, float y) const;
    float hexWidth() const { return hexWidth_; }
    float hexHeight() const { return hexHeight_; }
    // Row by row.
    const Rows& rows() const { return rows_; }

    uint64_t reachableHexes(BattleHex& start, int budget, const BattleUnit* unit, bool ignoreCosts,
                            const BattleHex* target, bool markAllEnemies, bool markBorderingEnemies);
    int pathCost(BattleHex& from, BattleHex& to, const BattleUnit* unit);
    int hexDistance(BattleHex& from, BattleHex& to);
    void addDistancesFrom(const BattleHex& start, bool throughImpassable);
    void clearDistanceSums();

private:
    Rows rows_;
    // One heap for every search, empty between them.
    IndexedHeap<BattleHex, BattleHexHeapOrder> searchHeap_{kHexes};
    float hexWidth_ = 0.0f;
    float hexHeight_ = 0.0f;
    float leftEdge_ = 0.0f;
    float topEdge_ = 0.0f;
};
