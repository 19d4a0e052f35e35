// The cost of entering a campaign hex: constant, or by terrain, the army's slowest unit class and
// what stands on the hex. 255 means the hex cannot be entered.
#pragma once
#include "game/data/Tribes.h"

#include <cstdint>

class Army;
class HexMap;
class HexNode;

class CostAlgorithm {
public:
    static constexpr uint8_t kImpassable = 255;

    virtual ~CostAlgorithm() = default;
    // The cost of entering the hex at (x, y); 255 off the map.
    virtual uint8_t costAt(int x, int y) const = 0;
    virtual uint8_t nodeCost(const HexNode& node) const = 0;
    // The smallest cost any step can have.
    virtual uint8_t minimumStepCost() const = 0;
    virtual uint8_t terrainCostAt(int x, int y) const = 0;
    virtual uint8_t terrainCost(int terrain) const = 0;
    // Whether a search may end on this impassable node (a city or an army to attack).
    virtual bool mayEndOn(const HexNode& node) const = 0;
};

// Every hex costs the same.
class ConstCostAlg : public CostAlgorithm {
public:
    explicit ConstCostAlg(uint8_t cost) : cost_(cost) {}
    uint8_t costAt(int, int) const override { return cost_; }
    uint8_t nodeCost(const HexNode&) const override { return cost_; }
    uint8_t minimumStepCost() const override { return cost_; }
    uint8_t terrainCostAt(int, int) const override { return cost_; }
    uint8_t terrainCost(int) const override { return cost_; }
    bool mayEndOn(const HexNode&) const override { return false; }

private:
    uint8_t cost_;
};

// An army's move: a closed hex or a city costs 255; a hex with an army costs its terrain cost when
// the army is the mover's nation's or a friend's (the AI's stance), else 255.
class ArmyMovementCostAlg : public CostAlgorithm {
public:
    ArmyMovementCostAlg(const HexMap& map, int unitClass, int ownerKey)
        : map_(map), unitClass_(unitClass), ownerKey_(ownerKey)
    {
    }

    // Terrain 0-4 by unit class (class 0, 3, 4, any other):
    //   0: 2 2 2 2   1: 3 3 3 3   2: 3 8 3 4   3: 3 8 2 3   4: 4 8 4 4;   5 and others: 255.
    static uint8_t terrainCostOf(int terrain, int unitClass);

    uint8_t costAt(int x, int y) const override;
    uint8_t nodeCost(const HexNode& node) const override;
    uint8_t minimumStepCost() const override { return 2; }
    uint8_t terrainCostAt(int x, int y) const override;
    uint8_t terrainCost(int terrain) const override { return terrainCostOf(terrain, unitClass_); }
    bool mayEndOn(const HexNode&) const override { return false; }
    // The hex's cost with the army standing on it taken into account.
    virtual uint8_t occupiedCost(const HexNode& node) const;

    int unitClass() const { return unitClass_; }
    GameData::TribeKey ownerKey() const { return GameData::TribeKey(ownerKey_); }

protected:
    const HexMap& map_;
    int unitClass_;
    int ownerKey_;
};

// A human army's move that may end on a city or an army to attack (at its terrain cost, never
// going on from there).
class ArmyInteractionCostAlg : public ArmyMovementCostAlg {
public:
    using ArmyMovementCostAlg::ArmyMovementCostAlg;
    bool mayEndOn(const HexNode& node) const override;
};

// The AI's path search: any army on the way costs 255.
class AIArmyAStarPenaltyCostAlg : public ArmyMovementCostAlg {
public:
    using ArmyMovementCostAlg::ArmyMovementCostAlg;
    uint8_t occupiedCost(const HexNode& node) const override;
};
