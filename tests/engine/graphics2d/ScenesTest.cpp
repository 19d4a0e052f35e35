// Scenes: the item list, the drawing order, the shared appearance and its flags, the pre-draw
// callback, and sprites from atlas frames, in a real window under Xvfb.
#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/Shapes.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/render/RendererWin.h"
#include "tests/engine/graphics2d/Drawing.h"

#include <gtest/gtest.h>

using namespace Kestra;
using namespace Kestra::Graphics2D;
using namespace Drawing;
using TestSupport::pixelIs;
using TestSupport::Rgb;

namespace {

class Scenes : public ScreenTest {};

// Records each draw: its order, the flags it was given and the renderer's current appearance.
struct Recording : IComponent2D {
    struct Call {
        const Recording* who;
        bool full;
        bool material;
        Appearance* current;
    };
    void render(bool full, bool material) override
    {
        log.push_back({this, full, material, getBase()->renderer->currentAppearance.get()});
    }
    static inline std::vector<Call> log;
};

CountedRef<Rectangle2D> square(int left, int top, int size, CountedRef<Appearance> look)
{
    CountedRef<Rectangle2D> r = new Rectangle2D();
    r->left = camX(float(left));
    r->top = camY(float(top));
    r->width = r->height = units(float(size));
    r->appearance = look;
    return r;
}

}  // namespace

TEST_F(Scenes, ItemsAreUniqueAndHeldOnce)
{
    CountedRef<Scene2D> scene = new Scene2D();
    CountedRef<Recording> a = new Recording(), b = new Recording();
    scene->addChild(a.get());
    scene->addChild(a.get());
    scene->addChild(nullptr);
    EXPECT_EQ(scene->children().size(), 1u);
    EXPECT_EQ(a->references(), 2);
    scene->removeChild(b.get());
    EXPECT_EQ(scene->children().size(), 1u);
    EXPECT_EQ(b->references(), 1);
    scene->addChild(b.get());
    scene->removeChild(a.get());
    EXPECT_EQ(a->references(), 1);
    ASSERT_EQ(scene->children().size(), 1u);
    EXPECT_EQ(scene->children()[0].get(), b.get());
    scene->addChild(a.get());
    scene->clearChildren();
    EXPECT_TRUE(scene->children().empty());
    EXPECT_EQ(a->references(), 1);
    EXPECT_EQ(b->references(), 1);
    EXPECT_FALSE(scene->load(nullptr, 0, 0));
}

TEST_F(Scenes, ItemsDrawInOrderWithTheLayersFlagsAndTheCallbackFirst)
{
    CountedRef<Scene2D> scene = new Scene2D();
    CountedRef<Recording> first = new Recording(), second = new Recording();
    scene->addChild(first.get());
    scene->addChild(second.get());
    scene->sharedAppearance = appearance(kWhite);
    struct Seen {
        int calls = 0;
        size_t items = 0;
        size_t logged = 0;
    } seen;
    scene->preDrawUser = &seen;
    scene->preDraw = [](void* user, Scene2D::Children& children) {
        auto* s = static_cast<Seen*>(user);
        ++s->calls;
        s->items = children.size();
        s->logged = Recording::log.size();
    };
    const struct {
        bool shared;
        bool materialFromLayer;
        bool full;
        bool material;
    } cases[] = {
        {false, false, true, true},
        {false, true, true, false},
        {true, false, false, true},
        {true, true, false, false},
    };
    for (const auto& c : cases) {
        Recording::log.clear();
        seen = {};
        scene->useSharedAppearance = c.shared;
        scene->materialFromLayer = c.materialFromLayer;
        draw(*scene);
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.items, 2u);
        EXPECT_EQ(seen.logged, 0u) << "the callback runs before the items";
        ASSERT_EQ(Recording::log.size(), 2u);
        EXPECT_EQ(Recording::log[0].who, first.get());
        EXPECT_EQ(Recording::log[1].who, second.get());
        for (const Recording::Call& call : Recording::log) {
            EXPECT_EQ(call.full, c.full);
            EXPECT_EQ(call.material, c.material);
            EXPECT_EQ(call.current, scene->sharedAppearance.get());
        }
        EXPECT_FALSE(screen->renderer().currentAppearance);
    }
}

TEST_F(Scenes, LaterItemsDrawOverEarlierOnes)
{
    CountedRef<Rectangle2D> red = square(100, 100, 60, appearance(kRed));
    CountedRef<Rectangle2D> blue = square(130, 130, 60, appearance(kBlue));
    CountedRef<Scene2D> scene = new Scene2D();
    scene->addChild(red.get());
    scene->addChild(blue.get());
    TestSupport::Frame frame = draw(*scene);
    EXPECT_TRUE(pixelIs(frame, 145, 145, kBlue));
    EXPECT_TRUE(pixelIs(frame, 110, 110, kRed));
    scene->clearChildren();
    scene->addChild(blue.get());
    scene->addChild(red.get());
    EXPECT_TRUE(pixelIs(draw(*scene), 145, 145, kRed));
}

TEST_F(Scenes, ASharedTextureTakesEachItemsMaterialUnlessTheLayerSetsIt)
{
    auto white = texture(image(1, 1, [](int, int) { return kWhite; }));
    CountedRef<Scene2D> scene = new Scene2D();
    scene->sharedAppearance = appearance(kRed, 255, white.get());
    scene->useSharedAppearance = true;
    CountedRef<Rectangle2D> sprite = square(300, 300, 40, appearance(kWhite, 128));
    scene->addChild(sprite.get());

    TestSupport::Frame frame = draw(*scene);
    const Rgb half{(255 + kClear.r) / 2, (255 + kClear.g) / 2, (255 + kClear.b) / 2};
    EXPECT_TRUE(pixelIs(frame, 320, 320, half, 3)) << "its own half-transparent material";

    scene->materialFromLayer = true;
    EXPECT_TRUE(pixelIs(draw(*scene), 320, 320, kRed)) << "the layer's material alone";
}

TEST_F(Scenes, SpritesFromAtlasFramesOverlapInTheirOrder)
{
    auto* files = static_cast<CompressedFilesystemManager*>(getBase()->filesystem);
    files->setArchiveFolder(MERIDAN_RUN_DIR);
    CountedRef<TextureAtlasData> atlas = getBase()->assetLoader->loadAtlas("atlas/Demo.atl");
    ASSERT_TRUE(atlas);
    ASSERT_TRUE(atlas->loaded);
    ASSERT_GE(atlas->frames.size(), 3u);
    ASSERT_EQ(atlas->frameSizes.size(), atlas->frames.size());
    EXPECT_EQ(getBase()->assetLoader->loadAtlas("atlas\\Demo.atl").get(), atlas.get());

    // One layer binds the atlas once; each sprite is a rectangle showing its frame 1:1.
    CountedRef<Scene2D> scene = new Scene2D();
    scene->sharedAppearance = new Appearance();
    scene->sharedAppearance->material = new Material();
    scene->sharedAppearance->material->depthTest = false;
    CountedRef<TextureMaterial> unit = new TextureMaterial();
    unit->texture = atlas->texture;
    scene->sharedAppearance->textureUnits[0] = unit;
    scene->useSharedAppearance = true;
    scene->materialFromLayer = true;
    std::vector<CountedRef<Rectangle2D>> sprites;
    for (uint32_t frame = 0; frame < 3; ++frame) {
        CountedRef<Rectangle2D> sprite = new Rectangle2D();
        sprite->textureRect = *atlas->frame(frame);
        sprite->width = units(float(atlas->frameSize(frame)->width));
        sprite->height = units(float(atlas->frameSize(frame)->height));
        sprite->setPosition(camX(200.0f + 32 * frame), camY(200.0f + 16 * frame));
        scene->addChild(sprite.get());
        sprites.push_back(sprite);
    }
    TestSupport::Frame frame = draw(*scene);
    // The demo atlas's frames 0, 1 and 2 are red, green and blue boxes, 64 pixels square.
    EXPECT_TRUE(pixelIs(frame, 205, 205, {0xc0, 0x30, 0x30}));
    EXPECT_TRUE(pixelIs(frame, 240, 222, {0x30, 0xa0, 0x40})) << "frame 1 over frame 0";
    EXPECT_TRUE(pixelIs(frame, 270, 240, {0x30, 0x50, 0xc0})) << "frame 2 over frame 1";
    EXPECT_TRUE(pixelIs(frame, 200, 200, {0x60, 0x18, 0x18})) << "the frame's own edge, not its neighbour's";
    EXPECT_TRUE(pixelIs(frame, 199, 205, kClear));
    EXPECT_TRUE(pixelIs(frame, 327, 295, {0x18, 0x28, 0x60}));
    EXPECT_TRUE(pixelIs(frame, 328, 296, kClear));

    // Reloading every texture keeps the objects the sprites use.
    ITexture* before = atlas->texture.get();
    EXPECT_TRUE(getBase()->assetLoader->reloadTextures());
    EXPECT_EQ(atlas->texture.get(), before);
    EXPECT_TRUE(before->loaded);
    EXPECT_TRUE(pixelIs(draw(*scene), 270, 240, {0x30, 0x50, 0xc0}));
}
