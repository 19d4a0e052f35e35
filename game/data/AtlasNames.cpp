// Atlas names by id.
#include "game/data/AtlasNames.h"

namespace GameData {

namespace {

// Ids 8 to 23 are made in atlasFile.
const char* const kAtlasFileNames[kAtlasCount] = {
    "CityBuildings", "CityIcons", "CityBG", "ArmySpy", "ArmyManagement", nullptr, "Interface", "Cursors",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "ArmyNeutral", "BattleAttack", "BattleBG", "BattleBridge", "BattleHex", "BattleMark", "BattlePath", "CamBorders",
    "CamIcons", "CamSelection", "CamUnits", "Tribute", "Diplomacy", "MenuCampaign", "MenuCredits", "MenuMain",
    "MenuOptions", "MenuSingleBattle", "MenuTutorial", "MenuSelection", "Minimap", "Assyria", "AssyriaLarge", "Babylon",
    "BabylonLarge", "Velmo", "VelmoLarge", "Hitties", "Los", "Macedonia", "MacedoniaLarge", "Main",
    "Peace", "PersianLarge", "Persians", "Seacontrol", "Victory", nullptr,
};

}  // namespace

// Tries the bound, then the numbered army atlases, then the table; an empty string means there is
// no atlas to load.
std::string atlasFile(uint8_t id)
{
    // A uint8_t can hold up to 255, so this must come before the table is indexed.
    if (id >= kAtlasCount)
        return {};
    // Id 8 gives "atlas/Army0.atl" and 23 gives "atlas/Army15.atl". Their table slots are null, so
    // falling through would return an empty name.
    if (id >= 8 && id <= 23)
        return "atlas/Army" + std::to_string(id - 8) + ".atl";
    return kAtlasFileNames[id] ? std::string("atlas/") + kAtlasFileNames[id] + ".atl" : std::string();
}

}  // namespace GameData
