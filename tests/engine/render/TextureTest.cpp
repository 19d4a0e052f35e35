// Bitmap textures decoded into a real context: row order, channels, unpadded rows, failures.
#include "engine/render/BitmapTextureData.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screen.h"
#include "tools/content/Png.h"

#include <SDL_opengl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <png.h>

#include <vector>

namespace {
// Texture names handed out and given back through the two calls below.
std::vector<GLuint> generatedNames;
std::vector<GLuint> deletedNames;
}  // namespace

// This program's own definitions of two GL entry points record the names, then call libGL's:
// a name that is generated and never bound is invisible to GL queries, so a leak shows only here.
extern "C" void glGenTextures(GLsizei n, GLuint* textures)
{
    static const auto real = reinterpret_cast<void (*)(GLsizei, GLuint*)>(dlsym(RTLD_NEXT, "glGenTextures"));
    real(n, textures);
    generatedNames.insert(generatedNames.end(), textures, textures + n);
}

extern "C" void glDeleteTextures(GLsizei n, const GLuint* textures)
{
    static const auto real = reinterpret_cast<void (*)(GLsizei, const GLuint*)>(dlsym(RTLD_NEXT, "glDeleteTextures"));
    deletedNames.insert(deletedNames.end(), textures, textures + n);
    real(n, textures);
}

namespace {

using namespace Kestra;

class Textures : public TestSupport::ScreenTest {
protected:
    // The texture's level 0 in the given format, rows as GL stores them (row 0 first).
    static std::vector<uint8_t> texels(const BitmapTextureData& texture, GLenum format, size_t size)
    {
        std::vector<uint8_t> out(size);
        glBindTexture(GL_TEXTURE_2D, texture.textureId());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return out;
    }
    static GLint parameter(const BitmapTextureData& texture, GLenum name)
    {
        GLint value = 0;
        glBindTexture(GL_TEXTURE_2D, texture.textureId());
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        glBindTexture(GL_TEXTURE_2D, 0);
        return value;
    }
};

// A PNG of the given libpng format (PNG_FORMAT_GRAY, _GA, _RGB, _RGBA) from packed rows, top first.
std::vector<uint8_t> pngOfFormat(int width, int height, png_uint_32 format, const std::vector<uint8_t>& pixels)
{
    png_image info{};
    info.version = PNG_IMAGE_VERSION;
    info.width = png_uint_32(width);
    info.height = png_uint_32(height);
    info.format = format;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&info, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> bytes(size);
    EXPECT_TRUE(png_image_write_to_memory(&info, bytes.data(), &size, 0, pixels.data(), 0, nullptr));
    bytes.resize(size);
    return bytes;
}

TEST_F(Textures, ImageRowsAreStoredBottomUp)
{
    // Two pixels wide, three rows: red, green, blue from the top.
    const std::vector<uint8_t> rows[] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}};
    Content::RgbaImage image{2, 3, {}};
    for (const auto& row : rows)
        for (int x = 0; x < 2; ++x)
            image.pixels.insert(image.pixels.end(), row.begin(), row.end());
    const std::vector<uint8_t> png = Content::writePng(image);

    BitmapTextureData texture;
    EXPECT_TRUE(texture.upload(png.data(), png.size(), 0));
    ASSERT_TRUE(texture.uploaded());
    ASSERT_NE(texture.textureId(), 0u);
    const std::vector<uint8_t> got = texels(texture, GL_RGBA, 2 * 3 * 4);
    for (int glRow = 0; glRow < 3; ++glRow)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(std::vector<uint8_t>(got.begin() + (glRow * 2 + x) * 4, got.begin() + (glRow * 2 + x + 1) * 4),
                      rows[2 - glRow])
                << "row " << glRow;

    // Upload leaves clamp-to-edge wrapping and no texture bound.
    glBindTexture(GL_TEXTURE_2D, texture.textureId());
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(Textures, RgbImageThreePixelsWideIsNotSkewed)
{
    // Rows of 9 bytes, not a multiple of 4.
    const std::vector<uint8_t> top = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<uint8_t> bottom = {101, 102, 103, 104, 105, 106, 107, 108, 109};
    std::vector<uint8_t> pixels = top;
    pixels.insert(pixels.end(), bottom.begin(), bottom.end());
    const std::vector<uint8_t> png = pngOfFormat(3, 2, PNG_FORMAT_RGB, pixels);

    BitmapTextureData texture;
    texture.upload(png.data(), png.size(), 0);
    ASSERT_TRUE(texture.uploaded());
    const std::vector<uint8_t> got = texels(texture, GL_RGB, 2 * 9);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 9), bottom);
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + 9, got.end()), top);
}

TEST_F(Textures, TexturesKeepTheChannelsOfTheirFile)
{
    const struct {
        png_uint_32 format;
        std::vector<uint8_t> pixel;
        GLint internalFormat;
        std::vector<uint8_t> rgba;  // as a GL_RGBA read gives it back: luminance comes back as red
    } cases[] = {
        {PNG_FORMAT_GRAY, {90}, GL_LUMINANCE, {90, 0, 0, 255}},
        {PNG_FORMAT_GA, {90, 40}, GL_LUMINANCE_ALPHA, {90, 0, 0, 40}},
        {PNG_FORMAT_RGB, {10, 20, 30}, GL_RGB, {10, 20, 30, 255}},
        {PNG_FORMAT_RGBA, {10, 20, 30, 40}, GL_RGBA, {10, 20, 30, 40}},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> png = pngOfFormat(1, 1, c.format, c.pixel);
        BitmapTextureData texture;
        texture.upload(png.data(), png.size(), 0);
        ASSERT_NE(texture.textureId(), 0u) << c.internalFormat;
        glBindTexture(GL_TEXTURE_2D, texture.textureId());
        GLint internalFormat = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(internalFormat, c.internalFormat);
        EXPECT_EQ(texels(texture, GL_RGBA, 4), c.rgba) << c.internalFormat;
        // Complete without mipmaps, so a draw that sets no filter still samples it.
        EXPECT_EQ(parameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(parameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    }
}

TEST_F(Textures, UndecodableBytesFailTheLoadAreLoggedAndLeakNoTextureName)
{
    const std::vector<uint8_t> png = Content::writePng({16, 16, std::vector<uint8_t>(16 * 16 * 4, 200)});
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"junk", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, "not a PNG, BMP or JPEG"},
        {"a PNG cut after 50 bytes", std::vector<uint8_t>(png.begin(), png.begin() + 50), "cut short"},
        {"a PNG without its last byte", std::vector<uint8_t>(png.begin(), png.end() - 1), "cut short"},
    };
    for (const auto& c : cases) {
        generatedNames.clear();
        deletedNames.clear();
        BitmapTextureData texture;
        texture.name = "bg768/broken.tex";
        TestSupport::LogCapture capture;
        EXPECT_FALSE(texture.upload(c.bytes.data(), c.bytes.size(), 0));
        const std::string log = capture.output;
        EXPECT_NE(log.find("bg768/broken.tex"), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << c.what << ": " << log;
        EXPECT_EQ(texture.damagedFile, "bg768/broken.tex");
        EXPECT_EQ(texture.textureId(), BitmapTextureData::kNoTexture);
        EXPECT_FALSE(texture.uploaded());

        // The name the upload generated was given back.
        ASSERT_EQ(generatedNames.size(), 1u);
        EXPECT_EQ(deletedNames, generatedNames);
        EXPECT_FALSE(glIsTexture(generatedNames[0]));

        // Binding a failed texture binds none.
        texture.bind(0);
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0);
    }
}

TEST_F(Textures, ReleaseAndDestructionDeleteTheTexture)
{
    const std::vector<uint8_t> png = Content::writePng({1, 1, {9, 9, 9, 255}});
    GLuint first = 0;
    {
        BitmapTextureData texture;
        texture.upload(png.data(), png.size(), 0);
        first = texture.textureId();
        ASSERT_TRUE(glIsTexture(first));
        texture.release();
        EXPECT_FALSE(glIsTexture(first));
        EXPECT_FALSE(texture.uploaded());
        texture.release();
    }
    GLuint second = 0;
    {
        BitmapTextureData texture;
        texture.upload(png.data(), png.size(), 0);
        second = texture.textureId();
        ASSERT_TRUE(glIsTexture(second));
    }
    EXPECT_FALSE(glIsTexture(second));

    // A texture never uploaded, or one whose image failed, deletes nothing.
    deletedNames.clear();
    {
        BitmapTextureData never;
        BitmapTextureData failed;
        const uint8_t junk[3] = {1, 2, 3};
        TestSupport::LogCapture quiet;
        failed.upload(junk, sizeof junk, 0);
        deletedNames.clear();
    }
    EXPECT_TRUE(deletedNames.empty());
}

}  // namespace
