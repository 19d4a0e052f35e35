// The army and position interactions of the campaign map.
#include "game/campaign/CampaignInteractionModes.h"

#include "game/campaign/ArmyCommands.h"
#include "game/campaign/CampaignAction.h"
#include "game/framework/GameModeSettings.h"
#include "game/ui/ContextMenuManager.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/City.h"
#include "game/world/CostAlgorithm.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"

// Army interaction.

void ArmyInteractionMode::setSelection(HexNode* node, HexMap* map, ArmyCommandsImpl* commands, const Player* player,
                                       bool)
{
    selected_ = node;
    clicked_ = nullptr;
    map_ = map;
    commands_ = commands;
    player_ = player;
    Army* moving = army();
    if (!map_ || !moving || !commands_)
        return;
    map_->clearMarkedNodes();
    if (!moving->canMove())
        return;
    const ArmyInteractionCostAlg costs(*map_, moving->slowestUnitClass(), moving->owner());
    map_->markNodes(commands_->reachableHexes(*map_, *moving, costs), selected_);
}

Army* ArmyInteractionMode::army() const
{
    Army* army = selected_ ? selected_->army() : nullptr;
    return army && isRegisteredArmy(army) ? army : nullptr;
}

void ArmyInteractionMode::clearSelection()
{
    if (map_) {
        map_->clearMarkedNodes();
        map_->clearPathPreview();
    }
    selected_ = nullptr;
    clicked_ = nullptr;
}

void ArmyInteractionMode::reset()
{
    clearSelection();
    logics_.resetInteraction(nullptr);
}

void ArmyInteractionMode::onNodeClicked(HexNode* node, bool primary)
{
    if (!selected_ || !army() || !node) {
        reset();
        return;
    }
    clicked_ = node;
    if (map_) {
        if (node != selected_ && node->isMarked())
            map_->previewPath(selected_->position(), node->position());
        else
            map_->clearPathPreview();
    }
    if (primary && node->isMarked() && !node->army() && !node->city()) {
        moveTo(*node);
        return;
    }
    if (node == selected_) {
        // The selected army itself: split it, or view it when it is a single unit. Its menu (the
        // secondary click) is not offered yet.
        Army* own = army();
        if (primary && own) {
            clearSelection();
            if (own->unitCount() > 1)
                controller_.enterSplitArmiesMode(own, 0);
            else
                controller_.enterPeekArmiesMode(own);
        }
        return;
    }
    // Everything else is the plain interaction's click.
    reset();
    plain_.onNodeClicked(node, primary);
}

std::vector<uint16_t> ArmyInteractionMode::interactionList(uint16_t target) const
{
    std::vector<uint16_t> list;
    const Army* moving = army();
    if (!map_ || !moving)
        return list;
    const PlayersManager* players = PlayersManager::instance();
    const bool cooperative = GameModeSettings::instance()->isCooperative();
    const int owner = moving->owner();
    for (uint16_t position : map_->neighbours(target)) {
        const HexNode* node = map_->nodeAtPos(position);
        if (!node)
            continue;
        const Army* there = node->army() == moving ? nullptr : node->army();
        const City* city = node->city();
        bool take = false;
        for (int key : {there ? there->owner() : -1, city ? city->ownerKey() : -1}) {
            if (key < 0)
                continue;
            if (key == owner)
                take = true;
            else if (!cooperative || !players->isHumanKey(key))
                take = true;
        }
        if (take)
            list.push_back(position);
    }
    return list;
}

bool ArmyInteractionMode::moveTo(HexNode& target)
{
    Army* moving = army();
    if (!map_ || !moving || !commands_ || map_->movingArmy())
        return false;
    if (ContextMenuManager* menus = ContextMenuManager::existing())
        menus->closeAll();
    std::vector<uint16_t> list = interactionList(target.position());
    const std::unique_ptr<CostAlgorithm> costs = map_->createMovementCostAlg(*moving);
    const ReachedList reachable = commands_->reachableHexes(*map_, *moving, *costs);
    const bool queued = commands_->moveArmyWithin(*map_, moving, target.position(), reachable);
    // The decision waits for a move that was queued, never for one that was not.
    if (queued)
        commands_->queueWaitForDecision(target.position(), std::move(list), moving);
    reset();
    return queued;
}

// Attack position.

void AttackPositionInteractionMode::onNodeClicked(HexNode*, bool) { reset(); }

void AttackPositionInteractionMode::reset() { logics_.resetInteraction(nullptr); }

// Action position.

void ActionPositionInteractionMode::start(uint16_t, const std::vector<uint16_t>&, Army* army, HexMap* map)
{
    army_ = army;
    map_ = map;
    clicked_ = nullptr;
    endFollowUp();
}

void ActionPositionInteractionMode::onNodeClicked(HexNode* node, bool)
{
    clicked_ = node;
    endFollowUp();
}

void ActionPositionInteractionMode::reset() { endFollowUp(); }

void ActionPositionInteractionMode::endFollowUp()
{
    Army* army = isRegisteredArmy(army_) ? army_ : nullptr;
    PlayersManager* players = PlayersManager::instance();
    // The owner is read before the clean-up forgets the army.
    const int owner = army ? army->owner() : -1;
    if (army && players->isHumanKey(owner))
        players->checkNothingLeftToDo(players->playerByKey(owner));
    HexNode* node = clicked_ ? clicked_ : (army && map_ ? map_->nodeAtPos(army->position()) : nullptr);
    army_ = nullptr;
    clicked_ = nullptr;
    map_ = nullptr;
    if (node && node->army() && owner >= 0 && node->army()->owner() == owner && !node->army()->isGarrison()) {
        logics_.selectArmy(node, false, 0);
        return;
    }
    if (!node || !node->city()) {
        logics_.resetInteraction(nullptr);
        return;
    }
    const City* city = node->city();
    const Player* player = players->playerByKey(owner);
    if (city->ownerKey() == owner) {
        logics_.selectCity(node, 0, 0, 0, 0);
    } else {
        const bool visible = city->isVisibleTo(player);
        logics_.selectCity(node, 0, visible, !visible, 0);
    }
}
