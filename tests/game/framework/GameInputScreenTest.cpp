// The game's input in the engine's real window: a click and a key queued between two frames reach
// the game as a press one frame and a release the next, and the tooltip in the second font, light
// on its dark backdrop, stays inside the view and beside the figure it explains.
#include "engine/base/Base.h"
#include "engine/base/IGame.h"
#include "engine/platform/Display.h"
#include "engine/platform/WindowShell.h"
#include "engine/render/Renderer.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/TooltipRegistry.h"
#include "tests/game/framework/PresentationScreen.h"
#include "tests/support/Screen.h"
#include "tests/support/SdlEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

class GameInputOnScreen : public Presentation::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        AtlasesManager::instance()->reset();
        GInputManager::instance()->bindKeys();
    }
    static GInputManager& input() { return *GInputManager::instance(); }
};

// Notes what the game saw in each frame's update, then clears the frame's input as Game does.
class Recorder : public Kestra::IGame {
public:
    void update() override
    {
        flags.push_back(GInputManager::instance()->pointerFlagSet());
        pressed.push_back(GInputManager::instance()->pressedSet());
        GInputManager::instance()->clearFrameState();
    }
    std::vector<int> flags;
    std::vector<int> pressed;
};

TEST_F(GameInputOnScreen, APressAndAReleaseBetweenTwoFramesReachTheGameInTwoFrames)
{
    Recorder game;
    SdlEvents::push(SdlEvents::button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    SdlEvents::push(SdlEvents::button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
    screen().run(game, 2);
    SdlEvents::push(SdlEvents::key(SDL_KEYDOWN, SDL_SCANCODE_RETURN));
    SdlEvents::push(SdlEvents::key(SDL_KEYUP, SDL_SCANCODE_RETURN));
    screen().run(game, 2);
    EXPECT_EQ(game.flags, (std::vector<int>{0x01, 0x04, 0x00, 0x00})) << "armed on the press, fired on the release";
    EXPECT_EQ(game.pressed, (std::vector<int>{0, 0, 1 << 11, 0}));

    SdlEvents::push(SdlEvents::button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT));
    SdlEvents::push(SdlEvents::key(SDL_KEYDOWN, SDL_SCANCODE_W));
    SdlEvents::push(SdlEvents::key(SDL_KEYDOWN, SDL_SCANCODE_UP));
    screen().run(game, 2);
    SdlEvents::push(SdlEvents::button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT));
    SdlEvents::push(SdlEvents::key(SDL_KEYUP, SDL_SCANCODE_W));
    SdlEvents::push(SdlEvents::key(SDL_KEYUP, SDL_SCANCODE_UP));
    screen().run(game, 1);
    EXPECT_EQ(std::vector<int>(game.flags.begin() + 4, game.flags.end()), (std::vector<int>{0x08, 0x10, 0x20}));
    EXPECT_EQ(std::vector<int>(game.pressed.begin() + 4, game.pressed.end()), (std::vector<int>{1 << 1, 0, 0}))
        << "W and Up are one action";
}

// One frame of a row of the rule below: whether it first shows something new (a card, a screen),
// and when so, whether only at the frame's end (a screen pushed from a card's answer); the events
// the window system makes while it is drawn (before its swap) and after it is on the screen; and
// what the frame's update sees: the pressed and held keys, the button flags, and the pressed keys
// the new thing sees when it reads the frame's input once shown (a card opened as another closes).
struct RuleFrame {
    enum Shows { Nothing, NewThing, NewThingAtEnd };
    Shows shows = Nothing;
    std::vector<SDL_Event> whileDrawn{};
    std::vector<SDL_Event> afterSwap{};
    int pressed = 0, held = 0, flags = 0, pressedOnceShown = 0;
};

struct RuleRow {
    const char* name;
    std::vector<RuleFrame> frames;
};

// Plays a row: each frame's update notes what the game sees, shows the new thing, then the window
// system makes the events "while drawn" (queued before the frame's swap).
class RuleRecorder : public Kestra::IGame {
public:
    void update() override
    {
        GInputManager& input = *GInputManager::instance();
        seen.push_back({.pressed = input.pressedSet(), .held = input.heldSet(), .flags = input.pointerFlagSet()});
        if (frame->shows == RuleFrame::NewThing) {
            input.showingSomethingNew();
            seen.back().pressedOnceShown = input.pressedSet();
        }
        if (frame->shows == RuleFrame::NewThingAtEnd)
            input.showingSomethingNew();
        for (const SDL_Event& e : frame->whileDrawn)
            SdlEvents::push(e);
        input.clearFrameState();
    }
    const RuleFrame* frame = nullptr;
    std::vector<RuleFrame> seen;
};

// The rule every card, screen and menu reads its input by: a key, click or wheel step made before
// the frame that first shows something new was presented does not act on it, and one made after
// does, whatever the order of the events around it.
TEST_F(GameInputOnScreen, InputMadeBeforeANewThingsFrameWasPresentedDoesNotActOnIt)
{
    using namespace SdlEvents;
    const auto kd = [](SDL_Scancode code) { return key(SDL_KEYDOWN, code); };
    const auto ku = [](SDL_Scancode code) { return key(SDL_KEYUP, code); };
    const SDL_Event bd = button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), bu = button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    const SDL_Event expose = windowEvent(SDL_WINDOWEVENT_EXPOSED);
    // SDL drops a queued Expose when a newer one comes; the test drops it as SDL does.
    const SDL_Event dropExposes = windowEvent(SDL_WINDOWEVENT_NONE);
    constexpr int kEnter = 1 << 11, kUp = 1 << 1;
    constexpr int kLeftPress = 0x01, kLeftRelease = 0x04;
    const std::vector<RuleRow> rows = {
        {"a press and its release in one frame",
         {{.shows = RuleFrame::NewThing, .whileDrawn = {bd, bu}},
          {},
          {.afterSwap = {bd, bu}},
          {.flags = kLeftPress},
          {.flags = kLeftRelease}}},
        {"the pointer moving between a press and its release",
         {{.shows = RuleFrame::NewThing, .whileDrawn = {bd}, .afterSwap = {motion(10, 10), bu}},
          {},
          {.afterSwap = {bd, motion(20, 20), bu}},
          {.flags = kLeftPress},
          {.flags = kLeftRelease}}},
        {"focus lost while a key typed ahead is held, the key pressed again once back",
         {{.shows = RuleFrame::NewThing, .whileDrawn = {kd(SDL_SCANCODE_RETURN)}},
          {},
          {.afterSwap = {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), ku(SDL_SCANCODE_RETURN),
                         windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), kd(SDL_SCANCODE_RETURN)}},
          {},
          {.pressed = kEnter}}},
        {"a key typed ahead repeating once the new thing is on the screen",
         {{.shows = RuleFrame::NewThing, .whileDrawn = {kd(SDL_SCANCODE_RETURN)}},
          {.afterSwap = {key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, 0, 1)}},
          {},
          {}}},
        {"W held from before, Up pressed after: two keys of one action",
         {{.shows = RuleFrame::NewThing, .whileDrawn = {kd(SDL_SCANCODE_W)}},
          {.afterSwap = {kd(SDL_SCANCODE_UP)}},
          {.pressed = kUp}}},
        {"Up held from before, W pressed after: two keys of one action",
         {{.shows = RuleFrame::NewThing, .whileDrawn = {kd(SDL_SCANCODE_UP)}},
          {.afterSwap = {kd(SDL_SCANCODE_W)}},
          {.pressed = kUp}}},
        {"a window event queued before the swap dropped after it",
         {{.shows = RuleFrame::NewThing, .whileDrawn = {expose}, .afterSwap = {dropExposes, kd(SDL_SCANCODE_RETURN)}},
          {.pressed = kEnter}}},
        {"a card answered and another shown in one frame",
         {{.shows = RuleFrame::NewThing, .afterSwap = {kd(SDL_SCANCODE_RETURN)}},
          {.shows = RuleFrame::NewThing, .whileDrawn = {ku(SDL_SCANCODE_RETURN), kd(SDL_SCANCODE_SPACE)}, .pressed = kEnter},
          {.afterSwap = {ku(SDL_SCANCODE_SPACE), kd(SDL_SCANCODE_RETURN)}},
          {.pressed = kEnter}}},
        {"a screen pushed from a card's answer",
         {{.shows = RuleFrame::NewThing, .afterSwap = {kd(SDL_SCANCODE_RETURN)}},
          {.shows = RuleFrame::NewThingAtEnd, .pressed = kEnter, .pressedOnceShown = kEnter},
          {},
          {.afterSwap = {ku(SDL_SCANCODE_RETURN), kd(SDL_SCANCODE_RETURN)}},
          {},
          {.pressed = kEnter}}},
    };
    for (const RuleRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Nothing left of the last row: nothing queued, every key and button up.
        screen().run([] {}, 3);
        ASSERT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
        Kestra::RawInput& raw = *Kestra::BaseImplSingleton::instance()->inputWin;
        std::fill(std::begin(raw.keys), std::end(raw.keys), Kestra::RawUp);
        std::fill(std::begin(raw.buttons), std::end(raw.buttons), Kestra::RawUp);
        input().clearFrameState();
        RuleRecorder game;
        for (const RuleFrame& frame : row.frames) {
            game.frame = &frame;
            screen().run(game, 1);
            for (const SDL_Event& e : frame.afterSwap) {
                if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_NONE)
                    SDL_FilterEvents(
                        [](void*, SDL_Event* queued) {
                            return int(queued->type != SDL_WINDOWEVENT || queued->window.event != SDL_WINDOWEVENT_EXPOSED);
                        },
                        nullptr);
                else
                    SdlEvents::push(e);
            }
        }
        ASSERT_EQ(game.seen.size(), row.frames.size());
        for (size_t i = 0; i < row.frames.size(); ++i) {
            const RuleFrame& want = row.frames[i];
            const RuleFrame& seen = game.seen[i];
            EXPECT_EQ(seen.pressed, want.pressed) << "pressed keys in frame " << i + 1;
            EXPECT_EQ(seen.held, want.held) << "held keys in frame " << i + 1;
            EXPECT_EQ(seen.flags, want.flags) << "button flags in frame " << i + 1;
            if (want.shows == RuleFrame::NewThing)
                EXPECT_EQ(seen.pressedOnceShown, 0) << "what frame " << i + 1 << " first shows sees no key of the frame";
        }
    }
}

TEST_F(GameInputOnScreen, TheTooltipAndItsBackdropStayInsideTheView)
{
    for (const int height : {768, 600}) {
        SCOPED_TRACE(height);
        setDisplay(1024, height);
        Kestra::Graphics2D::String2D& tooltip = *input().tooltip();
        const SpriteHandle& backdrop = *input().tooltipBackdrop();
        EXPECT_EQ(tooltip.font(), layers().secondFont().get());
        EXPECT_FLOAT_EQ(tooltip.scale().x, 0.75f);
        input().setTooltip(L" ");
        EXPECT_FALSE(backdrop.isVisible()) << "a blank caption has no backdrop";
        input().setTooltip(L"Velmo Dunmarrow, capital");
        EXPECT_TRUE(backdrop.isVisible());
        const float mx = layers().toCameraX(GInputManager::kTooltipMargin);
        const float my = layers().toCameraY(GInputManager::kTooltipMargin);

        Kestra::PointerState middle{true, -100.0f, 50.0f};
        input().onPointerMove(middle);
        EXPECT_FLOAT_EQ(tooltip.position().x, layers().toCameraX(-100) + layers().toCameraX(10));
        EXPECT_FLOAT_EQ(tooltip.position().y, layers().toCameraY(50) + layers().toCameraY(-15));
        const float width = 0.75f * tooltip.width(), textHeight = 0.75f * tooltip.height();
        ASSERT_GT(width, layers().toCameraX(100)) << "laid out in the second font";
        // The backdrop lies the margin beyond the text on every side.
        EXPECT_FLOAT_EQ(backdrop.x(), tooltip.position().x - mx);
        EXPECT_FLOAT_EQ(backdrop.y(), tooltip.position().y - my);
        EXPECT_FLOAT_EQ(backdrop.width(), width + 2 * mx);
        EXPECT_FLOAT_EQ(backdrop.height(), textHeight + 2 * my);
        // Drawn: light letters on the dark backdrop, in a frame cleared first as every screen's is
        // (the window's depth buffer holds nothing defined after a resize).
        const TestSupport::Frame frame = screen().run([&] {
            Kestra::getBase()->renderer->clear();
            input().submitCursorLayer();
        });
        const TestSupport::Box drawn{layers().toPixelsX(backdrop.x() - layers().leftEdge()),
            layers().toPixelsY(backdrop.y() - layers().topEdge()),
            layers().toPixelsX(backdrop.x() + backdrop.width() - layers().leftEdge()) - 1,
            layers().toPixelsY(backdrop.y() + backdrop.height() - layers().topEdge()) - 1};
        const TestSupport::Rgb corner = frame.at(drawn.left + 1, drawn.top + 1);
        EXPECT_LT(std::abs(corner.r - 34) + std::abs(corner.g - 28) + std::abs(corner.b - 22), 40)
            << corner << " " << TestSupport::saveFailedFrame(frame);
        EXPECT_TRUE(frame.boundingBox([](const TestSupport::Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 180; },
            drawn))
            << "no light letters " << TestSupport::saveFailedFrame(frame);

        Kestra::PointerState right{true, 500.0f, 0.0f};
        input().onPointerMove(right);
        EXPECT_FLOAT_EQ(backdrop.x() + backdrop.width(), layers().rightEdge()) << "its right end on the edge";
        EXPECT_FLOAT_EQ(tooltip.position().y, layers().toCameraY(-15));

        Kestra::PointerState top{true, -400.0f, -float(height) / 2 + 3};
        input().onPointerMove(top);
        EXPECT_FLOAT_EQ(backdrop.y(), layers().topEdge()) << "its top on the edge";
        EXPECT_FLOAT_EQ(tooltip.position().x, layers().toCameraX(-400) + layers().toCameraX(10));

        // Near the bottom and left edges it stays inside as well.
        Kestra::PointerState bottomLeft{true, -512.0f, float(height) / 2 - 1};
        input().onPointerMove(bottomLeft);
        EXPECT_FLOAT_EQ(backdrop.y() + backdrop.height(), layers().bottomEdge()) << "its bottom on the edge";
        EXPECT_GE(backdrop.x(), layers().leftEdge());

        // A longer text at the corner is laid out before it is kept inside.
        input().onPointerMove(right);
        input().setTooltip(L"Velmo Dunmarrow, capital of the western river lands");
        EXPECT_FLOAT_EQ(tooltip.position().x + 0.75f * tooltip.width() + mx, layers().rightEdge());
        EXPECT_GT(tooltip.width() * 0.75f, width);
        input().setTooltip(L" ");
    }
}

TEST_F(GameInputOnScreen, AnAreasTooltipStandsBesideTheFigureItExplainsInsideTheView)
{
    // A figure in the middle, at the foot and at the right edge of the view, each under an area of
    // its own; the pointer rests on each figure in turn.
    const struct {
        const char* where;
        int x, y;  // the figure's top left, in pixels of the view
    } cases[] = {{"middle", 480, 300}, {"foot", 480, 740}, {"right edge", 990, 300}, {"top right", 990, 4}};
    for (const int height : {768, 600}) {
        setDisplay(1024, height);
        layers().createLayers(1);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.where) + " " + std::to_string(height));
            const int y = std::min(c.y, height - 28);
            const float left = layers().leftEdge() + layers().toCameraX(c.x);
            const float top = layers().topEdge() + layers().toCameraY(y);
            Kestra::CountedRef<Kestra::Graphics2D::String2D> figure = new Kestra::Graphics2D::String2D();
            figure->setFont(layers().mainFont().get());
            figure->setColour(255, 255, 255, 255);
            figure->setText(L"17");
            figure->setPosition(left, top);
            layers().addShape(0, figure.get());
            TooltipRegistry tooltips(true);
            tooltips.add(std::make_unique<TooltipArea>(0.0f, 0.0f, layers().toCameraX(30), layers().toCameraY(24),
                                                       L"Attack on horses and chariots"),
                         nullptr, left, top);
            // The pointer comes to rest on the figure; its owner hands the registry the pointer.
            SDL_WarpMouseInWindow(Kestra::Platform::display().window(), c.x + 12, y + 12);
            SdlEvents::push(SdlEvents::motion(c.x + 12, y + 12));
            const Kestra::Vec2 wanted{layers().toCameraX(c.x + 12 - 512), layers().toCameraY(y + 12 - height / 2)};
            for (int pass = 0; pass < 200 && !(input().pointerPosition == wanted); ++pass) {
                SDL_Delay(10);
                screen().run([] {});
            }
            ASSERT_TRUE(input().pointerPosition == wanted) << "the pointer did not come";
            const auto draw = [&](bool withTooltip) {
                return screen().run([&] {
                    tooltips.updatePointer(input().pointerPosition.x, input().pointerPosition.y);
                    layers().submitLayers();
                    if (withTooltip)
                        input().submitCursorLayer();
                });
            };
            const TestSupport::Frame bare = draw(false);
            ASSERT_EQ(input().tooltip()->text(), L"Attack on horses and chariots");
            const TestSupport::Frame shown = draw(true);
            const TestSupport::Box figureBox{c.x, y, c.x + 29, y + 23};
            const auto letters = [](const TestSupport::Rgb& p) { return p.r > 200 && p.g > 200 && p.b > 200; };
            ASSERT_TRUE(bare.boundingBox(letters, figureBox).has_value()) << "the figure is drawn";
            int covered = 0;
            for (int py = figureBox.top; py <= figureBox.bottom; ++py)
                for (int px = figureBox.left; px <= std::min(figureBox.right, 1023); ++px)
                {
                    const TestSupport::Rgb a = bare.at(px, py), b = shown.at(px, py);
                    covered += a.r != b.r || a.g != b.g || a.b != b.b;
                }
            // The cursor's arrow covers a few pixels of the figure; the tooltip none.
            const SpriteHandle& backdrop = *input().tooltipBackdrop();
            const float bx = backdrop.x() - layers().leftEdge(), by = backdrop.y() - layers().topEdge();
            const TestSupport::Box tip{layers().toPixelsX(bx), layers().toPixelsY(by),
                                       layers().toPixelsX(bx + backdrop.width()) - 1,
                                       layers().toPixelsY(by + backdrop.height()) - 1};
            EXPECT_TRUE(tip.bottom < figureBox.top || tip.top > figureBox.bottom)
                << "the tooltip " << tip << " lies over the figure " << figureBox << ", " << covered
                << " of its pixels changed " << TestSupport::saveFailedFrame(shown);
            EXPECT_GE(tip.left, 0);
            EXPECT_GE(tip.top, 0);
            EXPECT_LE(tip.right, 1023) << TestSupport::saveFailedFrame(shown);
            EXPECT_LE(tip.bottom, height - 1) << TestSupport::saveFailedFrame(shown);
            layers().removeShape(0, figure.get());
        }
        layers().clearLayers();
    }
}

}  // namespace
