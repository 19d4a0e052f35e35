// The campaign action queue and the turn and move actions.
#include "game/campaign/CampaignAction.h"

#include "game/ai/AIManager.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/world/ArmiesManager.h"
#include "game/world/HexMap.h"

#include <algorithm>

void ActionQueue::pump()
{
    if (actions_.empty())
        return;
    AIManager* ai = AIManager::instance();
    ai->setWorldIdle(false);
    CampaignAction& front = *actions_.front();
    if (!front.started) {
        front.started = front.execute();
        return;
    }
    if (!front.isFinished())
        return;
    actions_.pop_front();
    if (actions_.empty())
        ai->markReady(AIManager::kReadyQueueDrained);
}

bool ActionQueue::holdsEndOfTurn() const
{
    return std::any_of(actions_.begin(), actions_.end(), [](const auto& a) { return a->endsTurn(); });
}

bool isRegisteredArmy(const Army* army)
{
    const std::vector<Army*>& armies = ArmiesManager::instance()->allArmies();
    return army && std::find(armies.begin(), armies.end(), army) != armies.end();
}

bool EndTurnAction::execute()
{
    screen_.runEndTurn();
    return true;
}

bool AutoSaveAction::execute()
{
    screen_.autoSave();
    return true;
}

bool MoveArmyAction::execute()
{
    if (isRegisteredArmy(army_))
        map_.moveArmyAlongPath(army_, path_);
    return true;
}

bool MoveArmyAction::isFinished() { return map_.movingArmy() == nullptr; }
