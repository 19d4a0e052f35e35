// The map screen's army orders: the moves, attacks, merges and decisions it queues as actions.
#pragma once
#include "game/world/ArmyCommands.h"
#include "game/world/WorldServices.h"

#include <cstdint>
#include <vector>

class Army;
class CampaignInteractionsLogicsManager;
class CampaignMapScreen;
class CampaignMapScreenController;
class HexMap;
class MapScroller;

// The map screen's orders: moves, attacks, merges and decisions become actions on its queue.
class ArmyCommandsImpl : public ArmyCommands {
public:
    ArmyCommandsImpl(const WorldServices& world, HexMap& map, CampaignMapScreenController& controller,
                     MapScroller* scroller, CampaignMapScreen& screen, CampaignInteractionsLogicsManager& logics);
    bool queueMove(HexMap& map, Army* army, const std::vector<uint16_t>& path) override;
    void queueAttack(Army* attacker, uint16_t hex) override;
    void queueMerge(Army* source, Army* target, uint8_t value, bool direct) override;
    // The follow-up of a move: the army may act on one of the hexes once it has arrived.
    void queueWaitForDecision(uint16_t value, std::vector<uint16_t> hexes, Army* army);

protected:
    void armiesChanged() override;

private:
    HexMap& map_;
    CampaignMapScreenController& controller_;
    MapScroller* scroller_;
    CampaignMapScreen& screen_;
    CampaignInteractionsLogicsManager& logics_;
};
