// Bitmap textures: pictures decoded into OpenGL textures, rows flipped.
#include "engine/render/BitmapTextureData.h"

#include "engine/platform/GLContext.h"
#include "engine/platform/ImageDecoder.h"
#include "engine/platform/LogSink.h"
#include "engine/render/GL.h"

#include <algorithm>

namespace Kestra {

KESTRA_DEFINE_TYPE(ITexture, IAssetData)
KESTRA_DEFINE_TYPE(BitmapTextureData, IAssetData)

namespace {

// Decodes the picture, bottom row first, into the texture with the file's channels (grey, grey
// and alpha, RGB or RGBA). False, with the reason, when it cannot be decoded or is larger than
// OpenGL takes.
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
    // Revised before and after, so a frame drawn while another thread uploads is not the last.
    revise();
    GLuint generated = 0;
    glGenTextures(1, &generated);
    std::string error;
    if (!decodeInto(generated, bytes, length, error)) {
        Platform::logf(Platform::LogStream::Output, "Could not decode image: [file : %s] [reason : %s]\n", name.c_str(),
                       error.c_str());
        glDeleteTextures(1, &generated);
        id = kNoTexture;
        damagedFile = name;
        revise();
        return false;
    }
    id = generated;
    mipmapped = false;
    // Every mode is set here whatever the decoder left, and recorded. Clamping to the edge texel:
    // GL_CLAMP would blend the border colour into the outer texels of a scaled sprite.
    sampling = {};
    glBindTexture(GL_TEXTURE_2D, id);
    setSampling({GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR});
    glBindTexture(GL_TEXTURE_2D, 0);
    revise();
    return true;
}

void BitmapTextureData::release()
{
    if (id != kNoTexture) {
        const GLuint texture = id;
        glDeleteTextures(1, &texture);
    }
    id = kNoTexture;
    mipmapped = false;
    sampling = {};
    revise();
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

void BitmapTextureData::setSampling(const TextureSampling& wanted)
{
    // A texture without an image binds the default texture, whose modes no one texture can keep a
    // record of.
    const bool recorded = id != kNoTexture;
    auto set = [recorded](GLenum name, int32_t value, int32_t& held) {
        if (value == 0 || (recorded && value == held))
            return;
        glTexParameteri(GL_TEXTURE_2D, name, value);
        held = value;
    };
    set(GL_TEXTURE_WRAP_S, wanted.wrapS, sampling.wrapS);
    set(GL_TEXTURE_WRAP_T, wanted.wrapT, sampling.wrapT);
    set(GL_TEXTURE_MIN_FILTER, wanted.minFilter, sampling.minFilter);
    set(GL_TEXTURE_MAG_FILTER, wanted.magFilter, sampling.magFilter);
}

bool BitmapTextureData::prepareMipmaps()
{
    if (mipmapped)
        return true;
    if (id == kNoTexture)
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
