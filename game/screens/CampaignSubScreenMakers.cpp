// The makers of the campaign map's sub-screens, handed to the campaign's registry.
#include "game/screens/CampaignSubScreenMakers.h"

#include "game/campaign/CampaignServices.h"
#include "game/campaign/CampaignSubScreens.h"
#include "game/screens/ArmiesManagementScreen.h"
#include "game/screens/ArmiesSpyScreen.h"
#include "game/screens/CityScreen.h"
#include "game/screens/DiplomacyScreen.h"
#include "game/screens/OptionsScreen.h"
#include "game/world/Army.h"

// Hands the campaign registry one factory per sub-screen, so the map can open each screen without
// including its class. The factories capture the services by value, because they are kept after
// this call returns and a captured reference to the parameter could dangle. Each call builds a new
// screen and keeps no pointer to it, so ownership goes with the returned pointer.
void registerCampaignSubScreens(const CampaignServices& services)
{
    CampaignSubScreens::Makers makers;
    makers.armiesManagement = [services](const CampaignSubScreens::ArmiesManagementArgs& args,
                                  std::unique_ptr<Army> newArmy) -> IGameState* {
        return new ArmiesManagementScreen(services, args, std::move(newArmy));
    };
    makers.armiesSpy = [services](Army* army, uint8_t bareTitle) -> IGameState* {
        return new ArmiesSpyScreen(services, army, bareTitle);
    };
    makers.diplomacy = [services](Player* current, CampaignRules* rules, Minimap* minimap) -> IGameState* {
        return new DiplomacyScreen(services, current, rules, minimap);
    };
    // The one factory that can return null: without a city no screen is built, and whoever opens
    // it must be ready for that.
    makers.city = [services](City* city, CityAction* action, uint8_t viewOnly, CampaignMapScreenController* controller)
        -> IGameState* { return city ? new CityScreen(services, city, action, viewOnly, controller) : nullptr; };
    makers.options = [services](uint8_t mode) -> IGameState* { return new OptionsScreen(services, mode); };
    CampaignSubScreens::setMakers(std::move(makers));
}
