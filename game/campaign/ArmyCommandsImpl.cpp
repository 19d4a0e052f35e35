// The map screen's army orders queued as actions on its queue.
#include "game/campaign/ArmyCommandsImpl.h"

#include "game/campaign/CampaignAction.h"
#include "game/campaign/CampaignMapScreen.h"

#include <memory>
#include <utility>

// Turns army orders into actions on the map screen controller's queue, so that nothing moves,
// fights or merges during the call itself. Each order checks only its pointers and path here. The
// actions look their armies up again when they run, because an army may be gone by then.
ArmyCommandsImpl::ArmyCommandsImpl(const WorldServices& world, HexMap& map, CampaignMapScreenController& controller,
                                   MapScroller* scroller, CampaignMapScreen& screen,
                                   CampaignInteractionsLogicsManager& logics)
    : ArmyCommands(world), map_(map), controller_(controller), scroller_(scroller), screen_(screen), logics_(logics)
{
}

bool ArmyCommandsImpl::queueMove(HexMap& map, Army* army, const std::vector<uint16_t>& path)
{
    if (!army || path.empty())
        return false;
    // True means only that the move was queued; the action does nothing if the army is no longer
    // registered when its turn comes.
    controller_.queueAction(std::make_unique<MoveArmyAction>(services(), map, army, path));
    return true;
}

void ArmyCommandsImpl::queueAttack(Army* attacker, uint16_t hex)
{
    if (attacker)
        controller_.queueAction(
            std::make_unique<AttackAction>(services(), map_, attacker, hex, controller_, scroller_, screen_));
}

void ArmyCommandsImpl::queueMerge(Army* source, Army* target, uint8_t value, bool direct)
{
    if (source && target && source != target)
        controller_.queueAction(
            std::make_unique<MergeAction>(services(), source, target, value, direct, controller_, map_));
}

void ArmyCommandsImpl::queueWaitForDecision(uint16_t value, std::vector<uint16_t> hexes, Army* army)
{
    // A null army is let through here: the action finds it unregistered and ends without effect.
    controller_.queueAction(std::make_unique<Wait4DecisionAction>(services(), logics_, value, std::move(hexes), army));
}

void ArmyCommandsImpl::armiesChanged()
{
    controller_.refreshMinimap();
    controller_.refreshNodeInfo();
}
