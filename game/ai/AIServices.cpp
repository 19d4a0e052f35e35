// The strategic AI's context.
#include "game/ai/AIServices.h"

#include "game/framework/GameModeSettings.h"
#include "game/framework/TextsManager.h"

// Gathers the AI's context from the singletons, filling base and members in declaration order.
AIServices AIServices::fromSingletons()
{
    return AIServices{WorldServices::fromSingletons(), *GameModeSettings::instance(), *TextsManager::instance()};
}
