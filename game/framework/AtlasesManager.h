// The atlas registry: the game's texture atlases by id (0 to 61), the sprites made from their
// frames, the shared appearances of some atlases, and the screen backgrounds.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/core/Singleton.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/graphics2d/Vec2.h"
#include "engine/render/Appearance.h"
#include "game/data/AtlasNames.h"
#include "game/framework/SpriteHandle.h"
#include "game/framework/SpritePanel.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

// A shared appearance registered for an atlas, and whether sprites of atlases from id 44 on may
// draw with it (spriteFlag 1).
struct AtlasAppearanceEntry {
    Kestra::CountedRef<Kestra::Appearance> appearance;
    uint8_t spriteFlag = 0;
};

// Screens load the ids they show on enter and unload them on leave. Several users may load one id:
// the registry counts loads per id and lets the atlas go only when every load has been unloaded;
// an unload of an id that is not loaded does nothing.
//
// Sprites are sized in camera units: frames of ids below 44 at their pixel size (one atlas pixel
// is one screen pixel), the Minimap (44) and the minimap pictures (45 to 60) at fixed design sizes.
// A sprite asked of an atlas that is not loaded, or of a frame it lacks, comes back empty (0 x 0,
// drawing nothing) and the first such request of each atlas and frame is logged.
class AtlasesManager : public Kestra::Singleton<AtlasesManager> {
public:
    static constexpr uint8_t kAtlasCount = GameData::kAtlasCount;
    static constexpr uint8_t kCityBuildings = 0;
    static constexpr uint8_t kCityIcons = 1;
    static constexpr uint8_t kCityWalls = 2;
    static constexpr uint8_t kArmySpy = 3;
    static constexpr uint8_t kArmyManagement = 4;
    static constexpr uint8_t kInterface = 6;
    static constexpr uint8_t kCursors = 7;
    static constexpr uint8_t kCampaignUnits = 34;
    static constexpr uint8_t kMinimap = 44;
    // Frames of the Interface atlas: the dialog box, a button's face and its highlight.
    static constexpr uint16_t kDialogFrame = 53;
    static constexpr uint16_t kButtonFrame = 30;
    static constexpr uint16_t kButtonHighlightFrame = 31;
    // A wide button or row and its highlight.
    static constexpr uint16_t kWideButtonFrame = 18;
    static constexpr uint16_t kWideButtonHighlightFrame = 19;
    // A check box, its tick and its highlight.
    static constexpr uint16_t kCheckBoxFrame = 7;
    static constexpr uint16_t kTickFrame = 8;
    static constexpr uint16_t kCheckHighlightFrame = 9;
    // The variant byte of createBackground that adds nothing to the name.
    static constexpr uint8_t kNoVariant = 255;

    // The atlas file of an id ("atlas/" + name + ".atl"); empty for ids without an atlas (5, 61
    // and above).
    static std::string fileName(uint8_t id);
    // The background's texture base for a display height: "bg768/" (exactly 768) or "bg600/",
    // the screen type's name, and the variant in decimal unless it is kNoVariant.
    static std::string backgroundBase(unsigned type, uint8_t variant, int displayHeight);

    // Loads the id's atlas into its slot through the engine's atlas cache (replacing what the slot
    // held) and counts the load; registers the id's shared appearance the first time (7, 27, 28,
    // 31 to 33, 44), and later points the registered one at the loaded atlas's texture. Ids
    // without an atlas do nothing.
    void load(uint8_t id);
    // Counts one load off; at the last, releases the slot and the id's registered appearance.
    void unload(uint8_t id);
    // Releases every slot and registered appearance; every count is 0.
    void unloadAll();
    // Releases every slot (registered appearances stay), zeroes the counts, then loads Interface
    // (6) and Cursors (7).
    void reset();
    // True when the slot holds an atlas that loaded.
    bool isLoaded(uint8_t id) const;
    // The loads not yet unloaded.
    uint32_t loadCount(uint8_t id) const { return id < kAtlasCount ? loads[id] : 0; }
    // The slot's atlas, or null.
    Kestra::TextureAtlasData* atlas(uint8_t id) const;

    // The atlas's texture; null (logged once) when the atlas is not loaded.
    Kestra::CountedRef<Kestra::ITexture> atlasTexture(uint8_t id);
    // The id's registered appearance, or null.
    Kestra::CountedRef<Kestra::Appearance> appearance(uint8_t id) const;
    // A new appearance for a layer whose items all come from one texture: white, opaque, blended
    // by their alpha, the texture applied with the environment mode given (0 replace, 1 modulate).
    static Kestra::CountedRef<Kestra::Appearance> sharedAppearance(Kestra::ITexture* texture, int32_t envMode);
    size_t appearanceCount() const { return appearances.size(); }
    // The frame's size in camera units; (0, 0) for a frame the atlas lacks or has no size of.
    Kestra::Vec2 frameSize(uint8_t id, uint16_t frame);
    // A new sprite of the frame at (0, 0), on no layer. Ids 6 and 32 show the frame inset by half
    // a texel; Minimap frames share the registered appearance unless flag is set.
    std::unique_ptr<SpriteHandle> createSprite(uint8_t id, uint16_t frame, uint8_t flag = 0);
    // A panel at (0, 0) holding the dialog frame (Interface 53).
    std::unique_ptr<SpritePanel> createDialogPanel();
    // A panel at the view's top-left corner holding the screen's upper picture (1024 x 512
    // pixels) and, below it, its strip (1024 x 256 on a 768-high display, else 1024 x 128). A
    // picture that cannot be loaded is an empty item (logged once).
    std::unique_ptr<SpritePanel> createBackground(unsigned type, uint8_t variant);

private:
    void registerAppearance(uint8_t id);
    // The loaded atlas of the id and its frame, or null after logging the first miss.
    const Kestra::FrameRect* frameOf(uint8_t id, uint16_t frame);
    void logOnce(uint8_t id, uint32_t frame, const char* what);
    std::unique_ptr<SpriteHandle> textureSprite(const std::string& file, int width, int height);

    std::array<Kestra::CountedRef<Kestra::TextureAtlasData>, kAtlasCount> atlases;
    std::map<uint8_t, AtlasAppearanceEntry> appearances;
    std::array<uint32_t, kAtlasCount> loads{};
    // What has been logged: (id, frame) pairs, with kAnyFrame for a whole atlas, and pictures.
    std::set<std::pair<uint8_t, uint32_t>> logged;
    std::set<std::string> loggedPictures;
};
