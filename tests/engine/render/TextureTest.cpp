// Bitmap textures decoded with SOIL into a real context: row order, unpadded rows, failures.
#include "engine/render/BitmapTextureData.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screen.h"
#include "tools/content/Png.h"

#include <SDL_opengl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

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

};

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
    // An uncompressed 24-bit TGA, top-left origin: rows of 9 bytes, not a multiple of 4.
    std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0x20};
    const uint8_t top[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const uint8_t bottom[9] = {101, 102, 103, 104, 105, 106, 107, 108, 109};
    for (const uint8_t* row : {top, bottom})
        for (int x = 0; x < 3; ++x)  // stored as blue, green, red
            tga.insert(tga.end(), {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});

    BitmapTextureData texture;
    texture.upload(tga.data(), tga.size(), 0);
    ASSERT_TRUE(texture.uploaded());
    const std::vector<uint8_t> got = texels(texture, GL_RGB, 2 * 9);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 9), std::vector<uint8_t>(bottom, bottom + 9));
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + 9, got.end()), std::vector<uint8_t>(top, top + 9));
}

TEST_F(Textures, UndecodableBytesAreLoggedAndLeakNoTextureName)
{
    generatedNames.clear();
    deletedNames.clear();
    const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    BitmapTextureData texture;
    texture.name = "bg768/broken.tex";
    TestSupport::LogCapture capture;
    EXPECT_TRUE(texture.upload(junk.data(), junk.size(), 0));
    const std::string log = capture.output;
    EXPECT_NE(log.find("bg768/broken.tex"), std::string::npos) << log;
    EXPECT_NE(log.find("reason"), std::string::npos) << log;
    EXPECT_EQ(texture.textureId(), 0u);
    EXPECT_TRUE(texture.uploaded());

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
