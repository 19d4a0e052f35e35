// Screenshots of the test screen at 1024 x 768 and 1024 x 600 over the test data set: the
// background and its strip, sprites at their design-space positions (the button from the bottom
// edge), side B's unit mirrored, the half-faded banner, the cursor at the mouse and the tooltip of
// the unit under it. Each frame is also written under "screenshots/" to be looked at.
#include "engine/base/Base.h"
#include "engine/platform/Display.h"
#include "engine/render/RendererWin.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "tests/game/framework/PresentationData.h"
#include "tests/game/presentation/ShowcaseScreen.h"
#include "tests/support/ArchivesSuite.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

using TestSupport::pixelIs;
using TestSupport::Rgb;
namespace Data = PresentationData;

Rgb rgb(uint32_t colour)
{
    return {int(colour >> 16 & 0xff), int(colour >> 8 & 0xff), int(colour & 0xff)};
}

Rgb rgb(const int (&c)[3])
{
    return {c[0], c[1], c[2]};
}

// Design units to whole pixels from the top-left corner.
int px(float design)
{
    return int(std::floor(design * LayersManager::kDesignScaleX));
}

int py(float design)
{
    return int(std::floor(design * LayersManager::kDesignScaleY));
}

class Showcase : public TestSupport::ArchivesSuite<Data::Archives> {
protected:
    // The screen shown on a display of that height, the mouse over the side A unit, then two
    // seconds of frames; returns the last frame.
    TestSupport::Frame show(int height)
    {
        EXPECT_TRUE(data->ok());
        EXPECT_TRUE(screen_->ok());
        screen_->renderer().setDisplayMode(1024, height, false);
        data->use();
        game.init();
        pointerX = px(ShowcaseLayout::kUnitAX) + 10;
        pointerY = py(ShowcaseLayout::kUnitsY) + 10;
        screen_->setFrameDelta(0.0f);
        SDL_WarpMouseInWindow(Kestra::Platform::display().window(), pointerX, pointerY);
        const float wantedX = LayersManager::instance()->toCameraX(pointerX - 512);
        for (int pass = 0; pass < 200 && GInputManager::instance()->pointerPosition.x != wantedX; ++pass) {
            SDL_Delay(10);
            screen_->run(game, 1);
        }
        EXPECT_EQ(GInputManager::instance()->pointerPosition.x, wantedX) << "the mouse did not reach the window";
        screen_->setFrameDelta(500.0f);
        const TestSupport::Frame frame = screen_->run(game, 4);
        std::filesystem::create_directories("screenshots");
        frame.savePng("screenshots/showcase-1024x" + std::to_string(height) + ".png");
        return frame;
    }
    void TearDown() override
    {
        game.shutdown();
        screen_->setFrameDelta(1000.0f / 60.0f);
    }

    void expectTheLayout(const TestSupport::Frame& frame, int height, const int (&upper)[3], const int (&strip)[3])
    {
        using L = ShowcaseLayout;
        EXPECT_TRUE(pixelIs(frame, 1020, 5, rgb(upper)));
        EXPECT_TRUE(pixelIs(frame, 1020, 511, rgb(upper)));
        EXPECT_TRUE(pixelIs(frame, 1020, 512, rgb(strip))) << "the strip directly under the upper picture";
        EXPECT_TRUE(pixelIs(frame, 1020, height - 1, rgb(strip)));

        // The hover marker covers the first tile; the others show their terrain's first tile.
        EXPECT_TRUE(pixelIs(frame, px(L::kTilesX) + 6, py(L::kTilesY) + 6, rgb(Data::kMark)));
        const int firstTiles[5] = {0, 8, 3, 54, 27};
        for (int terrain = 1; terrain < 5; ++terrain)
            EXPECT_TRUE(pixelIs(frame, px(L::kTilesX + L::kTileStep * float(terrain)) + 6, py(L::kTilesY) + 6,
                                rgb(Data::hexColour(firstTiles[terrain]))))
                << "terrain " << terrain;

        EXPECT_TRUE(pixelIs(frame, px(L::kUnitAX) + 6, py(L::kUnitsY) + 50, rgb(Data::kArmy0)));
        // Side B's unit, right of A's.
        EXPECT_TRUE(pixelIs(frame, px(L::kUnitBX) + 6, py(L::kUnitsY) + 30, rgb(Data::kArmy1)));
        EXPECT_TRUE(pixelIs(frame, px(L::kIconX) + 60, py(L::kUnitsY) + 70, rgb(Data::kArmy0)))
            << "the icon is scaled to cover 64 x 75 pixels";
        EXPECT_TRUE(pixelIs(frame, px(L::kPictureX) + 8, py(L::kPictureY) + 8, rgb(Data::kMinimapPicture)));
        EXPECT_TRUE(pixelIs(frame, px(L::kPictureX + 216) - 4, py(L::kPictureY + 207) - 4, rgb(Data::kMinimapPicture)))
            << "217 x 208 design units";
        for (const auto& m : L::kMarkers)
            EXPECT_TRUE(pixelIs(frame, px(m[0]) + 4, py(m[1]) + 4, rgb(Data::kMinimapMarker)));

        // From the bottom edge: 20 design units and the button's own 32 pixels above it.
        const int buttonTop = int(std::ceil(height - 20 * LayersManager::kDesignScaleY - 32));
        EXPECT_TRUE(pixelIs(frame, px(L::kButtonX) + 6, buttonTop + 4, rgb(Data::kInterfaceBox)));
        EXPECT_TRUE(pixelIs(frame, px(L::kButtonX) + 6, buttonTop - 3, rgb(strip)));

        // Half faded after two of its four seconds: 127 / 255 of the banner over the background.
        const int bannerLeft = int(std::ceil((1024 - 200 * LayersManager::kDesignScaleX - 256) / 2));
        const int bannerTop = height / 2 - 32;
        const Rgb v = rgb(Data::kVictory), b = rgb(upper);
        const auto mix = [](int over, int under) { return (over * 127 + under * 128 + 127) / 255; };
        EXPECT_TRUE(pixelIs(frame, bannerLeft + 6, bannerTop + 6, {mix(v.r, b.r), mix(v.g, b.g), mix(v.b, b.b)}, 3));

        EXPECT_TRUE(pixelIs(frame, pointerX + 4, pointerY + 4, rgb(Data::kArrowCursor))) << "the cursor's hot spot";
        // Light letters on the tooltip's dark backdrop, just below the unit they name (not over
        // it), beside the pointer across.
        const int unitBottom = py(L::kUnitsY) + Data::kUnitHeight;
        const auto text = frame.boundingBox([](const Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 180; },
                                            {pointerX + 5, unitBottom, pointerX + 300, unitBottom + 40});
        ASSERT_TRUE(text) << "no tooltip; frame: " << TestSupport::saveFailedFrame(frame);
        EXPECT_GE(text->left, pointerX + 9);
        const Rgb backdrop = frame.at(text->left - 2, text->top + 2);
        EXPECT_LT(backdrop.r + backdrop.g + backdrop.b, 3 * 80) << backdrop;
        EXPECT_GT(text->right - text->left, 60) << "\"Spearmen of Velmo\" in the second font at 0.75";
    }

    // Side B's unit is side A's picture facing the other way: the white number of its frame (7, whose
    // lower strokes are all on the right) has its middle as far from the sprite's left edge as side
    // A's is from the right. Measured below the cursor, which covers the top of side A's unit.
    void expectMirrored(const TestSupport::Frame& frame)
    {
        using L = ShowcaseLayout;
        const float top = float(L::kUnitsY) * LayersManager::kDesignScaleY;
        const auto middle = [&](float left) {
            double sum = 0;
            int count = 0;
            for (int y = int(top) + 36; y < int(top) + Data::kUnitHeight - 2; ++y)
                for (int x = int(left); x < int(left) + Data::kUnitWidth + 1; ++x)
                    if (const Rgb c = frame.at(x, y); c.r > 180 && c.g > 180 && c.b > 180) {
                        sum += x + 0.5 - left;
                        ++count;
                    }
            EXPECT_GT(count, 40);
            return count ? sum / count : 0.0;
        };
        const double a = middle(float(L::kUnitAX) * LayersManager::kDesignScaleX);
        const double b = middle(float(L::kUnitBX) * LayersManager::kDesignScaleX);
        EXPECT_GT(std::abs(a - Data::kUnitWidth / 2.0), 4.0) << "the number is heavier on one side";
        EXPECT_NEAR(b, Data::kUnitWidth - a, 1.0) << "a = " << a << "; frame: " << TestSupport::saveFailedFrame(frame);
    }

    TestSupport::LogCapture log;
    ShowcaseGame game;
    int pointerX = 0;
    int pointerY = 0;
};

TEST_F(Showcase, At1024x768)
{
    const TestSupport::Frame frame = show(768);
    expectTheLayout(frame, 768, Data::kMain768, Data::kMainStrip768);
    expectMirrored(frame);
    EXPECT_EQ(game.screen.banner()->currentAlpha(), 127.0f);
}

TEST_F(Showcase, At1024x600)
{
    const TestSupport::Frame frame = show(600);
    expectTheLayout(frame, 600, Data::kMain600, Data::kMainStrip600);
    expectMirrored(frame);
}

}  // namespace
