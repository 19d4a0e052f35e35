// Where fonts, atlases and scenes get the textures they name: the asset loader, a layer above them.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/render/ITexture.h"

#include <cstdint>
#include <string>

namespace Kestra {

class TextureSource {
public:
    // The texture of that file, shared; null when it cannot be read or made.
    virtual CountedRef<ITexture> textureNamed(const std::string& name, int32_t value) = 0;

    // The source in use, null while there is none; the asset loader names itself while it exists.
    static TextureSource* current();
    static void setCurrent(TextureSource* source);

protected:
    ~TextureSource() = default;
};

}  // namespace Kestra
