// The context of a battle's screens: the toolkit's services, the world's registries and the battlegrounds.
#pragma once
#include "game/ui/UiServices.h"
#include "game/world/WorldServices.h"

class BattleGroundsManager;

struct BattleServices : UiServices, WorldServices {
    BattleGroundsManager& grounds;

    static BattleServices fromSingletons();
};
