// The atlas registry.
#include "game/framework/AtlasesManager.h"

#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/platform/LogSink.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/render/Renderer.h"
#include "game/data/AtlasNames.h"
#include "game/framework/LayersManager.h"

namespace {

// Frames are uint16_t and end at 0xFFFF, so this value, one higher, can't equal a real frame. In
// the logged set it marks an entry for the whole atlas without hiding the entry of a single frame.
constexpr uint32_t kAnyFrame = 0x10000;
constexpr uint8_t kCamIcons = 32;
constexpr uint8_t kCamSelection = 33;
// Bounds the lookup in kPictureSizes: ids 45 to 60 map to its 16 rows, so this id and the table
// must change together.
constexpr uint8_t kLastPicture = 60;

// The atlases that register a shared appearance when loaded.
bool registersAppearance(uint8_t id)
{
    return id == 7 || id == 27 || id == 28 || id == 31 || id == kCamIcons || id == kCamSelection ||
           id == AtlasesManager::kMinimap;
}

// The minimap pictures' sizes in design units, ids 45 to 60.
constexpr int kPictureSizes[16][2] = {
    {242, 208}, {256, 156}, {256, 173}, {256, 157}, {241, 208}, {217, 208}, {256, 128}, {215, 208},
    {209, 208}, {186, 208}, {215, 208}, {240, 208}, {256, 164}, {151, 208}, {256, 186}, {256, 187},
};

// Indexed by screen type, so the order is fixed. Types 0 and 6 share the main picture, and 10 and
// 11 the diplomacy one.
const char* const kScreenNames[] = {
    "main",   "campaign", "options", "selection", "single_battle", "tutorial",        "main",      "splash",
    "battle", "city",     "diplomacy", "diplomacy", "army_management", "army_spy",
};

// Callers get a real sprite of zero size instead of null, so a panel can add the result without
// checking it.
std::unique_ptr<SpriteHandle> emptySprite()
{
    return std::make_unique<SpriteHandle>(nullptr, Kestra::FrameRect{}, 0.0f, 0.0f);
}

}  // namespace

Kestra::CountedRef<Kestra::Appearance> AtlasesManager::sharedAppearance(Kestra::ITexture* texture, int32_t envMode)
{
    Kestra::CountedRef<Kestra::Appearance> appearance = new Kestra::Appearance();
    appearance->material = new Kestra::Material();
    appearance->material->blending = true;
    appearance->material->blendMode = 2;
    appearance->material->colour = {255, 255, 255, 255};
    Kestra::CountedRef<Kestra::TextureMaterial> unit = new Kestra::TextureMaterial();
    unit->texture = texture;
    unit->envMode = envMode;
    appearance->textureUnits.clear();
    appearance->textureUnits[0] = unit;
    return appearance;
}

std::string AtlasesManager::fileName(uint8_t id)
{
    return GameData::atlasFile(id);
}

std::string AtlasesManager::backgroundBase(unsigned type, uint8_t variant, int displayHeight)
{
    // Only a height of exactly 768 picks the larger set; 1080 gets "bg600/". Type 9 with variant 2
    // at 768 gives "bg768/city2", to which createBackground adds the file endings.
    std::string base = displayHeight == 768 ? "bg768/" : "bg600/";
    // Type 14 is used by no screen; it and every type past the table show the main picture.
    base += type < std::size(kScreenNames) ? kScreenNames[type] : "main";
    if (variant != kNoVariant)
        base += std::to_string(variant);
    return base;
}

void AtlasesManager::load(uint8_t id)
{
    const std::string file = fileName(id);
    // This test also guards the array indexing below, which has no range check of its own: an id
    // at or past kAtlasCount must have no file name.
    if (file.empty())
        return;
    // Counted before the attempt, so a load that fails still needs its matching unload.
    ++loads[id];
    Kestra::AssetLoader* loader = Kestra::getBase()->assetLoader;
    atlases[id] = loader ? loader->loadAtlas(file) : nullptr;
    if (!isLoaded(id)) {
        logOnce(id, kAnyFrame, "could not be loaded");
        return;
    }
    if (!registersAppearance(id))
        return;
    // After reset an id can have a count of 0 and still be registered, so the choice rests on the
    // map and not on the load count.
    if (!appearances.contains(id)) {
        registerAppearance(id);
        return;
    }
    // A registered appearance outlives reset, but must draw the texture of the atlas loaded now:
    // a purged cache gives the same atlas a new texture. Layers that hold the appearance follow it.
    Kestra::TextureMaterial* unit = appearances[id].appearance->textureUnits.at(0).get();
    if (unit)
        unit->texture = atlases[id]->texture;
}

void AtlasesManager::registerAppearance(uint8_t id)
{
    const bool modulate = id == kCamIcons || id == kCamSelection;
    AtlasAppearanceEntry& entry = appearances[id];
    entry.appearance = sharedAppearance(atlases[id]->texture.get(), modulate ? 1 : 0);
    // With 0 here, createSprite draws from the atlas texture and not the shared appearance. Among
    // the registering ids only the Minimap reaches that test, as the others are below 44.
    entry.spriteFlag = modulate ? 0 : 1;
}

void AtlasesManager::unload(uint8_t id)
{
    // The range test must come first because it protects the index. The zero test keeps an extra
    // unload from wrapping the unsigned count around.
    if (id >= kAtlasCount || loads[id] == 0)
        return;
    if (--loads[id] > 0)
        return;
    atlases[id] = nullptr;
    // Whoever still holds a reference to the erased appearance no longer follows the atlas: the
    // next load registers a new one.
    appearances.erase(id);
}

void AtlasesManager::unloadAll()
{
    for (auto& slot : atlases)
        slot = nullptr;
    loads.fill(0);
    appearances.clear();
}

void AtlasesManager::reset()
{
    for (auto& slot : atlases)
        slot = nullptr;
    // Zeroed before the two loads, so that Interface and Cursors each end with a count of 1.
    loads.fill(0);
    load(kInterface);
    load(kCursors);
}

bool AtlasesManager::isLoaded(uint8_t id) const
{
    // A slot can hold an atlas whose loading failed, so a non-null result from atlas() doesn't
    // mean this returns true.
    return id < kAtlasCount && atlases[id] && atlases[id]->loaded;
}

Kestra::TextureAtlasData* AtlasesManager::atlas(uint8_t id) const
{
    return id < kAtlasCount ? atlases[id].get() : nullptr;
}

void AtlasesManager::logOnce(uint8_t id, uint32_t frame, const char* what)
{
    // The key leaves out the message, so a failed load, logged under kAnyFrame, also silences the
    // later "is not loaded" lines for that atlas. Entries stay after an unload.
    if (!logged.emplace(id, frame).second)
        return;
    const std::string file = fileName(id);
    const char* name = file.empty() ? "(no atlas)" : file.c_str();
    if (frame == kAnyFrame)
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error, "Atlas %u %s %s\n", unsigned(id), name, what);
    else
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error, "Atlas %u %s: frame %u %s\n", unsigned(id), name,
                               unsigned(frame), what);
}

const Kestra::FrameRect* AtlasesManager::frameOf(uint8_t id, uint16_t frame)
{
    if (!isLoaded(id)) {
        logOnce(id, kAnyFrame, "is not loaded: its sprites are empty");
        return nullptr;
    }
    const Kestra::FrameRect* rect = atlases[id]->frame(frame);
    if (!rect)
        logOnce(id, frame, "is missing: its sprites are empty");
    return rect;
}

Kestra::CountedRef<Kestra::ITexture> AtlasesManager::atlasTexture(uint8_t id)
{
    if (!isLoaded(id)) {
        logOnce(id, kAnyFrame, "is not loaded: it has no texture");
        return {};
    }
    return atlases[id]->texture;
}

Kestra::CountedRef<Kestra::Appearance> AtlasesManager::appearance(uint8_t id) const
{
    const auto found = appearances.find(id);
    return found != appearances.end() ? found->second.appearance : Kestra::CountedRef<Kestra::Appearance>();
}

Kestra::Vec2 AtlasesManager::frameSize(uint8_t id, uint16_t frame)
{
    const LayersManager* layers = LayersManager::instance();
    // Answered before any look at the atlas, so the size is the same whether or not it is loaded.
    // Frame 16 is 8 x 8 design units, frame 17 is 8 x 9.
    if (id == kMinimap)
        return {layers->designX(8.0f), layers->designY(frame > 16 ? 9.0f : 8.0f)};
    if (id > kMinimap && id <= kLastPicture) {
        // Id 45 takes row 0 (242 x 208) and id 60 row 15 (256 x 187).
        const int* size = kPictureSizes[id - kMinimap - 1];
        return {layers->designX(float(size[0])), layers->designY(float(size[1]))};
    }
    // Beyond finding the frame, this ensures that the slot is not null for the access below.
    if (!frameOf(id, frame))
        return {};
    const Kestra::FrameSize* pixels = atlases[id]->frameSize(frame);
    if (!pixels) {
        logOnce(id, frame, "has no size: its sprites are empty");
        return {};
    }
    return {layers->toCameraX(int(pixels->width)), layers->toCameraY(int(pixels->height))};
}

std::unique_ptr<SpriteHandle> AtlasesManager::createSprite(uint8_t id, uint16_t frame, uint8_t flag)
{
    const Kestra::FrameRect* stored = frameOf(id, frame);
    if (!stored)
        return emptySprite();
    Kestra::FrameRect rect = *stored;
    // Taken from the frame and not from the inset rectangle, so the inset doesn't shrink the
    // sprite: a frame 64 texels wide samples 63 of them but is still drawn 64 pixels wide.
    const Kestra::Vec2 size = frameSize(id, frame);
    Kestra::ITexture* texture = atlases[id]->texture.get();
    if (id == kInterface || id == kCamIcons) {
        // The frame's outer half texel would blend in its neighbour: the interface's page is 1024
        // texels wide and 2048 high, the campaign icons' 512 each way.
        const float across = id == kInterface ? 0.5f / 1024.0f : 0.5f / 512.0f;
        const float down = id == kInterface ? 0.5f / 2048.0f : 0.5f / 512.0f;
        rect = {rect.left + across, rect.top + down, rect.right - across, rect.bottom - down};
    } else if (id >= kMinimap && flag == 0) {
        // An id without an entry falls through to the plain texture sprite, as the minimap
        // pictures do.
        const auto found = appearances.find(id);
        if (found != appearances.end() && found->second.spriteFlag == 1)
            return std::make_unique<SpriteHandle>(rect, size.x, size.y, found->second.appearance.get());
    }
    return std::make_unique<SpriteHandle>(texture, rect, size.x, size.y);
}

std::unique_ptr<SpritePanel> AtlasesManager::createDialogPanel()
{
    auto panel = std::make_unique<SpritePanel>(0.0f, 0.0f);
    panel->add(createSprite(kInterface, kDialogFrame, 0), 0.0f, 0.0f);
    return panel;
}

std::unique_ptr<SpriteHandle> AtlasesManager::textureSprite(const std::string& file, int width, int height)
{
    Kestra::AssetLoader* loader = Kestra::getBase()->assetLoader;
    Kestra::CountedRef<Kestra::BitmapTextureData> texture = loader ? loader->loadTexture(file) : nullptr;
    if (!texture || !texture->loaded) {
        // Keyed by file name, so opening the same screen again doesn't repeat the line.
        if (loggedPictures.insert(file).second)
            Kestra::Platform::logf(Kestra::Platform::LogStream::Error,
                                   "Background picture %s could not be loaded: it is left out\n", file.c_str());
        return emptySprite();
    }
    const LayersManager* layers = LayersManager::instance();
    return std::make_unique<SpriteHandle>(texture.get(), Kestra::FrameRect{0.0f, 0.0f, 1.0f, 1.0f},
                                          layers->toCameraX(width), layers->toCameraY(height));
}

std::unique_ptr<SpritePanel> AtlasesManager::createBackground(unsigned type, uint8_t variant)
{
    const LayersManager* layers = LayersManager::instance();
    auto panel = std::make_unique<SpritePanel>(layers->leftEdge(), layers->topEdge());
    const Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    // Without a renderer the height is 0, which selects the "bg600/" pictures and the 128 strip.
    const int height = renderer ? int(renderer->height()) : 0;
    const std::string base = backgroundBase(type, variant, height);
    panel->appendBelow(textureSprite(base + ".tex", 1024, 512));
    // Must test the same height as backgroundBase, so that folder and strip size agree. The two
    // pictures add up to 512 + 256 = 768 pixels, or 512 + 128 = 640 otherwise.
    panel->appendBelow(textureSprite(base + "B.tex", 1024, height == 768 ? 256 : 128));
    return panel;
}
