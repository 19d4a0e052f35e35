// Texture materials: a texture with its wrap, filter and environment settings, bound on the
// current texture unit around a draw.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/render/ITexture.h"
#include "engine/render/Material.h"

namespace Kestra {

class TextureMaterial : public IMaterial {
    KESTRA_DECLARE_TYPE()

public:
    // Nothing without an uploaded texture; otherwise binds it, then sets its state (applyGL).
    void apply() override;
    // Binds no texture and turns 2D texturing off, when the texture is loaded.
    void unapply() override;
    // The texture state alone, with the material's texture bound: texturing on, wrap and filters
    // (kept by the texture, see ITexture::setSampling), environment. Turns texturing off for a
    // texture that has none.
    void applyGL();
    static void disableTexturing();

    CountedRef<ITexture> texture;
    // 1 clamp to the edge texel, anything else repeat.
    int32_t wrapS = 1;
    int32_t wrapT = 1;
    int32_t wrapR = 1;
    // 1 linear, anything else nearest.
    int32_t magFilter = 1;
    // 0 nearest, 1 linear, 2 to 5 the mipmap modes (nearest/linear within, nearest/linear between).
    int32_t minFilter = 1;
    // How the texture meets the vertex colour; other values leave the GL mode as it was.
    enum EnvMode : int32_t { EnvReplace = 0, EnvModulate = 1, EnvDecal = 2, EnvBlend = 3, EnvAdd = 4 };
    int32_t envMode = EnvReplace;  // EnvBlend blends with blendColour
    ColourRGBA blendColour{0, 0, 0, 255};
    bool flag = true;
    CountedRef<IObject> extraReference;
};

}  // namespace Kestra
