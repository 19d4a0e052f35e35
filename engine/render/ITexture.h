// Textures: assets that become an OpenGL texture and bind to the 2D texture target.
#pragma once
#include "engine/core/IAssetData.h"

#include <atomic>
#include <cstdint>

namespace Kestra {

// Wrap and filter modes of a texture object, as OpenGL names them; 0 leaves that mode as it is.
struct TextureSampling {
    int32_t wrapS = 0;
    int32_t wrapT = 0;
    int32_t minFilter = 0;
    int32_t magFilter = 0;
};

class ITexture : public IAssetData {
    KESTRA_DECLARE_TYPE()

public:
    // The texture kind code of bitmap textures.
    static constexpr int32_t kBitmap = 14;

    explicit ITexture(int32_t kind) : kind(kind) { revise(); }

    bool load(const uint8_t* bytes, size_t length, int32_t value) override { return upload(bytes, length, value); }
    void unload() override { release(); }

    virtual bool upload(const uint8_t* bytes, size_t length, int32_t value) = 0;
    virtual void release() = 0;
    // Binds the texture to the 2D target of the current unit; the argument is not used.
    virtual void bind(int32_t unit) = 0;
    // Binds no texture.
    virtual void unbind() = 0;
    // True once there is an OpenGL texture.
    virtual bool uploaded() const = 0;
    // Makes the bound texture complete for a mipmap minifying filter; false when it cannot,
    // and the caller then filters without mipmaps.
    virtual bool prepareMipmaps() { return false; }
    // Gives the texture, bound at the moment, these modes. Set when the texture is made and kept
    // with it, so asking for the modes it already has costs no OpenGL call.
    virtual void setSampling(const TextureSampling& sampling) = 0;

    const int32_t kind;

    // A number no other texture or upload shares, taken anew whenever the texture's pixels change
    // (an upload or a release), so a frame can tell a texture from the one it drew last time.
    uint64_t revision() const { return revision_.load(std::memory_order_relaxed); }

protected:
    void revise() { revision_.store(nextRevision.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> revision_{0};
    static inline std::atomic<uint64_t> nextRevision{0};
};

}  // namespace Kestra
