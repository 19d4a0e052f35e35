// The makers of the screens the campaign map opens over itself (city, army management, army spy,
// diplomacy, options): the screen family registers them at start, the campaign only calls them.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

class Army;
class CampaignMapScreenController;
class CampaignRules;
class City;
class CityAction;
class IGameState;
class Minimap;
class Player;
class SplitArmiesMode;

class CampaignSubScreens {
public:
    struct ArmiesManagementArgs {
        Army* first = nullptr;
        Army* second = nullptr;
        uint8_t placement = 0;
        SplitArmiesMode* splitMode = nullptr;
        uint8_t merge = 0;
        uint8_t recruitType = 29;
        CampaignMapScreenController* controller = nullptr;
        City* city = nullptr;
        uint8_t fromMap = 0;
    };

    struct Makers {
        std::function<IGameState*(City* city, CityAction* action, uint8_t viewOnly,
                                  CampaignMapScreenController* controller)>
            city;
        // A new army given with the arguments belongs to the screen from then on.
        std::function<IGameState*(const ArmiesManagementArgs& args, std::unique_ptr<Army> newArmy)> armiesManagement;
        std::function<IGameState*(Army* army, uint8_t fromCity)> armiesSpy;
        std::function<IGameState*(Player* current, CampaignRules* rules, Minimap* minimap)> diplomacy;
        std::function<IGameState*(uint8_t mode)> options;
    };

    // Replaces every maker; an empty one means that screen cannot be opened.
    static void setMakers(Makers makers);
    static const Makers& makers();

    // Each pushes its screen on the game-state stack and says true, or says false (logged once per
    // screen) when no maker is registered, so that the caller can go back to the map.
    static bool pushCity(City* city, CityAction* action, uint8_t viewOnly, CampaignMapScreenController* controller);
    // A given new army (the arguments' second) goes to the screen; without a screen it is deleted.
    static bool pushArmiesManagement(const ArmiesManagementArgs& args, std::unique_ptr<Army> newArmy = nullptr);
    static bool pushArmiesSpy(Army* army, uint8_t fromCity);
    static bool pushDiplomacy(Player* current, CampaignRules* rules, Minimap* minimap);
    static bool pushOptions(uint8_t mode);
};
