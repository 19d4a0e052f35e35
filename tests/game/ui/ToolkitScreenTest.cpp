// Screenshots of the toolkit's test screen at 1024 x 768 and 1024 x 600 over the toolkit's data set,
// with the pointer parked over the second menu button and then over no widget; and clicks queued
// as SDL events between two frames, reaching the widgets through the engine's input; a card's OK
// under a pointer the X server moved while the card waited. Each frame is also written under
// "screenshots/" to be looked at.
#include "engine/base/Base.h"
#include "engine/platform/Display.h"
#include "engine/render/RendererWin.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/BusyStateNotifier.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"
#include "tests/game/framework/PlayerPointerKit.h"
#include "tests/game/framework/ReadingClockKit.h"
#include "tests/game/ui/ToolkitData.h"
#include "tests/game/ui/ToolkitScreen.h"
#include "tests/support/ArchivesSuite.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screen.h"
#include "tests/support/SdlEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

using TestSupport::pixelIs;
using TestSupport::Rgb;
using L = ToolkitLayout;

Rgb rgb(uint32_t colour)
{
    return {int(colour >> 16 & 0xff), int(colour >> 8 & 0xff), int(colour & 0xff)};
}

Rgb frameColour(int frame)
{
    return rgb(ToolkitData::interfaceFrame(frame).rgb);
}

// White at alpha / 255 over the colour, as the blended highlights draw.
Rgb whiteOver(Rgb under, int alpha)
{
    const auto mix = [&](int c) { return (255 * alpha + c * (255 - alpha) + 127) / 255; };
    return {mix(under.r), mix(under.g), mix(under.b)};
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

class ToolkitShots : public TestSupport::ArchivesSuite<ToolkitData::Archives> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data->ok()) << "the test data did not build";
        ASSERT_TRUE(screen_->ok()) << "no window or OpenGL context";
    }
    void TearDown() override
    {
        if (started)
            game.shutdown();
        screen_->setFrameDelta(1000.0f / 60.0f);
    }

    // The screen on a display of that height, no time passing between frames (pulses at their
    // starting phase).
    void start(int displayHeight)
    {
        height = displayHeight;
        screen_->renderer().setDisplayMode(1024, height, false);
        data->use();
        game.init();
        started = true;
        screen_->setFrameDelta(0.0f);
    }
    // The mouse to a pixel of the window; frames run until the game sees it there. Returns the
    // last frame.
    TestSupport::Frame pointTo(int x, int y)
    {
        SDL_WarpMouseInWindow(Kestra::Platform::display().window(), x, y);
        const LayersManager* layers = LayersManager::instance();
        const Kestra::Vec2 wanted = {layers->toCameraX(x - 512), layers->toCameraY(y - height / 2)};
        TestSupport::Frame frame = screen_->run(game, 1);
        for (int pass = 0; pass < 200 && !(GInputManager::instance()->pointerPosition == wanted); ++pass) {
            SDL_Delay(10);
            frame = screen_->run(game, 1);
        }
        EXPECT_EQ(GInputManager::instance()->pointerPosition.x, wanted.x) << "the mouse did not reach the window";
        EXPECT_EQ(GInputManager::instance()->pointerPosition.y, wanted.y);
        return screen_->run(game, 1);
    }
    // A click shorter than a frame: pressed and released between two frames.
    void click(int x, int y)
    {
        pointTo(x, y);
        SdlEvents::push(SdlEvents::button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
        SdlEvents::push(SdlEvents::button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
        screen_->run(game, 2);
    }
    void save(const TestSupport::Frame& frame, const std::string& name) const
    {
        std::filesystem::create_directories("screenshots");
        frame.savePng("screenshots/toolkit-" + name + "-1024x" + std::to_string(height) + ".png");
    }

    void expectTheScreen(const TestSupport::Frame& frame)
    {
        const Rgb banner = frameColour(18);
        // The player list: rows 2 to 5 in the window, row 5 under the highlight at alpha 0.8.
        const int listX = px(L::kPlayersX), listY = py(L::kPlayersY);
        EXPECT_TRUE(pixelIs(frame, listX + 4, listY + 4, banner, 3)) << "row 2 at the top of the window";
        EXPECT_TRUE(pixelIs(frame, listX + 4, listY + 2 * 40 + 4, banner, 3));
        EXPECT_TRUE(pixelIs(frame, listX + 4, listY + 3 * 40 + 4, whiteOver(banner, 204), 3)) << "row 5";
        EXPECT_TRUE(pixelIs(frame, listX + 4, listY + 4 * 40 + 4, {0, 0, 0}, 3)) << "four rows only";
        // The bar beside it: the 16-pixel thumb two of four steps down its travel, from the top of
        // the 160-pixel track to the top of the down arrow, 10 design units above the track's foot.
        const int barX = int(std::lround(L::kPlayersX * LayersManager::kDesignScaleX + 200 + 32));
        const int thumbY = listY + int(std::lround((160.0 - 10.0 * LayersManager::kDesignScaleY - 16.0) * 2.0 / 4.0));
        EXPECT_TRUE(pixelIs(frame, barX, thumbY + 8, frameColour(43), 3)) << "the thumb";
        EXPECT_TRUE(pixelIs(frame, barX, thumbY - 4, frameColour(41), 3)) << "the track above it";
        EXPECT_TRUE(pixelIs(frame, barX, thumbY + 16 + 4, frameColour(41), 3)) << "and below it";

        // The unit grid: six pictures, each with its badge and men bar.
        for (int slot = 0; slot < 6; ++slot) {
            SCOPED_TRACE(slot);
            const int x = px(L::kUnitsX) + slot % 3 * 123, y = py(L::kUnitsY) + (slot >= 3 ? 138 : 0);
            const int pictureX = x + (128 - ToolkitData::kUnitWidth) / 2 - 10, pictureY = y + (112 - 60) / 2;
            EXPECT_TRUE(pixelIs(frame, pictureX + 6, pictureY + 6, rgb(ToolkitData::kArmyColour), 3));
            EXPECT_TRUE(pixelIs(frame, x + 32 + 38, y + 90 + 10, frameColour(4), 3)) << "the badge";
            EXPECT_TRUE(pixelIs(frame, x + 32 + 4, y + 90 + 4, {140, 23, 23}, 3)) << "the men bar on it";
        }

        // Texture buttons: "OK" centred on the face in the group; the layer's one highlighted at 0.5.
        const int faceX = px(L::kTexButtonX), groupY = py(L::kGroupButtonY), layerY = py(L::kLayerButtonY);
        EXPECT_TRUE(pixelIs(frame, faceX + 3, groupY + 3, frameColour(30), 3));
        EXPECT_TRUE(pixelIs(frame, faceX + 3, layerY + 3, whiteOver(frameColour(30), 127), 3));
        const auto caption = frame.boundingBox([](const Rgb& c) { return c.r > 235 && c.g > 235 && c.b > 235; },
                                               {faceX, groupY, faceX + 63, groupY + 39});
        ASSERT_TRUE(caption) << "no caption; frame: " << TestSupport::saveFailedFrame(frame);
        // Within the font's side bearings: the laid-out width counts the last glyph's advance.
        EXPECT_NEAR((caption->left + caption->right) / 2.0, faceX + 32, 2.5) << "centred across";
        EXPECT_NEAR((caption->top + caption->bottom) / 2.0, groupY + 20, 2.5) << "and down";

        // The menu: the first button marked green at alpha 51 (over its focus highlight, at rest,
        // while it has the focus), the check box ticked, the middle radio button dotted, the
        // slider's knob half way, the icon over its button's face.
        const int menuX = px(L::kMenuX);
        const Rgb face = game.screen.group()->focusedIndex() == 0 ? whiteOver(banner, 127) : banner;
        const Rgb marked = {face.r * 204 / 255, (face.g * 204 + 255 * 51) / 255, face.b * 204 / 255};
        EXPECT_TRUE(pixelIs(frame, menuX + 4, py(L::kButtonY[0]) + 4, marked, 3));
        EXPECT_TRUE(pixelIs(frame, menuX + 4, py(L::kButtonY[2]) + 4, banner, 3));
        EXPECT_TRUE(pixelIs(frame, menuX + 4, py(L::kCheckboxY) + 4, frameColour(8), 3));
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(pixelIs(frame, menuX + 4, py(L::kRadioY[i]) + 4, frameColour(i == 1 ? 36 : 35), 3)) << i;
        const double trackX = L::kMenuX * LayersManager::kDesignScaleX + L::kTrackInsetX;
        const double knobX = trackX + (L::kTrackWidth - 15 * LayersManager::kDesignScaleX) * 0.5;
        const double knobY = L::kSliderY * LayersManager::kDesignScaleY + L::kTrackInsetY - 7 * 1.875;
        const auto knob = frame.boundingBox([](const Rgb& c) { return c.r > 180 && c.r < 200 && c.g > 180; },
                                            {menuX, int(knobY) - 2, menuX + 240, int(knobY) + 26});
        ASSERT_TRUE(knob) << "no knob; frame: " << TestSupport::saveFailedFrame(frame);
        EXPECT_NEAR(knob->left, knobX, 1.0) << "at the middle of its travel";
        EXPECT_EQ(knob->right - knob->left, 15);
        EXPECT_TRUE(pixelIs(frame, menuX + 4, int(knobY) + 4, {0, 0, 0}, 3)) << "its frame only while focused";
        EXPECT_TRUE(pixelIs(frame, px(L::kIconX) + 4, py(L::kIconY) + 4, frameColour(12), 3));
        EXPECT_TRUE(pixelIs(frame, px(L::kIconX) + 50, py(L::kIconY) + 30, frameColour(30), 3));
        // The campaign list: three rows, no highlight while it has no focus.
        for (int row = 0; row < 3; ++row)
            EXPECT_TRUE(pixelIs(frame, menuX + 4, py(L::kCampaignsY) + row * 40 + 4, banner, 3)) << row;
    }

    TestSupport::LogCapture log;
    ToolkitGame game;
    bool started = false;
    int height = 768;
};

TEST_F(ToolkitShots, At1024x768TheSecondButtonUnderThePointerIsTheOnlyOneHighlightedAndKeepsItsMark)
{
    start(768);
    const int menuX = px(L::kMenuX);
    // On the second button's right end, away from its caption and clear of the first and third.
    const TestSupport::Frame over = pointTo(menuX + 190, py(L::kButtonY[1]) + 30);
    save(over, "pointer-on-button");
    expectTheScreen(over);
    EXPECT_EQ(game.screen.group()->focusedIndex(), 1);
    // The pulse at its start: white at 0.1 over the face.
    EXPECT_TRUE(pixelIs(over, menuX + 4, py(L::kButtonY[1]) + 4, whiteOver(frameColour(18), 25), 3));

    const TestSupport::Frame away = pointTo(px(200), py(300));
    save(away, "pointer-away");
    expectTheScreen(away);
    EXPECT_TRUE(pixelIs(away, menuX + 4, py(L::kButtonY[1]) + 4, whiteOver(frameColour(18), 127), 3))
        << "the focus keeps its mark, at rest";
}

TEST_F(ToolkitShots, At1024x600EverythingKeepsItsPlace)
{
    start(600);
    const TestSupport::Frame frame = pointTo(px(200), py(300));
    save(frame, "pointer-away");
    expectTheScreen(frame);
}

TEST_F(ToolkitShots, ClicksShorterThanAFrameReachTheWidgetsThroughTheEnginesInput)
{
    start(768);
    ToolkitScreen& s = game.screen;
    click(px(L::kMenuX) + 100, py(L::kButtonY[2]) + 10);
    EXPECT_EQ(s.buttonCalls[2], 1) << "a tap on the third button";
    click(px(L::kMenuX) + 10, py(L::kCheckboxY) + 10);
    EXPECT_FALSE(s.checkbox()->isChecked());
    EXPECT_EQ(s.checkboxCalls, 1);
    click(px(L::kMenuX) + 10, py(L::kRadioY[2]) + 10);
    EXPECT_TRUE(s.radio(2)->isChecked());
    EXPECT_FALSE(s.radio(1)->isChecked());
    const TestSupport::Frame frame = pointTo(px(200), py(300));
    EXPECT_TRUE(pixelIs(frame, px(L::kMenuX) + 4, py(L::kCheckboxY) + 4, frameColour(7), 3)) << "the tick is gone";
    EXPECT_TRUE(pixelIs(frame, px(L::kMenuX) + 4, py(L::kRadioY[2]) + 4, frameColour(36), 3));

    // A row of the player list chosen by a click; a unit by a press.
    click(px(L::kPlayersX) + 50, py(L::kPlayersY) + 10);
    EXPECT_EQ(s.players()->selectedIndex(), 2);
    click(px(L::kUnitsX) + 60, py(L::kUnitsY) + 138 + 40);
    EXPECT_EQ(s.units()->selectedIndex(), 3);

    SdlEvents::push(SdlEvents::key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
    SdlEvents::push(SdlEvents::key(SDL_KEYUP, SDL_SCANCODE_ESCAPE));
    screen_->run(game, 2);
    EXPECT_EQ(s.backCalls, 1);
    EXPECT_EQ(s.buttonCalls[0] + s.buttonCalls[1], 0);
}

TEST_F(ToolkitShots, KeysOpenTheCardsTheMenuTheBarAndTheBanner)
{
    start(768);
    ToolkitScreen& s = game.screen;
    auto tap = [&](SDL_Scancode key) {
        SdlEvents::push(SdlEvents::key(SDL_KEYDOWN, key));
        SdlEvents::push(SdlEvents::key(SDL_KEYUP, key));
        screen_->run(game, 2);
    };
    RUSureDialog* dialog = RUSureDialog::instance();
    tap(SDL_SCANCODE_1);
    EXPECT_TRUE(dialog->shown) << "End Turn?";
    tap(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(dialog->shown);
    EXPECT_EQ(s.cardAnswers, 1);

    tap(SDL_SCANCODE_5);
    ASSERT_TRUE(dialog->shown) << "the hot-seat card";
    EXPECT_NE(s.chosen[0], s.chosen[1]);
    save(pointTo(px(200), py(300)), "hot-seat-card");
    tap(SDL_SCANCODE_RETURN);
    EXPECT_EQ(s.cardAnswers, 2);

    tap(SDL_SCANCODE_3);
    ASSERT_TRUE(dialog->shown) << "the spy card";
    EXPECT_NE(s.spiedCity, nullptr);
    tap(SDL_SCANCODE_RETURN);
    EXPECT_EQ(s.cardAnswers, 3);

    pointTo(px(200), py(300));
    tap(SDL_SCANCODE_6);
    EXPECT_TRUE(ContextMenuManager::instance()->isOpen());
    save(screen_->run(game, 1), "context-menu");
    tap(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(ContextMenuManager::instance()->isOpen());
    EXPECT_EQ(s.backCalls, 0) << "the menu took the Escape";

    tap(SDL_SCANCODE_7);
    EXPECT_TRUE(BottomMenu::instance()->shown);
    const TexButton& end = *BottomMenu::instance()->button(2);
    const LayersManager* layers = LayersManager::instance();
    click(layers->toPixelsX(end.x() + end.width() / 2 - layers->leftEdge()),
          layers->toPixelsY(end.y() + end.height() / 2 - layers->topEdge()));
    EXPECT_EQ(s.barCalls[2], 1);

    tap(SDL_SCANCODE_8);
    EXPECT_TRUE(BusyStateNotifier::instance()->blocksInput());
    tap(SDL_SCANCODE_1);
    EXPECT_FALSE(dialog->shown) << "the banner holds the screen's input";
    tap(SDL_SCANCODE_8);
    EXPECT_FALSE(BusyStateNotifier::instance()->blocksInput());
}

// A card waits to be read, its buttons grey; the player moves the pointer onto OK meanwhile. When
// the card takes input OK lights under the pointer, which need not move again. The pointer comes
// from the X server; the card's wait is timed by a clock that moves only when the test says, so
// the pointer is on OK before the wait can end, however slow the machine.
TEST_F(ToolkitShots, APointerMovedOntoOkWhileTheCardWaitsLightsItWhenTheCardTakesInput)
{
    ReadingClock::StillReadingClock clock(500);
    start(768);
    const PlayerPointer::Pointer pointer([&] { screen_->run(game, 1); });
    ASSERT_TRUE(pointer.ok()) << "no X window under the engine's";
    ASSERT_TRUE(pointer.moveTo(20, 20)) << "the game never had the pointer at the window's corner";
    GInputManager* input = GInputManager::instance();
    RUSureDialog* dialog = RUSureDialog::instance();
    int answers = 0;
    dialog->showCard({.card = std::make_unique<BasicTextCard>(GameServices::fromSingletons(), L"End Turn?"),
                      .buttons = RUSureDialogRequest::OkAndCancel,
                      .onOk = [&] { ++answers; },
                      .owner = &answers});
    screen_->run(game, 2);
    ASSERT_FALSE(input->takingInput()) << "the card took input before its wait";

    const TexButton& ok = *dialog->okButton();
    const LayersManager* layers = LayersManager::instance();
    const int okX = layers->toPixelsX(ok.x() + ok.width() / 2 - layers->leftEdge());
    const int okY = layers->toPixelsY(ok.y() + ok.height() / 2 - layers->topEdge());
    ASSERT_TRUE(pointer.moveTo(okX, okY)) << "the game never had the pointer on OK";
    ASSERT_FALSE(input->takingInput()) << "the card's wait ended with its clock standing still";
    EXPECT_TRUE(ok.isGreyed()) << "OK is not grey while the card waits";

    clock.pass(600);
    ASSERT_TRUE(pointer.until([&] { return input->takingInput(); })) << "the card never took input";
    const TestSupport::Frame lit = screen_->run(game, 2);
    save(lit, "card-lit-under-a-pointer-moved-while-it-waited");
    EXPECT_FALSE(ok.isGreyed());
    EXPECT_TRUE(ok.isHighlighted()) << "OK, under the pointer moved onto it while the card waited, is not lit";

    // The light over OK's face: its top-left corner (clear of the caption and of the cursor, which
    // hangs right of and below the pointer) brighter than the same corner of Cancel's.
    const auto corner = [&](const TexButton& button) {
        const int left = layers->toPixelsX(button.x() - layers->leftEdge());
        const int top = layers->toPixelsY(button.y() - layers->topEdge());
        long sum = 0;
        for (int y = top + 3; y < top + 9; ++y)
            for (int x = left + 3; x < left + 13; ++x) {
                const TestSupport::Rgb c = lit.at(x, y);
                sum += c.r + c.g + c.b;
            }
        return sum / 60;
    };
    EXPECT_GT(corner(ok), corner(*dialog->cancelButton()) + 20)
        << "no light drawn over OK under the pointer; frame: " << TestSupport::saveFailedFrame(lit);
    EXPECT_EQ(answers, 0);
}

}  // namespace
