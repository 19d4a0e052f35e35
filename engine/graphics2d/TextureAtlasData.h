// A texture atlas: one image and the rectangles of the frames in it, read from an ".atl" file.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/core/IAssetData.h"
#include "engine/graphics2d/AtlasFormat.h"
#include "engine/render/ITexture.h"

#include <vector>

namespace Kestra {

class TextureAtlasData : public IAssetData {
    KESTRA_DECLARE_TYPE()

public:
    // A loaded atlas is unloaded first.
    ~TextureAtlasData() override;

    // Reads the file and loads its image by name through the asset loader, passing value on.
    // False when the file is damaged (see Atlas::readHeader and Atlas::readTables) or the image
    // cannot be loaded; the atlas then holds no texture, and damagedFile names the file whose
    // bytes are at fault (the atlas's own, or its picture's), if any.
    bool load(const uint8_t* bytes, size_t length, int32_t value) override;
    // Releases the texture and empties the frames; the frame sizes stay.
    void unload() override;

    // The frame's rectangle or pixel size; null for an index outside the table.
    const FrameRect* frame(size_t index) const { return index < frames.size() ? &frames[index] : nullptr; }
    const FrameSize* frameSize(size_t index) const { return index < frameSizes.size() ? &frameSizes[index] : nullptr; }

    std::vector<FrameRect> frames;
    // Empty when the file has no size section.
    std::vector<FrameSize> frameSizes;
    CountedRef<ITexture> texture;
};

}  // namespace Kestra
