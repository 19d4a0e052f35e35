// The engine message box in a real window: what a player sees when it is shown, the keyboard
// moving the focus between its buttons, and a press closing it.
#include "engine/core/CameraOrtho.h"
#include "engine/base/Base.h"
#include "engine/gui/GUIMessageBox.h"
#include "engine/platform/WindowShell.h"
#include "engine/render/RendererWin.h"
#include "tests/engine/graphics2d/Drawing.h"
#include "tests/engine/graphics2d/MemoryAssets.h"
#include "tests/support/SdlEvents.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Kestra;
using namespace Drawing;
using TestSupport::Box;
using TestSupport::Frame;
using TestSupport::Rgb;

namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWindow{100, 100, 200};
constexpr Rgb kButton{200, 200, 200};
constexpr Rgb kButtonFocused{250, 250, 200};

// Pixel edges of the box's parts at 1024 x 768, from the window's placement: the window spans
// 0.9 x 0.5 units from (-0.45, -0.25), the buttons 0.2 x 0.1 of it.
constexpr Box kWindowBox{166, 192, 857, 576};
constexpr Box kOkBox{339, 518, 477, 556};
constexpr Box kCancelBox{616, 518, 753, 556};

bool isWhite(const Rgb& c)
{
    return c.r > 200 && c.g > 200 && c.b > 200;
}

bool isRed(const Rgb& c)
{
    return c.r > 200 && c.g < 60 && c.b < 60;
}

Box centreOf(Box b, int margin)
{
    return {b.left + margin, b.top + margin, b.right - margin, b.bottom - margin};
}

class MessageBoxScreen : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        font = assets.mainFont(MERIDAN_DATA_DIR);
        ASSERT_TRUE(font);
        camera = new CameraOrtho("ortho");
        screen->renderer().fitCamera(*camera);
        screen->renderer().camera2D = camera.get();
        input()->keyMap = &gameKeys;
        box = GUIMessageBoxSingleton::instance();
        box->setFont(font.get());
    }
    void TearDown() override
    {
        // A fresh box for the next test, with nothing of this one's state.
        GUIMessageBoxSingleton::destroy();
        input()->keyMap = nullptr;
        screen->renderer().camera2D = nullptr;
        font = nullptr;
    }

    static InputManagerWin* input() { return static_cast<InputManagerWin*>(getBase()->input); }

    // Frames over a black picture, the box drawn by the renderer's end of frame.
    Frame frames(int count = 1)
    {
        return screen->run([] { beginFrame(kBlack); }, count);
    }

    // A key pressed and released before one frame; two frames let both reach the input manager.
    Frame type(SDL_Scancode key)
    {
        SdlEvents::push(SdlEvents::key(SDL_KEYDOWN, key));
        SdlEvents::push(SdlEvents::key(SDL_KEYUP, key));
        return frames(2);
    }

    TestSupport::MemoryAssets assets;
    CountedRef<Font> font;
    CountedRef<CameraOrtho> camera;
    KeyMap gameKeys;
    GUIMessageBox* box = nullptr;
};

TEST_F(MessageBoxScreen, ShownBoxDrawsItsWindowCaptionTextAndTwoButtons)
{
    const char* caption = "Supply lines cut";
    ASSERT_EQ(box->show(caption, "The garrison of Halvard has food for three more turns. The enemy holds the ford at Orven "
                                "and the bridge at Tessa. March to its relief?", 0, 2), 0);
    const Frame frame = frames();

    EXPECT_TRUE(boxIs(frame, kWindow, kWindowBox, 1)) << saveFailedFrame(frame);
    EXPECT_TRUE(pixelIs(frame, kWindowBox.left - 2, 300, kBlack));
    EXPECT_TRUE(pixelIs(frame, 500, kWindowBox.bottom + 2, kBlack));
    // Each button's grey, looked for a little beyond its edges.
    const auto grey = [](const Rgb& c) { return std::abs(c.r - 200) + std::abs(c.g - 200) + std::abs(c.b - 200) <= 3; };
    for (Box button : {kOkBox, kCancelBox}) {
        const std::optional<Box> found =
            frame.boundingBox(grey, {button.left - 10, button.top - 10, button.right + 10, button.bottom + 10});
        ASSERT_TRUE(found) << button;
        EXPECT_NEAR(found->left, button.left, 1);
        EXPECT_NEAR(found->top, button.top, 1);
        EXPECT_NEAR(found->right, button.right, 1);
        EXPECT_NEAR(found->bottom, button.bottom, 1);
    }

    // The caption in white at the title's place, as wide as the font lays it out.
    const std::optional<Box> title = frame.boundingBox(isWhite, {kWindowBox.left, kWindowBox.top, kWindowBox.right, 265});
    ASSERT_TRUE(title) << saveFailedFrame(frame);
    Graphics2D::String2D reference;
    reference.setFont(font.get());
    reference.setText(L"Supply lines cut");
    ASSERT_TRUE(reference.layout());
    const int captionWidth = int(reference.width() * kHeight);
    EXPECT_NEAR(title->left, 201, 3);
    EXPECT_NEAR(title->right - title->left + 1, captionWidth, 4);

    // The body wraps inside the window over more than one line, clear of the buttons.
    const std::optional<Box> body = frame.boundingBox(isWhite, {kWindowBox.left, 268, kWindowBox.right, kOkBox.top - 1});
    ASSERT_TRUE(body) << saveFailedFrame(frame);
    EXPECT_GE(body->bottom - body->top, 2 * font->lineHeight - 10);
    EXPECT_LE(body->right, 892);

    // Button labels in black inside their buttons.
    const auto dark = [](const Rgb& c) { return c.r < 80 && c.g < 80 && c.b < 80; };
    for (Box button : {kOkBox, kCancelBox})
        EXPECT_TRUE(frame.boundingBox(dark, centreOf(button, 2))) << button;
}

TEST_F(MessageBoxScreen, ArrowKeysMoveTheFocusAndSpacePressesTheFocusedButton)
{
    ASSERT_EQ(box->show("Treaty", "Accept the peace?", 0, 2), 0);
    frames();
    EXPECT_EQ(input()->keyMap, &box->keyMap);

    Frame frame = type(SDL_SCANCODE_RIGHT);
    EXPECT_TRUE(pixelIs(frame, kOkBox.left + 3, kOkBox.top + 3, kButtonFocused)) << saveFailedFrame(frame);
    EXPECT_TRUE(pixelIs(frame, kCancelBox.left + 3, kCancelBox.top + 3, kButton));
    EXPECT_TRUE(frame.boundingBox(isRed, centreOf(kOkBox, 2)));
    EXPECT_FALSE(frame.boundingBox(isRed, centreOf(kCancelBox, 2)));

    frame = type(SDL_SCANCODE_RIGHT);
    EXPECT_TRUE(pixelIs(frame, kOkBox.left + 3, kOkBox.top + 3, kButton)) << saveFailedFrame(frame);
    EXPECT_TRUE(pixelIs(frame, kCancelBox.left + 3, kCancelBox.top + 3, kButtonFocused));

    // Past the last button the focus comes round to the first; Left goes back.
    frame = type(SDL_SCANCODE_RIGHT);
    EXPECT_TRUE(pixelIs(frame, kOkBox.left + 3, kOkBox.top + 3, kButtonFocused)) << saveFailedFrame(frame);
    frame = type(SDL_SCANCODE_LEFT);
    EXPECT_TRUE(pixelIs(frame, kCancelBox.left + 3, kCancelBox.top + 3, kButtonFocused)) << saveFailedFrame(frame);

    // Space presses CANCEL: the box closes, gives the game its keys back and is gone next frame.
    type(SDL_SCANCODE_SPACE);
    EXPECT_FALSE(box->shown);
    EXPECT_EQ(box->result, GUIMessageBox::ResultCancel);
    EXPECT_EQ(input()->keyMap, &gameKeys);
    frame = frames();
    EXPECT_FALSE(frame.boundingBox([](const Rgb& c) { return c.r + c.g + c.b > 30; })) << saveFailedFrame(frame);
}

}  // namespace
