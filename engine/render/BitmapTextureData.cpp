// Bitmap textures through SOIL.
#include "engine/render/BitmapTextureData.h"

#include "engine/platform/GLContext.h"
#include "engine/platform/LogSink.h"
#include "engine/render/GL.h"

#include <SOIL/SOIL.h>
#include <climits>

namespace Kestra {

KESTRA_DEFINE_TYPE(ITexture, IAssetData)
KESTRA_DEFINE_TYPE(BitmapTextureData, ITexture)

namespace {
// SOIL's flag that stores the image rows bottom-up.
constexpr unsigned int kInvertY = 16;
}  // namespace

BitmapTextureData::~BitmapTextureData()
{
    release();
    name.clear();
}

bool BitmapTextureData::upload(const uint8_t* bytes, size_t length, int32_t)
{
    GLuint generated = 0;
    glGenTextures(1, &generated);
    unsigned int result = 0;
    if (bytes && length > 0 && length <= static_cast<size_t>(INT_MAX))
        result = SOIL_load_OGL_texture_from_memory(bytes, static_cast<int>(length), SOIL_LOAD_AUTO, generated, kInvertY);
    if (result == 0) {
        Platform::logf(Platform::LogStream::Output, "Could not decode image: [file : %s] [reason : %s]\n", name.c_str(),
                       length > 0 ? SOIL_last_result() : "no bytes");
        glDeleteTextures(1, &generated);
        id = 0;
        return true;
    }
    id = result;
    mipmapped = false;
    // SOIL wraps with GL_CLAMP, which blends the border colour into the outer texels of a
    // scaled sprite; the edge texel is what every user means.
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void BitmapTextureData::release()
{
    if (id != kNoTexture && id != 0) {
        const GLuint texture = id;
        glDeleteTextures(1, &texture);
    }
    id = kNoTexture;
    mipmapped = false;
}

void BitmapTextureData::bind(int32_t)
{
    // A texture never uploaded binds none rather than creating an empty texture object.
    glBindTexture(GL_TEXTURE_2D, id == kNoTexture ? 0 : id);
}

void BitmapTextureData::unbind()
{
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool BitmapTextureData::prepareMipmaps()
{
    if (mipmapped)
        return true;
    if (id == kNoTexture || id == 0)
        return false;
    using GenerateMipmap = void (*)(GLenum);
    static const auto generate = reinterpret_cast<GenerateMipmap>(Platform::glProcAddress("glGenerateMipmap"));
    if (!generate)
        return false;
    generate(GL_TEXTURE_2D);
    mipmapped = true;
    return true;
}

}  // namespace Kestra
