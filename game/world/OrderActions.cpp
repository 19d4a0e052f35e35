// The charge of a carried-out order against the game mode's action limit.
#include "game/world/OrderActions.h"

#include "game/framework/GameModeSettings.h"

void chargeOrderAction()
{
    GameModeSettings* settings = GameModeSettings::instance();
    if (settings->hasActionLimit())
        settings->spendAction();
}
