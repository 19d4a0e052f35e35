// The atlas registry.
#include "game/framework/AtlasesManager.h"

#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "game/data/AtlasNames.h"

std::string AtlasesManager::fileName(uint8_t id)
{
    return GameData::atlasFile(id);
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
