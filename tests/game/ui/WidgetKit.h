// Menu widgets for the tests, each made with its shapes on layer 0 at a design position and its
// callback counted, and frames of input handed to a group as a screen's input step does.
#pragma once
#include "game/ui/MenuButton.h"
#include "game/ui/MenuCheckbox.h"
#include "game/ui/MenuList.h"
#include "game/ui/MenuRadioButton.h"
#include "game/ui/MenuSoundSlider.h"
#include "game/ui/MenuTexButton.h"
#include "game/ui/MenuWidgetGroup.h"
#include "tests/game/ui/RecordingRows.h"
#include "tests/game/ui/ToolkitFixture.h"

#include <functional>
#include <memory>
#include <string>

namespace ToolkitTest {

// A callback's calls, and the row a list passed last.
struct Counter {
    int calls = 0;
    ListItem* row = nullptr;
    // Run after counting, when set (a callback that pops the screen, say).
    std::function<void()> then;

    static void count(void* counter)
    {
        auto* c = static_cast<Counter*>(counter);
        ++c->calls;
        if (c->then)
            c->then();
    }
    static void countRow(void* counter, ListItem* row)
    {
        static_cast<Counter*>(counter)->row = row;
        count(counter);
    }
};

// A made widget, a point on it, and its counter.
struct Made {
    std::unique_ptr<IMenuWidget> widget;
    Kestra::Vec2 at;
    std::unique_ptr<Counter> counter = std::make_unique<Counter>();
    // The rows of a list.
    std::unique_ptr<Rows> rows;
};

class WidgetFixture : public Fixture {
protected:
    enum class Button { None, Press, Hold, Release };

    static Kestra::Vec2 centreOf(const SpriteHandle& sprite)
    {
        return {sprite.x() + sprite.width() / 2, sprite.y() + sprite.height() / 2};
    }
    // Nothing is made there.
    static Kestra::Vec2 emptySpace() { return {atX(470), atY(4)}; }

    static Made button(float x, float y)
    {
        Made m;
        auto b = std::make_unique<MenuButton>(GameServices::fromSingletons(),
                                              atX(x), atY(y), [c = m.counter.get()] { Counter::count(c); });
        b->createVisuals(0, sprite(18), sprite(19), L"Button", 1.0f);
        m.at = centreOf(*b->face());
        m.widget = std::move(b);
        return m;
    }
    static Made checkbox(float x, float y)
    {
        Made m;
        auto b = std::make_unique<MenuCheckbox>(GameServices::fromSingletons(),
                                                atX(x), atY(y), [c = m.counter.get()] { Counter::count(c); });
        b->createVisuals(0, L"Check", sprite(7), sprite(9), sprite(8));
        m.at = centreOf(*b->box());
        m.widget = std::move(b);
        return m;
    }
    static Made radio(float x, float y, MenuRadioGroup* group = nullptr)
    {
        Made m;
        auto b = std::make_unique<MenuRadioButton>(GameServices::fromSingletons(),
                                                   atX(x), atY(y), [c = m.counter.get()] { Counter::count(c); });
        b->createVisuals(0, L"Radio", sprite(35), sprite(37), sprite(36));
        b->joinGroup(group);
        m.at = centreOf(*b->box());
        m.widget = std::move(b);
        return m;
    }
    static Made texButton(float x, float y)
    {
        Made m;
        auto b = std::make_unique<MenuTexButton>(GameServices::fromSingletons(),
                                                 atX(x), atY(y), [c = m.counter.get()] { Counter::count(c); });
        b->attach(0, sprite(30), sprite(31), sprite(12));
        m.at = centreOf(*b->face());
        m.widget = std::move(b);
        return m;
    }
    // The frame at (x, y); the track 10 pixels in and 20 down, 200 x 16 pixels; 0 to 1 by 0.1.
    static Made slider(float x, float y, float value = 0.5f)
    {
        Made m;
        const float trackX = atX(x) + layers().toCameraX(10), trackY = atY(y) + layers().toCameraY(20);
        auto s = std::make_unique<MenuSoundSlider>(GameServices::fromSingletons(), 
            MenuSoundSlider::Setup{.frameX = atX(x),
                                   .frameY = atY(y),
                                   .x = trackX,
                                   .y = trackY,
                                   .w = layers().toCameraX(200),
                                   .h = layers().toCameraY(16),
                                   .minimum = 0.0f,
                                   .maximum = 1.0f,
                                   .step = 0.1f,
                                   .value = value,
                                   .onChange = [c = m.counter.get()] { Counter::count(c); }});
        s->attach(0, sprite(50), sprite(51), sprite(52));
        m.at = {trackX + layers().toCameraX(100), trackY + layers().toCameraY(8)};
        m.widget = std::move(s);
        return m;
    }
    // Five 200 x 40 pixel rows, three in the window; the first row selected; the point is on it.
    static Made list(float x, float y)
    {
        Made m;
        m.rows = std::make_unique<Rows>(5, layers().toCameraX(200), layers().toCameraY(40));
        auto l = std::make_unique<MenuList>(GameServices::fromSingletons(),
                                            m.rows.get(), atX(x), atY(y), 3 * layers().toCameraY(40));
        l->createVisuals(0, sprite(19), nullptr, [c = m.counter.get()](ListItem* row) { Counter::countRow(c, row); });
        l->select(0);
        m.at = {atX(x) + layers().toCameraX(100), atY(y) + layers().toCameraY(20)};
        m.widget = std::move(l);
        return m;
    }

    // One frame: the pointer at `at`, the left button's event there, then the group's input step
    // (keys first, the pointer only when no key was used).
    void step(MenuWidgetGroup& group, Kestra::Vec2 at, Button button = Button::None, uint8_t action = 0)
    {
        frame();
        pointTo(at.x, at.y);
        switch (button) {
        case Button::Press:
            press();
            break;
        case Button::Hold:
            hold();
            break;
        case Button::Release:
            release();
            break;
        case Button::None:
            break;
        }
        if (action)
            key(action);
        if (!group.handleKeys())
            group.handlePointer();
    }
};

}  // namespace ToolkitTest
