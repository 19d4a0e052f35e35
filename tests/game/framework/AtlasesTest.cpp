// The atlas registry over a built data set: loads counted per id, the registered appearances,
// sprites and their sizes, missing atlases and frames, and the screen backgrounds at both heights.
#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/render/BitmapTextureData.h"
#include "game/framework/AtlasesManager.h"
#include "tests/game/framework/PresentationScreen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Kestra::CountedRef;
using Kestra::FrameRect;

// Exercises the shared atlas registry against a real screen and data set. The tests load and
// unload atlases by id, ask the registry for sprites, sizes and background panels, and compare
// these with the stored frames and the screen's measures. Failures are read from the captured
// error log, where the number of matching lines matters as much as their text.
class Atlases : public Presentation::ScreenFixture {
protected:
    static AtlasesManager& atlases() { return *AtlasesManager::instance(); }
    // Counts how often the part occurs in the text. The search resumes one character after each
    // hit, so overlapping occurrences count too: "aa" is found twice in "aaa".
    static size_t count(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
};

// Compares with a small float tolerance, since insets are added to and subtracted from the stored
// edges. The checks aren't fatal, so a failure shows each edge that is off.
void expectRect(const FrameRect& got, const FrameRect& expected)
{
    EXPECT_FLOAT_EQ(got.left, expected.left);
    EXPECT_FLOAT_EQ(got.top, expected.top);
    EXPECT_FLOAT_EQ(got.right, expected.right);
    EXPECT_FLOAT_EQ(got.bottom, expected.bottom);
}

TEST_F(Atlases, LoadsAreCountedAndTheLastUnloadLetsTheAtlasGo)
{
    atlases().load(8);
    atlases().load(8);
    EXPECT_EQ(atlases().loadCount(8), 2u);
    atlases().unload(8);
    EXPECT_TRUE(atlases().isLoaded(8)) << "another user still draws from it";
    atlases().unload(8);
    EXPECT_FALSE(atlases().isLoaded(8));
    EXPECT_EQ(atlases().atlas(8), nullptr);
    // Atlas 8 is already at 0 and 30 was not loaded in this test. Were the count to drop to -1,
    // the load that follows would only bring it back to 0 and the atlas would stay out.
    atlases().unload(8);
    atlases().unload(30);
    EXPECT_EQ(atlases().loadCount(8), 0u) << "never below 0";
    atlases().load(8);
    EXPECT_TRUE(atlases().isLoaded(8)) << "an unload of an id never loaded left no debt";

    // These ids have no atlas behind them, so loading them isn't even counted. An id whose file is
    // missing behaves differently and does count, as the test of misses shows.
    for (uint8_t none : {5, 61, 62, 200}) {
        atlases().load(none);
        EXPECT_EQ(atlases().loadCount(none), 0u);
        EXPECT_FALSE(atlases().isLoaded(none));
    }

    // Two resets in a row still leave a count of 1 for atlases 6 and 7: a reset starts over and
    // doesn't add to what was loaded.
    atlases().reset();
    atlases().reset();
    for (uint8_t id : {6, 7}) {
        EXPECT_TRUE(atlases().isLoaded(id));
        EXPECT_EQ(atlases().loadCount(id), 1u);
    }
    EXPECT_FALSE(atlases().isLoaded(8)) << "reset empties every slot";
    EXPECT_EQ(atlases().loadCount(8), 0u);
    EXPECT_EQ(atlases().appearanceCount(), 1u) << "one registered appearance, for the cursors";

    // Holding a reference keeps this appearance alive to the end of the test, so its address can't
    // be given to a new one and the pointer comparisons below stay meaningful.
    CountedRef<Kestra::Appearance> cursors = atlases().appearance(7);
    ASSERT_TRUE(cursors);
    EXPECT_EQ(cursors->textureUnits.at(0)->texture.get(), atlases().atlas(7)->texture.get());
    EXPECT_EQ(cursors->textureUnits.at(0)->envMode, 0);

    // The engine's caches emptied (as a new archive folder does): the reset loads the cursors
    // afresh, with a new texture, and the registered appearance the cursor layer holds draws it.
    Kestra::ITexture* old = atlases().atlas(7)->texture.get();
    Kestra::AssetLoader* loader = Kestra::getBase()->assetLoader;
    // The order matters: the registry is reset, the loader's caches are emptied, and only the
    // second reset has to read the cursors from the data again.
    atlases().reset();
    loader->atlases()->clear();
    loader->textures()->clear();
    atlases().reset();
    ASSERT_TRUE(atlases().isLoaded(7));
    ASSERT_NE(atlases().atlas(7)->texture.get(), old) << "the cache gave the atlas a new texture";
    EXPECT_EQ(atlases().appearance(7).get(), cursors.get()) << "the registered appearance stays";
    // The appearance is the same object but now holds the new texture, so whoever kept a reference
    // to it needs no update.
    EXPECT_EQ(cursors->textureUnits.at(0)->texture.get(), atlases().atlas(7)->texture.get());
    // An explicit last unload, unlike a reset, drops the registered appearance, and the next load
    // has to make another.
    atlases().unload(7);
    EXPECT_FALSE(atlases().appearance(7));
    atlases().load(7);
    ASSERT_TRUE(atlases().appearance(7));
    EXPECT_NE(atlases().appearance(7).get(), cursors.get()) << "a new one is registered";

    atlases().load(28);
    // Unlike a reset, this brings nothing back: atlases 6 and 7 end at 0 as well.
    atlases().unloadAll();
    EXPECT_EQ(atlases().appearanceCount(), 0u);
    for (uint8_t id : {6, 7, 28})
        EXPECT_EQ(atlases().loadCount(id), 0u);
}

TEST_F(Atlases, SpritesTheirSizesInsetsAndSharedAppearances)
{
    for (uint8_t id : {6, 8, 32, 44, 50})
        atlases().load(id);
    CountedRef<Kestra::Appearance> minimap = atlases().appearance(44);
    ASSERT_TRUE(minimap);
    ASSERT_TRUE(atlases().appearance(32)) << "CamIcons registers one too";
    EXPECT_EQ(atlases().appearance(32)->textureUnits.at(0)->envMode, 1) << "MODULATE";

    // A sprite shares the minimap's registered appearance only with flag 0; the same frame 17 with
    // flag 1 gets a material of its own. Atlas 32 registers an appearance too, yet its sprite
    // doesn't share it. Sizes come either in design units or in picture pixels, depending on the
    // atlas.
    const struct {
        uint8_t id;
        uint16_t frame;
        uint8_t flag;
        bool shared;
        float width, height;
        // Half a texel as a fraction of the page width, 0 where the stored frame is used as it is.
        // 0.5 / 512 belongs to a page 512 texels wide.
        float inset;
    } cases[] = {
        {44, 16, 0, true, layers().designX(8), layers().designY(8), 0},
        {44, 17, 0, true, layers().designX(8), layers().designY(9), 0},
        {44, 17, 1, false, layers().designX(8), layers().designY(9), 0},
        {32, 3, 0, false, layers().toCameraX(32), layers().toCameraY(32), 0.5f / 512},
        {6, 53, 0, false, layers().toCameraX(320), layers().toCameraY(200), 0.5f / 1024},
        {8, 30, 0, false, layers().toCameraX(48), layers().toCameraY(60), 0},
        {50, 0, 0, false, layers().designX(217), layers().designY(208), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("atlas " + std::to_string(c.id) + " frame " + std::to_string(c.frame));
        std::unique_ptr<SpriteHandle> sprite = atlases().createSprite(c.id, c.frame, c.flag);
        EXPECT_EQ(sprite->appearance() == minimap.get(), c.shared);
        EXPECT_EQ(sprite->material() == nullptr, c.shared) << "a sprite sharing an appearance has no material";
        EXPECT_FLOAT_EQ(sprite->width(), c.width);
        EXPECT_FLOAT_EQ(sprite->height(), c.height);
        EXPECT_EQ(sprite->x(), 0.0f);
        const FrameRect stored = *atlases().atlas(c.id)->frame(c.frame);
        // The interface's page is twice as high as it is wide: half a texel down is half as much.
        const float down = c.id == 6 ? c.inset / 2 : c.inset;
        expectRect(sprite->node()->textureRect,
                   {stored.left + c.inset, stored.top + down, stored.right - c.inset, stored.bottom - down});
        if (!c.shared) {
            ASSERT_NE(sprite->textureMaterial(), nullptr);
            EXPECT_EQ(sprite->textureMaterial()->texture.get(), atlases().atlas(c.id)->texture.get());
            EXPECT_EQ(sprite->textureMaterial()->envMode, 0);
            const Kestra::ColourRGBA white = sprite->material()->colour;
            // With components of at most 255, the sum reaches 1020 only if each one is 255, so a
            // single check covers full white and full opacity.
            EXPECT_EQ(white.r + white.g + white.b + white.a, 4 * 255);
        }
    }

    // The minimap pictures have their sizes whatever the frame, loaded or not.
    const Kestra::Vec2 picture = atlases().frameSize(50, 3);
    EXPECT_FLOAT_EQ(picture.x, layers().designX(217));
    EXPECT_FLOAT_EQ(picture.y, layers().designY(208));
    EXPECT_FLOAT_EQ(atlases().frameSize(58, 0).x, layers().designX(151));

    std::unique_ptr<SpritePanel> dialog = atlases().createDialogPanel();
    ASSERT_EQ(dialog->size(), 1u);
    EXPECT_FLOAT_EQ(dialog->width(), layers().toCameraX(320));
    EXPECT_EQ(dialog->x(), 0.0f);
}

TEST_F(Atlases, AMissingAtlasOrFrameGivesAnEmptySpriteAndIsLoggedOnce)
{
    atlases().load(8);
    // The count rises although the load fails. A screen can thus unload whatever it asked for
    // without knowing which loads succeeded.
    atlases().load(35);
    EXPECT_FALSE(atlases().isLoaded(35)) << "Tribute is not in this data set";
    EXPECT_EQ(atlases().loadCount(35), 1u) << "so that the screen's unload still balances";

    // The rows cover four causes: a load that failed, an atlas not loaded, a frame number the
    // atlas lacks, and an id without an atlas. Each has its own wording, so the log tells them
    // apart.
    const struct {
        uint8_t id;
        uint16_t frame;
        const char* logged;
    } misses[] = {
        {35, 0, "Atlas 35 atlas/Tribute.atl could not be loaded"},
        {3, 4, "Atlas 3 atlas/ArmySpy.atl is not loaded"},
        {8, 32, "Atlas 8 atlas/Army0.atl: frame 32 is missing"},
        {8, 60000, "Atlas 8 atlas/Army0.atl: frame 60000 is missing"},
        {5, 0, "Atlas 5 (no atlas) is not loaded"},
        {61, 2, "Atlas 61 (no atlas) is not loaded"},
    };
    for (const auto& m : misses) {
        SCOPED_TRACE(m.logged);
        // Each pass asks for a sprite and then a size, which makes four uses of the same missing
        // thing, and the log must still hold one line.
        for (int twice = 0; twice < 2; ++twice) {
            std::unique_ptr<SpriteHandle> sprite = atlases().createSprite(m.id, m.frame, 0);
            ASSERT_NE(sprite, nullptr);
            EXPECT_EQ(sprite->width(), 0.0f);
            EXPECT_EQ(sprite->height(), 0.0f);
            ASSERT_NE(sprite->material(), nullptr) << "it can still be tinted and faded";
            const Kestra::Vec2 size = atlases().frameSize(m.id, m.frame);
            EXPECT_EQ(size.x + size.y, 0.0f);
        }
        EXPECT_EQ(count(log.error, m.logged), 1u) << log.error;
    }
    EXPECT_FALSE(atlases().atlasTexture(35));
    EXPECT_TRUE(atlases().atlasTexture(8));
    // Atlas 8 has a texture but registers no appearance, so a missing appearance doesn't mean that
    // an atlas isn't loaded.
    EXPECT_FALSE(atlases().appearance(8));
    // The part ends before the wording of the message, so it would also catch a second line about
    // atlas 35 with a different text.
    EXPECT_EQ(count(log.error, "Atlas 35 "), 1u) << "the failed load says it; its uses add nothing";
}

TEST_F(Atlases, BackgroundNamesFollowTheScreenTypeTheVariantAndTheHeight)
{
    // Variant 255 adds nothing to the name, while another value is appended as a number: type 9
    // with variant 2 gives city2. Types without a picture of their own fall back to main, and even
    // the unknown type 400 keeps its variant, giving main2.
    const struct {
        unsigned type;
        uint8_t variant;
        const char* at768;
        const char* at600;
    } rows[] = {
        {0, 255, "bg768/main", "bg600/main"},         {1, 255, "bg768/campaign", "bg600/campaign"},
        {2, 255, "bg768/options", "bg600/options"},   {3, 255, "bg768/selection", "bg600/selection"},
        {4, 255, "bg768/single_battle", "bg600/single_battle"},
        {5, 255, "bg768/tutorial", "bg600/tutorial"}, {6, 255, "bg768/main", "bg600/main"},
        {7, 255, "bg768/splash", "bg600/splash"},     {8, 255, "bg768/battle", "bg600/battle"},
        {9, 2, "bg768/city2", "bg600/city2"},         {9, 0, "bg768/city0", "bg600/city0"},
        {10, 255, "bg768/diplomacy", "bg600/diplomacy"}, {11, 255, "bg768/diplomacy", "bg600/diplomacy"},
        {12, 255, "bg768/army_management", "bg600/army_management"},
        {13, 255, "bg768/army_spy", "bg600/army_spy"}, {14, 255, "bg768/main", "bg600/main"},
        {15, 255, "bg768/main", "bg600/main"},        {400, 2, "bg768/main2", "bg600/main2"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(AtlasesManager::backgroundBase(r.type, r.variant, 768), r.at768);
        EXPECT_EQ(AtlasesManager::backgroundBase(r.type, r.variant, 600), r.at600);
        EXPECT_EQ(AtlasesManager::backgroundBase(r.type, r.variant, 767), r.at600) << "anything but 768 is bg600";
    }
}

TEST_F(Atlases, ABackgroundIsTheUpperPictureAndTheStripOfTheDisplaysHeight)
{
    // 600 comes last and stays set after the loop, which is why the missing pictures further down
    // are looked for under bg600.
    for (const int height : {768, 600}) {
        SCOPED_TRACE(height);
        setDisplay(1024, height);
        std::unique_ptr<SpritePanel> panel = atlases().createBackground(9, 2);
        ASSERT_EQ(panel->size(), 2u);
        EXPECT_FLOAT_EQ(panel->x(), layers().leftEdge());
        EXPECT_FLOAT_EQ(panel->y(), layers().topEdge());
        const SpriteHandle& upper = *panel->item(0);
        const SpriteHandle& strip = *panel->item(1);
        const std::string folder = height == 768 ? "bg768/" : "bg600/";
        ASSERT_NE(upper.textureMaterial(), nullptr);
        ASSERT_NE(strip.textureMaterial(), nullptr);
        EXPECT_EQ(upper.textureMaterial()->texture->name, folder + "city2.tex");
        EXPECT_EQ(strip.textureMaterial()->texture->name, folder + "city2B.tex");
        // The upper picture is stretched to the full view width, while its height follows the 512
        // rows of the picture.
        EXPECT_FLOAT_EQ(upper.width(), layers().viewWidth());
        EXPECT_FLOAT_EQ(upper.height(), layers().toCameraY(512));
        // 512 + 256 fills a height of 768 exactly. At 600 the two add up to 640, so the strip
        // reaches past the bottom edge of the display.
        EXPECT_FLOAT_EQ(strip.height(), layers().toCameraY(height == 768 ? 256 : 128));
        EXPECT_FLOAT_EQ(strip.y(), layers().topEdge() + upper.height());
        expectRect(upper.node()->textureRect, {0, 0, 1, 1});
    }

    // A screen whose pictures are missing gets empty items, each named once.
    for (int twice = 0; twice < 2; ++twice) {
        std::unique_ptr<SpritePanel> panel = atlases().createBackground(7, 255);
        ASSERT_EQ(panel->size(), 2u);
        EXPECT_EQ(panel->item(0)->width(), 0.0f);
    }
    EXPECT_EQ(count(log.error, "Background picture bg600/splash.tex could not be loaded"), 1u) << log.error;
    EXPECT_EQ(count(log.error, "bg600/splashB.tex"), 1u);
}

}  // namespace
