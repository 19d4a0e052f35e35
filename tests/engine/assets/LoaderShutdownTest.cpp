// Engine teardown empties the asset caches while the renderer and its GL context still exist.
#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/startup/BaseCreator.h"
#include "tests/support/Screen.h"

#include <SDL_opengl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// What happened, in order: texture names deleted and the renderer's destruction.
std::vector<std::string> events;
}  // namespace

// Records each texture name deleted, then calls libGL's entry point.
extern "C" void glDeleteTextures(GLsizei n, const GLuint* textures)
{
    static const auto real = reinterpret_cast<void (*)(GLsizei, const GLuint*)>(dlsym(RTLD_NEXT, "glDeleteTextures"));
    for (GLsizei i = 0; i < n; ++i)
        events.push_back("delete " + std::to_string(textures[i]));
    real(n, textures);
}

namespace {

using namespace Kestra;

class RecordingDeleter : public Detail::BaseDeleter {
public:
    using BaseDeleter::BaseDeleter;
    void destroyRenderer() override
    {
        events.push_back("renderer");
        BaseDeleter::destroyRenderer();
    }
};

}  // namespace

TEST(LoaderShutdown, CachedTexturesAreDeletedBeforeTheRenderer)
{
    auto* screen = new TestSupport::Screen();
    ASSERT_TRUE(screen->ok());
    Base* base = getBase();
    Detail::BaseDeleter* engineDeleter = base->deleter;
    RecordingDeleter recording(base);
    base->deleter = &recording;
    static_cast<CompressedFilesystemManager*>(base->filesystem)->setArchiveFolder(MERIDAN_RUN_DIR);

    // An atlas and its image, each held only by its cache once the callers let go.
    uint32_t id = 0;
    {
        CountedRef<TextureAtlasData> atlas = base->assetLoader->loadAtlas("atlas/Demo.atl");
        ASSERT_TRUE(atlas && atlas->loaded);
        id = static_cast<BitmapTextureData*>(atlas->texture.get())->textureId();
        ASSERT_NE(id, 0u);
    }
    ASSERT_TRUE(glIsTexture(id));
    events.clear();
    delete screen;
    base->deleter = engineDeleter;
    const std::vector<std::string> expected = {"delete " + std::to_string(id), "renderer"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(AssetLoader::existing(), nullptr);
}
