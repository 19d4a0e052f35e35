// The asset loader: textures, fonts and atlases by file name from the pack archives, one cache a type.
#pragma once
#include "engine/assets/AssetsManager.h"
#include "engine/core/Singleton.h"
#include "engine/render/TextureSource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestra {

class BitmapTextureData;
class FilesystemManager;
class Font;
class TextureAtlasData;

// While it exists, the loader is the texture source of fonts, atlases and scenes.
class AssetLoader : public TextureSource {
public:
    AssetLoader();
    // Empties the caches.
    virtual ~AssetLoader();
    AssetLoader(const AssetLoader&) = delete;
    AssetLoader& operator=(const AssetLoader&) = delete;

    // The process's loader, made on first use (all fields cleared); the engine record holds the same.
    static AssetLoader* instance() { return Singleton<AssetLoader>::instance(); }
    // The loader if one exists, without making it.
    static AssetLoader* existing() { return Singleton<AssetLoader>::existing(); }
    // Deletes the process's loader; a later instance() makes a fresh one.
    static void destroy() { Singleton<AssetLoader>::destroy(); }

    // The asset of that name, shared with every other user of it (a reference is added for the
    // caller). Null when the loader is disabled, the file cannot be read or the asset cannot be
    // made. A failed load is retried after purging the type's unused assets, then after reloading
    // all of them, unless it failed on damaged bytes (IAssetData::damagedFile); if it still fails
    // the asset comes back unloaded and uncached. "\" in a name is
    // read as "/", so both spellings share one entry.
    CountedRef<BitmapTextureData> loadTexture(const std::string& name, int32_t value = 0);
    CountedRef<Font> loadFont(const std::string& name, int32_t value = 0);
    CountedRef<TextureAtlasData> loadAtlas(const std::string& name, int32_t value = 0);
    CountedRef<ITexture> textureNamed(const std::string& name, int32_t value) override;

    // Unloads and reloads every cached asset of the type from its file; false at the first file
    // that cannot be read or loaded (the ones after it stay unloaded).
    bool reloadTextures(int32_t value = 0);
    bool reloadFonts(int32_t value = 0);
    bool reloadAtlases(int32_t value = 0);

    // The caches; null while the loader is disabled.
    AssetsManager<BitmapTextureData>* textures() { return enabled ? &textures_ : nullptr; }
    AssetsManager<Font>* fonts() { return enabled ? &fonts_ : nullptr; }
    AssetsManager<TextureAtlasData>* atlases() { return enabled ? &atlases_ : nullptr; }

    // Drops every cache entry: fonts and atlases first (they hold textures), then textures. The engine does
    // this before the renderer and its GL context go.
    void shutdown();

    // Loads by name through cache, with the recovery sequence above.
    template <class T>
    CountedRef<T> load(AssetsManager<T>& cache, const std::string& name, int32_t value);
    template <class T>
    bool reloadAll(AssetsManager<T>& cache, int32_t value);

    FilesystemManager* filesystem = nullptr;
    bool enabled = false;
    // When set, a failed load comes back at once without the recovery sequence.
    bool noRetry = false;

    // False while a load runs, so that loads made from inside it (an atlas's texture) know they
    // are nested.
    bool outermostLoad() const { return outermost; }

private:
    // The whole file; file bytes always come from the heap.
    struct FileBytes {
        std::unique_ptr<uint8_t[]> owned;
        const uint8_t* data = nullptr;
        size_t size = 0;
    };
    bool readFile(const std::string& name, FileBytes& out);
    static std::string cacheKey(const std::string& name);

    bool outermost = true;
    AssetsManager<BitmapTextureData> textures_;
    AssetsManager<Font> fonts_;
    AssetsManager<TextureAtlasData> atlases_;
};

template <class T>
CountedRef<T> AssetLoader::load(AssetsManager<T>& cache, const std::string& requested, int32_t value)
{
    if (!enabled)
        return {};
    const std::string name = cacheKey(requested);
    struct Restore {
        bool& flag;
        bool was;
        ~Restore() { flag = was; }
    } restore{outermost, outermost};
    outermost = false;

    if (T* found = cache.find(name))
        return CountedRef<T>(found);
    FileBytes file;
    if (!readFile(name, file))
        return {};
    CountedRef<T> asset = cache.getOrCreate(file.data, file.size, name, value);
    // Damaged bytes fail however often they are tried.
    if (asset && !noRetry && !asset->loaded && asset->damagedFile.empty()) {
        cache.purgeUnused();
        asset = cache.getOrCreate(file.data, file.size, name, value);
        if (asset && !asset->loaded && reloadAll(cache, value))
            asset = cache.getOrCreate(file.data, file.size, name, value);
    }
    return asset;
}

template <class T>
bool AssetLoader::reloadAll(AssetsManager<T>& cache, int32_t value)
{
    const std::vector<std::string> names = cache.names();
    for (const std::string& name : names) {
        T* asset = cache.find(name);
        if (asset && asset->loaded) {
            asset->unload();
            asset->loaded = false;
            asset->name.clear();
        }
    }
    for (const std::string& name : names) {
        FileBytes file;
        if (!readFile(name, file))
            return false;
        CountedRef<T> asset = cache.getOrCreate(file.data, file.size, name, value);
        if (!asset || !asset->loaded)
            return false;
    }
    return true;
}

}  // namespace Kestra
