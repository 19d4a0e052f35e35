// Pictures (PNG, BMP or baseline JPEG) decoded into an OpenGL texture, rows flipped so the image's
// top row has texture coordinate 1.
#pragma once
#include "engine/render/ITexture.h"

namespace Kestra {

class BitmapTextureData : public ITexture {
    KESTRA_DECLARE_TYPE()

public:
    static constexpr uint32_t kNoTexture = 0xFFFFFFFFu;

    BitmapTextureData() : ITexture(kBitmap) {}
    // Releases the texture if it has one.
    ~BitmapTextureData() override;

    // Decodes the image into a new texture with clamp-to-edge wrapping and linear filters.
    // Undecodable bytes are logged with the name and the decoder's reason, leave no texture (binding
    // it binds none) and make the load fail, naming the file as damaged.
    bool upload(const uint8_t* bytes, size_t length, int32_t value) override;
    // Deletes the texture; a never-uploaded one deletes nothing.
    void release() override;
    void bind(int32_t unit) override;
    void unbind() override;
    bool uploaded() const override { return id != kNoTexture; }
    bool prepareMipmaps() override;
    void setSampling(const TextureSampling& sampling) override;

    // The OpenGL texture name: kNoTexture before upload and after a failed decode.
    uint32_t textureId() const { return id; }

private:
    uint32_t id = kNoTexture;
    bool mipmapped = false;
    // The modes the texture object has (0 for one not known).
    TextureSampling sampling;
};

}  // namespace Kestra
