// A battle's context.
#include "game/battle/BattleServices.h"

#include "game/battle/BattleGroundsManager.h"

// Joins both service sets with the battlegrounds manager, whose instance must not be null.
BattleServices BattleServices::fromSingletons()
{
    return BattleServices{UiServices::fromSingletons(), WorldServices::fromSingletons(), *BattleGroundsManager::instance()};
}
