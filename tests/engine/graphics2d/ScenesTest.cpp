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
    // One log for all instances, because the order between items is what is checked. It outlives a
    // scene and a test, so it has to be cleared before a draw whose calls are counted.
    static inline std::vector<Call> log;
};

// Takes the top left corner and the side in screen pixels: square(130, 130, 60) covers pixels 130
// up to 190 both ways. The corner goes into left and top rather than into a position, so the
// item's own transform stays untouched.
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

// Reference counts show who holds an item: the test's CountedRef is one, and the scene's list adds
// one more while the item is in it. A second add, a null and the removal of an item that is not
// there must leave both list and counts alone.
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
    // The callback gets this pointer back during each draw, so seen has to stay alive for as long
    // as the scene is drawn.
    scene->preDrawUser = &seen;
    scene->preDraw = [](void* user, Scene2D::Children& children) {
        auto* s = static_cast<Seen*>(user);
        ++s->calls;
        s->items = children.size();
        s->logged = Recording::log.size();
    };
    // Each layer flag switches off one argument of render: full is the opposite of shared,
    // material the opposite of materialFromLayer. With shared false and materialFromLayer true, an
    // item gets full true and material false.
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
            // The layer's shared appearance is current while the items are drawn in all four
            // cases, even with useSharedAppearance false; that flag changes what the items are
            // told.
            EXPECT_EQ(call.current, scene->sharedAppearance.get());
        }
        // The draw takes the appearance back at its end, so none is left current for whatever is
        // drawn next.
        EXPECT_FALSE(screen->renderer().currentAppearance);
    }
}

// Red covers pixels 100 to 160 and blue 130 to 190, so (145, 145) lies in both and (110, 110) in
// red alone. Adding them in the opposite order must turn the overlap red.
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
    // A white texture leaves the material's colour as it is, so the pixel tells whose material was
    // used.
    scene->sharedAppearance = appearance(kRed, 255, white.get());
    scene->useSharedAppearance = true;
    CountedRef<Rectangle2D> sprite = square(300, 300, 40, appearance(kWhite, 128));
    scene->addChild(sprite.get());

    TestSupport::Frame frame = draw(*scene);
    // White at alpha 128 of 255 mixes about half and half with the cleared background. The exact
    // share is 0.502, and the tolerance of 3 takes up that difference and the rounding.
    const Rgb half{(255 + kClear.r) / 2, (255 + kClear.g) / 2, (255 + kClear.b) / 2};
    EXPECT_TRUE(pixelIs(frame, 320, 320, half, 3)) << "its own half-transparent material";

    scene->materialFromLayer = true;
    EXPECT_TRUE(pixelIs(draw(*scene), 320, 320, kRed)) << "the layer's material alone";
}

TEST_F(Scenes, SpritesFromAtlasFramesOverlapInTheirOrder)
{
    auto* files = static_cast<CompressedFilesystemManager*>(getBase()->filesystem);
    // The folder has to be set before loadAtlas looks for the file. The static_cast above checks
    // nothing at run time, so the base must hold a CompressedFilesystemManager here.
    files->setArchiveFolder(MERIDAN_RUN_DIR);
    CountedRef<TextureAtlasData> atlas = getBase()->assetLoader->loadAtlas("atlas/Demo.atl");
    ASSERT_TRUE(atlas);
    ASSERT_TRUE(atlas->loaded);
    ASSERT_GE(atlas->frames.size(), 3u);
    ASSERT_EQ(atlas->frameSizes.size(), atlas->frames.size());
    // Both spellings of the path must lead to one cached object, not to a second copy of the
    // atlas.
    EXPECT_EQ(getBase()->assetLoader->loadAtlas("atlas\\Demo.atl").get(), atlas.get());

    // One layer binds the atlas once; each sprite is a rectangle showing its frame 1:1.
    CountedRef<Scene2D> scene = new Scene2D();
    scene->sharedAppearance = new Appearance();
    scene->sharedAppearance->material = new Material();
    // Without the depth test, the drawing order alone decides which of the overlapping sprites is
    // seen.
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
        // Frame n goes to pixel (200 + 32n, 200 + 16n): (200, 200), (232, 216) and (264, 232).
        // With sides of 64 pixels the last one ends before (328, 296), which must still show the
        // background.
        sprite->setPosition(camX(200.0f + 32 * frame), camY(200.0f + 16 * frame));
        scene->addChild(sprite.get());
        sprites.push_back(sprite);
    }
    TestSupport::Frame frame = draw(*scene);
    // The demo atlas's frames 0, 1 and 2 are red, green and blue boxes, 64 pixels square.
    EXPECT_TRUE(pixelIs(frame, 205, 205, {0xc0, 0x30, 0x30}));
    EXPECT_TRUE(pixelIs(frame, 240, 222, {0x30, 0xa0, 0x40})) << "frame 1 over frame 0";
    EXPECT_TRUE(pixelIs(frame, 270, 240, {0x30, 0x50, 0xc0})) << "frame 2 over frame 1";
    // The box's border has half the brightness of its fill, 0x60 against 0xc0, so a texture
    // rectangle that is off at the edge shows the wrong colour at this corner.
    EXPECT_TRUE(pixelIs(frame, 200, 200, {0x60, 0x18, 0x18})) << "the frame's own edge, not its neighbour's";
    EXPECT_TRUE(pixelIs(frame, 199, 205, kClear));
    EXPECT_TRUE(pixelIs(frame, 327, 295, {0x18, 0x28, 0x60}));
    EXPECT_TRUE(pixelIs(frame, 328, 296, kClear));

    // Reloading every texture keeps the objects the sprites use.
    ITexture* before = atlas->texture.get();
    // The texture unit refers to the same texture object as the atlas, so a reload must refill
    // that object in place; a new one in the atlas would leave the layer drawing with the old.
    EXPECT_TRUE(getBase()->assetLoader->reloadTextures());
    EXPECT_EQ(atlas->texture.get(), before);
    EXPECT_TRUE(before->loaded);
    EXPECT_TRUE(pixelIs(draw(*scene), 270, 240, {0x30, 0x50, 0xc0}));
}

namespace {

// An item that notes what it finds when it is drawn: the current appearance, texturing, the
// bound texture and the model-view matrix.
struct Probe : IComponent2D {
    // Draws nothing, and asks OpenGL itself as well as the renderer, so state left over by a
    // neighbouring item shows.
    void render(bool, bool) override
    {
        current = getBase()->renderer->currentAppearance.get();
        textured = glIsEnabled(GL_TEXTURE_2D);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    }
    Appearance* current = nullptr;
    // Texturing enabled and a binding of -1 are values the checks refuse, so a probe that was not
    // drawn fails them.
    GLboolean textured = GL_TRUE;
    GLint bound = -1;
    float modelView[16] = {};
};

}  // namespace

TEST_F(Scenes, NeighbouringSpritesWithDifferentAppearancesEachDrawWithTheirOwn)
{
    auto redPicture = texture(image(2, 2, [](int, int) { return kRed; }));
    auto bluePicture = texture(image(2, 2, [](int, int) { return kBlue; }));
    auto whitePicture = texture(image(2, 2, [](int, int) { return kWhite; }));
    const Rgb half{(255 + kClear.r) / 2, (255 + kClear.g) / 2, (255 + kClear.b) / 2};
    // The second look of each case is opaque, so one expected colour serves it everywhere; the
    // first may be half-transparent and needs another where it lies over the second. Red at alpha
    // 128 over yellow gives 255, 127, 0, and white over green gives 128, 255, 128.
    const struct {
        const char* what;
        CountedRef<Appearance> first, second;
        Rgb firstColour, secondColour, firstOverSecond;
        bool sharedTexture = false;
    } cases[] = {
        {"another texture", appearance(kWhite, 255, redPicture.get()), appearance(kWhite, 255, bluePicture.get()), kRed, kBlue, kRed},
        {"no texture after a texture", appearance(kWhite, 255, redPicture.get()), appearance(kGreen), kRed, kGreen, kRed},
        {"a texture after none", appearance(kGreen), appearance(kWhite, 255, bluePicture.get()), kGreen, kBlue, kGreen},
        {"opaque after half-transparent", appearance(kWhite, 128, redPicture.get()), appearance(kYellow),
         {(255 + kClear.r) / 2, kClear.g / 2, kClear.b / 2}, kYellow, {255, 127, 0}},
        {"own materials over the layer's texture", appearance(kWhite, 128), appearance(kGreen), half, kGreen, {128, 255, 128}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first look, the second overlapping it, the first again overlapping the second.
        CountedRef<Scene2D> scene = new Scene2D();
        // The squares start at 100, 130 and 160, so neighbours overlap by 30 pixels. The temporary
        // CountedRef ends with the statement; the reference taken by addChild keeps the square
        // alive.
        scene->addChild(square(100, 100, 60, c.first).get());
        scene->addChild(square(130, 130, 60, c.second).get());
        scene->addChild(square(160, 160, 60, c.first).get());
        if (c.sharedTexture) {
            scene->sharedAppearance = appearance(kWhite, 255, whitePicture.get());
            scene->useSharedAppearance = true;
        }
        TestSupport::Frame frame = draw(*scene);
        // Pixel (110, 110) lies in the first square alone, (145, 145) in the first two, (185, 140)
        // in the second alone, (175, 175) in the last two and (210, 210) in the third alone.
        EXPECT_TRUE(pixelIs(frame, 110, 110, c.firstColour, 3));
        EXPECT_TRUE(pixelIs(frame, 145, 145, c.secondColour, 3)) << "the second over the first";
        EXPECT_TRUE(pixelIs(frame, 185, 140, c.secondColour, 3));
        EXPECT_TRUE(pixelIs(frame, 175, 175, c.firstOverSecond, 3)) << "the first look again, over the second";
        EXPECT_TRUE(pixelIs(frame, 210, 210, c.firstColour, 3));
        if (HasFailure())
            std::cout << "frame: " << TestSupport::saveFailedFrame(frame) << "\n";
    }
}

TEST_F(Scenes, ALayerEndingInATexturedSpriteLeavesNoTextureToTheNextShape)
{
    auto redPicture = texture(image(2, 2, [](int, int) { return kRed; }));
    CountedRef<Rectangle2D> sprite = square(100, 100, 60, appearance(kWhite, 255, redPicture.get()));
    CountedRef<Circle2D> disc = new Circle2D();
    // The circle is placed by the corner of its surrounding box: corner (300, 100) and radius 30
    // put the middle at (330, 130), the pixel checked below.
    disc->setCircle(camX(300), camY(100), units(30));
    disc->appearance = appearance(kGreen);
    CountedRef<Rectangle2D> plain = square(400, 100, 60, appearance(kBlue));

    // In the same layer.
    TestSupport::Frame frame = draw({sprite.get(), disc.get()});
    EXPECT_TRUE(pixelIs(frame, 130, 130, kRed));
    EXPECT_TRUE(pixelIs(frame, 330, 130, kGreen)) << "the disc after the sprite";

    // In the next layer, and after both.
    CountedRef<Scene2D> first = new Scene2D(), second = new Scene2D();
    first->addChild(sprite.get());
    second->addChild(plain.get());
    second->addChild(disc.get());
    GLboolean textured = GL_TRUE;
    GLint bound = -1;
    frame = screen->run([&] {
        beginFrame(kClear);
        first->draw(screen->renderer());
        second->draw(screen->renderer());
        // Drawing the first layer again makes a textured sprite the last item of the frame, the
        // case in which a binding could be left behind. OpenGL's state is read straight after it,
        // before other drawing can change it.
        first->draw(screen->renderer());
        textured = glIsEnabled(GL_TEXTURE_2D);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    });
    EXPECT_TRUE(pixelIs(frame, 430, 130, kBlue)) << "an untextured sprite in the next layer";
    EXPECT_TRUE(pixelIs(frame, 330, 130, kGreen));
    EXPECT_TRUE(pixelIs(frame, 130, 130, kRed));
    EXPECT_FALSE(textured) << "the layer's last sprite is taken back";
    EXPECT_EQ(bound, 0);
}

// The sprites under and over have the same look and could go out together, but the disc and the
// probe stand between them. If both were drawn before the disc, pixel (135, 135) would be green;
// if both came after it, (125, 125) would be red.
TEST_F(Scenes, ARunOfSpritesIsDrawnAndTakenBackBeforeAnyOtherItem)
{
    auto redPicture = texture(image(2, 2, [](int, int) { return kRed; }));
    CountedRef<Appearance> look = appearance(kWhite, 255, redPicture.get());
    CountedRef<Rectangle2D> under = square(100, 100, 60, look), over = square(130, 130, 60, look);
    CountedRef<Probe> probe = new Probe();
    // A position off the origin keeps the matrix from being the identity, so a matrix that was
    // merely reset cannot match it.
    probe->setPosition(0.25f, -0.125f);
    CountedRef<Circle2D> disc = new Circle2D();
    disc->setCircle(camX(120), camY(120), units(10));
    disc->appearance = appearance(kGreen);
    CountedRef<Scene2D> scene = new Scene2D();
    for (IComponent2D* item : std::initializer_list<IComponent2D*>{under.get(), disc.get(), probe.get(), over.get()})
        scene->addChild(item);
    scene->sharedAppearance = look;

    TestSupport::Frame frame = draw(*scene);
    EXPECT_TRUE(pixelIs(frame, 110, 110, kRed));
    EXPECT_TRUE(pixelIs(frame, 125, 125, kGreen)) << "the disc over the first sprite";
    EXPECT_TRUE(pixelIs(frame, 135, 135, kRed)) << "the second sprite over the disc";
    // The layer's shared appearance is set but not switched on, so the sprite before the probe
    // applies its own look and takes it back, which leaves none current.
    EXPECT_EQ(probe->current, nullptr) << "as after a sprite drawn on its own";
    EXPECT_FALSE(probe->textured);
    EXPECT_EQ(probe->bound, 0);
    float expected[16];
    // Compared exactly below, since the item's matrix has to be loaded as it is, with nothing
    // multiplied in.
    probe->modelMatrix(expected);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(probe->modelView[i], expected[i]) << i;

    // Under a shared appearance with the material flag the sprites apply nothing and the layer's
    // appearance stays current for the probe.
    scene->useSharedAppearance = true;
    scene->materialFromLayer = true;
    draw(*scene);
    EXPECT_EQ(probe->current, look.get());
}

TEST_F(Scenes, SpritesDrawnTogetherMatchSpritesDrawnOnTheirOwn)
{
    auto quarters = texture(image(8, 8, [](int x, int y) { return y < 4 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kYellow); }));
    CountedRef<Appearance> look = appearance(kWhite, 255, quarters.get());
    CountedRef<Appearance> culling = appearance(kWhite, 200, quarters.get());
    culling->material->cullMode = Material::CullBack;  // back faces: a mirrored sprite is culled
    // A negative product of the two scales mirrors a sprite and reverses its winding. Scales (-1,
    // 1) and (1, -2) do so and a turn by 200 degrees does not, so of the three sprites with the
    // culling material just the first is seen.
    const struct {
        float x, y, sx, sy, degrees;
        FrameRect frame;
        Appearance* look;
    } cases[] = {
        {200, 200, 1, 1, 0, {0, 0, 1, 1}, look.get()},
        {400, 200, 1.5f, 0.75f, 30, {0, 0, 1, 1}, look.get()},
        {600, 200, 2, 1, 90, {0.5f, 0, 1, 0.5f}, look.get()},
        {200, 450, -1, 1, 0, {0, 0, 1, 1}, look.get()},
        {400, 450, 1, 1, 200, {0, 0.5f, 0.5f, 1}, culling.get()},
        {600, 450, -1, 1, 10, {0, 0, 1, 1}, culling.get()},
        {800, 450, 1, -2, 45, {0, 0, 1, 1}, culling.get()},
    };
    std::vector<CountedRef<Rectangle2D>> sprites;
    CountedRef<Scene2D> scene = new Scene2D();
    for (const auto& c : cases) {
        CountedRef<Rectangle2D> r = new Rectangle2D();
        // The square reaches 40 pixels to either side of its origin, so it turns and scales about
        // its middle, which lies at (x, y).
        r->left = r->top = units(-40);
        r->width = r->height = units(80);
        r->textureRect = c.frame;
        r->appearance = c.look;
        r->setPosition(camX(c.x), camY(c.y));
        r->setScale(c.sx, c.sy);
        r->setRotation(c.degrees);
        scene->addChild(r.get());
        sprites.push_back(r);
    }
    const TestSupport::Frame together = draw(*scene);
    // The picture to compare with: OpenGL gets each sprite's matrix, and render is called with
    // both flags true, as a layer without a shared appearance calls it. Loading replaces the
    // matrix, so no sprite inherits the one before.
    const TestSupport::Frame alone = screen->run([&] {
        beginFrame(kClear);
        float m[16];
        for (const CountedRef<Rectangle2D>& r : sprites) {
            r->modelMatrix(m);
            glMatrixMode(GL_MODELVIEW);
            glLoadMatrixf(m);
            r->render(true, true);
        }
    });
    EXPECT_TRUE(pixelIs(together, 180, 180, kRed));
    // Unmirrored, this upper right quarter would be green; a scale of -1 across brings the red
    // from the left.
    EXPECT_TRUE(pixelIs(together, 220, 430, kRed)) << "mirrored";
    EXPECT_FALSE(pixelIs(together, 400, 450, kClear)) << "turned, facing the camera";
    EXPECT_TRUE(pixelIs(together, 600, 450, kClear)) << "mirrored under a culling material";
    EXPECT_TRUE(pixelIs(together, 800, 450, kClear)) << "mirrored under a culling material";
    // Corners moved on the CPU may round apart from OpenGL's transform by a hair: a few pixels on
    // slanted edges at most.
    ASSERT_EQ(together.pixels.size(), alone.pixels.size());
    int differing = 0;
    // A pixel takes four bytes; the fourth is not compared, and the break counts a pixel once
    // however many of its channels differ.
    for (size_t i = 0; i < together.pixels.size(); i += 4)
        for (size_t k = 0; k < 3; ++k)
            if (std::abs(int(together.pixels[i + k]) - int(alone.pixels[i + k])) > 2) {
                ++differing;
                break;
            }
    EXPECT_LE(differing, 8);
    if (differing > 8)
        std::cout << "together: " << TestSupport::saveFailedFrame(together) << "\n";
}
