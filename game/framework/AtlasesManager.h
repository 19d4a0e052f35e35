// The atlas registry: the game's texture atlases by id (0 to 61), loaded and unloaded as screens need them.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/core/Singleton.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "game/data/AtlasNames.h"

#include <array>
#include <cstdint>
#include <string>

// Sprites, shared atlas appearances and screen backgrounds come with the screens that draw them;
// here are the slots and their loading.
class AtlasesManager : public Kestra::Singleton<AtlasesManager> {
public:
    static constexpr uint8_t kAtlasCount = GameData::kAtlasCount;
    static constexpr uint8_t kInterface = 6;
    static constexpr uint8_t kCursors = 7;

    // The atlas file of an id ("atlas/" + name + ".atl"); empty for ids without an atlas (5, 61
    // and above).
    static std::string fileName(uint8_t id);

    // Loads the id's atlas into its slot through the engine's atlas cache (replacing what the slot
    // held); ids without an atlas do nothing.
    void load(uint8_t id);
    void unload(uint8_t id);
    void unloadAll();
    // Empties every slot, then loads Interface (6) and Cursors (7).
    void reset();
    // True when the slot holds an atlas that loaded.
    bool isLoaded(uint8_t id) const;
    // The slot's atlas, or null.
    Kestra::TextureAtlasData* atlas(uint8_t id) const;

private:
    std::array<Kestra::CountedRef<Kestra::TextureAtlasData>, kAtlasCount> atlases;
};
