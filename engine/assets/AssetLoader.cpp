// The asset loader: file reads, the texture, font and atlas caches, and their shutdown.
#include "engine/assets/AssetLoader.h"

#include "engine/files/FilesystemManager.h"
#include "engine/graphics2d/Font.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/render/BitmapTextureData.h"

namespace Kestra {

// Supplies the non-template half of loading: each load or reload call here only picks the cache of
// its type, and the shared templates do the work through cacheKey and readFile. Construction
// installs the loader as the current texture source, through which textureNamed reaches the same
// texture cache as loadTexture. The filesystem pointer and the enabled flag start unset, so loads
// give null until both are set.
AssetLoader::AssetLoader()
{
    TextureSource::setCurrent(this);
}

AssetLoader::~AssetLoader()
{
    shutdown();
    // Another source may have been installed since, and that one must stay.
    if (TextureSource::current() == this)
        TextureSource::setCurrent(nullptr);
}

CountedRef<ITexture> AssetLoader::textureNamed(const std::string& name, int32_t value)
{
    return loadTexture(name, value);
}

std::string AssetLoader::cacheKey(const std::string& name)
{
    std::string key = name;
    for (char& c : key)
        if (c == '\\')
            c = '/';
    return key;
}

bool AssetLoader::readFile(const std::string& name, FileBytes& out)
{
    if (!filesystem)
        return false;
    int32_t length = 0;
    if (filesystem->readWholeFile(name, out.owned, &length) != FileOk)
        return false;
    // Points into owned, so the bytes last only as long as that buffer.
    out.data = out.owned.get();
    out.size = size_t(length);
    return true;
}

CountedRef<BitmapTextureData> AssetLoader::loadTexture(const std::string& name, int32_t value)
{
    return load(textures_, name, value);
}

CountedRef<Font> AssetLoader::loadFont(const std::string& name, int32_t value)
{
    return load(fonts_, name, value);
}

CountedRef<TextureAtlasData> AssetLoader::loadAtlas(const std::string& name, int32_t value)
{
    return load(atlases_, name, value);
}

bool AssetLoader::reloadTextures(int32_t value)
{
    return reloadAll(textures_, value);
}

bool AssetLoader::reloadFonts(int32_t value)
{
    return reloadAll(fonts_, value);
}

bool AssetLoader::reloadAtlases(int32_t value)
{
    return reloadAll(atlases_, value);
}

void AssetLoader::shutdown()
{
    fonts_.clear();
    atlases_.clear();
    textures_.clear();
}

}  // namespace Kestra
