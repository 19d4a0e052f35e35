// Texture atlases: the file read and the atlas image.
#include "engine/graphics2d/TextureAtlasData.h"

#include "engine/render/BitmapTextureData.h"
#include "engine/render/TextureSource.h"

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
    if (!Atlas::readHeader(reader, header)) {
        damagedFile = name;
        return false;
    }
    frames.assign(header.frameCount, FrameRect{});
    TextureSource* source = TextureSource::current();
    texture = source ? source->textureNamed(header.textureName, value) : nullptr;
    if (!texture || !texture->loaded) {
        // A picture that is there but cannot be decoded damages the atlas; a missing one does not.
        if (texture)
            damagedFile = texture->damagedFile;
        texture = nullptr;
        return false;
    }
    if (!Atlas::readTables(reader, header.frameCount, frames, frameSizes)) {
        damagedFile = name;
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
