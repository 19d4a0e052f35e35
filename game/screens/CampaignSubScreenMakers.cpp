// The makers of the campaign map's sub-screens, handed to the campaign's registry.
#include "game/screens/CampaignSubScreenMakers.h"

#include "game/campaign/CampaignSubScreens.h"
#include "game/screens/CityScreen.h"
#include "game/screens/OptionsScreen.h"

void registerCampaignSubScreens()
{
    CampaignSubScreens::Makers makers;
    makers.city = [](City* city, CityAction* action, uint8_t viewOnly, CampaignMapScreenController* controller)
        -> IGameState* { return city ? new CityScreen(city, action, viewOnly, controller) : nullptr; };
    makers.options = [](uint8_t mode) -> IGameState* { return new OptionsScreen(mode); };
    CampaignSubScreens::setMakers(std::move(makers));
}
