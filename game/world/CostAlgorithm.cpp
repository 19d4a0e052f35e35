// Movement costs of the campaign map.
#include "game/world/CostAlgorithm.h"

#include "game/world/CitiesManager.h"
#include "game/world/HexMap.h"
#include "game/world/PlayersManager.h"

// Prices a step onto a campaign hex for one army in stages: costAt finds the node, nodeCost
// rejects closed hexes and hexes with a city, and the virtual occupiedCost decides what an army
// standing there does to the terrain cost. The subclasses here replace only occupiedCost or
// mayEndOn, so the closed-hex and city checks hold for them too. The terrain-only queries ignore
// cities and armies altogether.
uint8_t ArmyMovementCostAlg::terrainCostOf(int terrain, int unitClass)
{
    // Columns: class 0, class 3, class 4, any other class.
    static const uint8_t kCosts[5][4] = {
        {2, 2, 2, 2}, {3, 3, 3, 3}, {3, 8, 3, 4}, {3, 8, 2, 3}, {4, 8, 4, 4},
    };
    if (terrain < 0 || terrain > 4)
        return kImpassable;
    // Class 3 on terrain 2 reads column 1 and costs 8; class 1 has no column of its own, reads
    // column 3 and costs 4.
    const int column = unitClass == 0 ? 0 : unitClass == 3 ? 1 : unitClass == 4 ? 2 : 3;
    return kCosts[terrain][column];
}

uint8_t ArmyMovementCostAlg::costAt(int x, int y) const
{
    const HexNode* node = map_.nodeAt(x, y);
    return node ? nodeCost(*node) : kImpassable;
}

uint8_t ArmyMovementCostAlg::nodeCost(const HexNode& node) const
{
    if (!node.isOpen() || map_.services().cities.cityAtHex(node.position(), CitiesManager::kAnyOwner))
        return kImpassable;
    return occupiedCost(node);
}

uint8_t ArmyMovementCostAlg::terrainCostAt(int x, int y) const
{
    const HexNode* node = map_.nodeAt(x, y);
    return node ? terrainCost(node->terrain()) : kImpassable;
}

uint8_t ArmyMovementCostAlg::occupiedCost(const HexNode& node) const
{
    const uint8_t cost = terrainCost(node.terrain());
    if (!node.army())
        return cost;
    const PlayersManager& players = map_.services().players;
    return players.diplomacy().passCostThroughArmy(cost, players.idOfKey(ownerKey()), node.army());
}

bool ArmyInteractionCostAlg::mayEndOn(const HexNode& node) const
{
    return node.army() || map_.services().cities.cityAtHex(node.position(), CitiesManager::kAnyOwner);
}

uint8_t AIArmyAStarPenaltyCostAlg::occupiedCost(const HexNode& node) const
{
    return node.army() ? kImpassable : terrainCost(node.terrain());
}
