// The context of the campaign's screens: a battle's services and the strategic AI.
#pragma once
#include "game/battle/BattleServices.h"

class AIManager;

// What Game hands its first screen; every screen takes the part of it it uses.
struct CampaignServices : BattleServices {
    AIManager& ai;

    static CampaignServices fromSingletons();
};
