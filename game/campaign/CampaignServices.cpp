// The campaign's context.
#include "game/campaign/CampaignServices.h"

#include "game/ai/AIManager.h"

// Bundles the battle singletons with the AI manager, whose instance must not be null.
CampaignServices CampaignServices::fromSingletons()
{
    return CampaignServices{BattleServices::fromSingletons(), *AIManager::instance()};
}
