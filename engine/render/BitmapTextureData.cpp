// Bitmap textures: pictures decoded into OpenGL textures, rows flipped.
#include "engine/render/BitmapTextureData.h"

#include "engine/image/ImageDecoder.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <algorithm>
#include <cstdio>

namespace Kestra {

KESTRA_DEFINE_TYPE(ITexture, IAssetData)
KESTRA_DEFINE_TYPE(BitmapTextureData, ITexture)

namespace {

// Decodes the picture, bottom row first, into the texture with the file's channels (grey, grey
// and alpha, RGB or RGBA) and linear filtering. False, with the reason,
// when it cannot be decoded or is larger than OpenGL takes.
bool decodeInto(GLuint texture, const uint8_t* bytes, size_t length, std::string& error)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    ImageDecodeOptions options;
    options.bottomUp = true;
    options.maxSide = std::clamp(int(largest), 1, kMaxImageSide);
    DecodedImage image;
    if (!decodeImage(bytes, length, options, image, error))
        return false;
    static constexpr GLenum formats[] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    const GLenum format = formats[image.channels - 1];
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), image.width, image.height, 0, format, GL_UNSIGNED_BYTE,
                 image.pixels.get());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return true;
}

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
    std::string error;
    if (!decodeInto(generated, bytes, length, error)) {
        std::printf("Could not decode image: [file : %s] [reason : %s]\n", name.c_str(), error.c_str());
        glDeleteTextures(1, &generated);
        id = 0;
        return true;
    }
    id = generated;
    mipmapped = false;
    // GL_CLAMP would blend the border colour into the outer texels of a scaled sprite; the edge
    // texel is what every user means.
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
    static const auto generate = reinterpret_cast<GenerateMipmap>(SDL_GL_GetProcAddress("glGenerateMipmap"));
    if (!generate)
        return false;
    generate(GL_TEXTURE_2D);
    mipmapped = true;
    return true;
}

}  // namespace Kestra
