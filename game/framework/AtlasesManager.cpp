// The atlas registry.
#include "game/framework/AtlasesManager.h"

#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"

namespace {

// Names by id; ids 8 to 23 are the armies of players 0 to 15, made below.
const char* const kNames[AtlasesManager::kAtlasCount] = {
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

std::string AtlasesManager::fileName(uint8_t id)
{
    if (id >= kAtlasCount)
        return {};
    if (id >= 8 && id <= 23)
        return "atlas/Army" + std::to_string(id - 8) + ".atl";
    return kNames[id] ? std::string("atlas/") + kNames[id] + ".atl" : std::string();
}

void AtlasesManager::load(uint8_t id)
{
    const std::string file = fileName(id);
    Kestra::AssetLoader* loader = Kestra::getBase()->assetLoader;
    if (file.empty() || !loader)
        return;
    atlases[id] = loader->loadAtlas(file);
}

void AtlasesManager::unload(uint8_t id)
{
    if (id < kAtlasCount)
        atlases[id] = nullptr;
}

void AtlasesManager::unloadAll()
{
    for (auto& slot : atlases)
        slot = nullptr;
}

void AtlasesManager::reset()
{
    unloadAll();
    load(kInterface);
    load(kCursors);
}

bool AtlasesManager::isLoaded(uint8_t id) const
{
    return id < kAtlasCount && atlases[id] && atlases[id]->loaded;
}

Kestra::TextureAtlasData* AtlasesManager::atlas(uint8_t id) const
{
    return id < kAtlasCount ? atlases[id].get() : nullptr;
}
