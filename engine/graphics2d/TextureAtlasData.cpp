// Texture atlases: the file read and the atlas image.
#include "engine/graphics2d/TextureAtlasData.h"

#include "engine/assets/AssetLoader.h"
#include "engine/render/BitmapTextureData.h"

namespace Kestra {

KESTRA_DEFINE_TYPE(TextureAtlasData, IAssetData)

TextureAtlasData::~TextureAtlasData()
{
    if (loaded)
        unload();
    name.clear();
}

bool TextureAtlasData::load(const uint8_t* bytes, size_t length, int32_t value)
{
    BinaryReader reader(bytes, length);
    Atlas::Header header;
    if (!Atlas::readHeader(reader, header))
        return false;
    frames.assign(header.frameCount, FrameRect{});
    texture = AssetLoader::instance()->loadTexture(header.textureName, value);
    if (!texture || !texture->loaded) {
        texture = nullptr;
        return false;
    }
    if (!Atlas::readTables(reader, header.frameCount, frames, frameSizes)) {
        texture = nullptr;
        frames.assign(header.frameCount, FrameRect{});
        return false;
    }
    return true;
}

void TextureAtlasData::unload()
{
    texture = nullptr;
    frames.clear();
}

}  // namespace Kestra
