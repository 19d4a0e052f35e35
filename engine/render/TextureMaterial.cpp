// Texture binding and texture state.
#include "engine/render/TextureMaterial.h"

#include "engine/render/GL.h"

namespace Kestra {

KESTRA_DEFINE_TYPE(TextureMaterial, IMaterial)

namespace {

const GLint minFilters[] = {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST,
                            GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
// What each mode filters with when the texture cannot have mipmaps.
const GLint minFiltersWithoutMipmaps[] = {GL_NEAREST, GL_LINEAR, GL_NEAREST, GL_NEAREST, GL_LINEAR, GL_LINEAR};

// In the order of TextureMaterial::EnvMode.
const GLint envModes[] = {GL_REPLACE, GL_MODULATE, GL_DECAL, GL_BLEND, GL_ADD};

}  // namespace

void TextureMaterial::apply()
{
    if (!texture || !texture->loaded)
        return;
    // Wrap and filters belong to the texture object, so it is bound before they are set.
    texture->bind(0);
    applyGL();
}

void TextureMaterial::unapply()
{
    if (!texture || !texture->loaded)
        return;
    texture->unbind();
    disableTexturing();
}

void TextureMaterial::disableTexturing()
{
    glDisable(GL_TEXTURE_2D);
}

void TextureMaterial::applyGL()
{
    if (!texture)
        return;
    if (!texture->uploaded()) {
        disableTexturing();
        return;
    }
    glEnable(GL_TEXTURE_2D);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // The modes stay with the texture object, which sets only those that differ.
    TextureSampling sampling{wrapS == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT, wrapT == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT, 0,
                             magFilter == 1 ? GL_LINEAR : GL_NEAREST};
    if (minFilter >= 0 && minFilter < 6) {
        // A mipmap mode on a texture without mipmaps would leave it incomplete (drawn untextured).
        const bool mipmaps = minFilter < 2 || texture->prepareMipmaps();
        sampling.minFilter = mipmaps ? minFilters[minFilter] : minFiltersWithoutMipmaps[minFilter];
    }
    texture->setSampling(sampling);
    if (envMode >= EnvReplace && envMode <= EnvAdd) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envModes[envMode]);
        if (envMode == EnvBlend) {
            // Integer components, as the bytes stand: GL maps them to almost black.
            const GLint values[4] = {blendColour.r, blendColour.g, blendColour.b, blendColour.a};
            glTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, values);
        }
    }
}

}  // namespace Kestra
