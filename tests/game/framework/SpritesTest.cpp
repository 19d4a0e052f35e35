// Sprite panels and the timed overlays, stepped with a frame delta given by the test.
#include "engine/render/BitmapTextureData.h"
#include "game/framework/SpritePanel.h"
#include "game/framework/TimedOverlay.h"
#include "tests/game/framework/PresentationFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Kestra::CountedRef;

using Presentation::box;

std::unique_ptr<SpriteHandle> picture()
{
    CountedRef<Kestra::BitmapTextureData> texture = new Kestra::BitmapTextureData();
    return std::make_unique<SpriteHandle>(texture.get(), Kestra::FrameRect{0.25f, 0.0f, 0.5f, 1.0f}, 0.2f, 0.1f);
}

struct Place {
    float x, y;
};

std::vector<Place> places(const SpritePanel& panel)
{
    std::vector<Place> out;
    for (size_t i = 0; i < panel.size(); ++i)
        out.push_back({panel.item(uint8_t(i))->x(), panel.item(uint8_t(i))->y()});
    return out;
}

// The ASSERT leaves only this helper when the sizes differ, which keeps the loop from reading past
// the shorter list; the calling test goes on.
void expectPlaces(const SpritePanel& panel, const std::vector<Place>& expected)
{
    const std::vector<Place> got = places(panel);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_FLOAT_EQ(got[i].x, expected[i].x) << "item " << i;
        EXPECT_FLOAT_EQ(got[i].y, expected[i].y) << "item " << i;
    }
}

TEST(SpritePanels, AppendRightThenBelowFromTheOrigin)
{
    SpritePanel panel(5, 7);
    for (int i = 0; i < 3; ++i)
        panel.appendRight(box(10, 4));
    // Each sprite starts at the right edge of the one before, 5, then 5 + 10, then 15 + 10, while
    // y stays at the panel's 7.
    expectPlaces(panel, {{5, 7}, {15, 7}, {25, 7}});
    EXPECT_FLOAT_EQ(panel.width(), 30);
    EXPECT_FLOAT_EQ(panel.height(), 4);

    panel.appendBelow(box(6, 3));
    // The new row goes back to the panel's x and starts below the first: 7 + 4 = 11. The height
    // grows to 4 + 3 = 7.
    expectPlaces(panel, {{5, 7}, {15, 7}, {25, 7}, {5, 11}});
    EXPECT_FLOAT_EQ(panel.height(), 7);
    // An index past the last item gives null, and adding a null sprite leaves the count as it was.
    EXPECT_EQ(panel.item(4), nullptr);
    panel.add(nullptr, 0, 0);
    EXPECT_EQ(panel.size(), 4u);

    SpritePanel below(1, 2);
    below.appendBelow(box(3, 3));
    expectPlaces(below, {{1, 2}});
}

TEST(SpritePanels, ResizeMoveAndColour)
{
    SpritePanel panel(10, 20);
    panel.appendRight(box(4, 2));
    panel.appendRight(box(6, 2));
    panel.appendBelow(box(2, 3));

    // The panel is 4 + 6 = 10 wide and 2 + 3 = 5 high, so this doubles it. Offsets scale from the
    // panel's corner: 10 + 4 * 2 = 18 across and 20 + 2 * 2 = 24 down.
    panel.resize(20, 10);
    expectPlaces(panel, {{10, 20}, {18, 20}, {10, 24}});
    EXPECT_FLOAT_EQ(panel.width(), 20);
    EXPECT_FLOAT_EQ(panel.height(), 10);
    EXPECT_FLOAT_EQ(panel.item(1)->node()->scale().x, 2);
    // The same size again must change nothing; a scale applied on top of the last one would double
    // the offsets once more.
    panel.resize(20, 10);
    expectPlaces(panel, {{10, 20}, {18, 20}, {10, 24}});
    // Back at the first size, the places and a scale of 1 return.
    panel.resize(10, 5);
    expectPlaces(panel, {{10, 20}, {14, 20}, {10, 22}});
    EXPECT_FLOAT_EQ(panel.item(2)->node()->scale().y, 1);

    panel.moveTo(-1, 3);
    expectPlaces(panel, {{-1, 3}, {3, 3}, {-1, 5}});
    EXPECT_FLOAT_EQ(panel.width(), 10);
    EXPECT_FLOAT_EQ(panel.height(), 5);

    // A size of 0 would leave a scale no later resize could undo.
    panel.resize(0, 5);
    expectPlaces(panel, {{-1, 3}, {3, 3}, {-1, 5}});

    // This sprite has no material of its own, so setColour has to pass over it.
    panel.add(std::make_unique<SpriteHandle>(Kestra::FrameRect{}, 1.0f, 1.0f, nullptr), 0, 0);
    // Red is the lowest byte and alpha the highest: 0x80403020 gives r 0x20, g 0x30, b 0x40 and a
    // 0x80.
    panel.setColour(0x80403020u);
    const Kestra::ColourRGBA c = panel.item(0)->material()->colour;
    EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}), (std::vector<int>{0x20, 0x30, 0x40, 0x80}));
    EXPECT_EQ(panel.item(3)->material(), nullptr) << "a sprite sharing its appearance keeps its look";

    panel.setVisible(false);
    EXPECT_FALSE(panel.item(3)->isVisible());
    // Clearing drops the sprites but keeps the panel's place and size.
    panel.clear();
    EXPECT_EQ(panel.size(), 0u);
    EXPECT_FLOAT_EQ(panel.x(), -1);
    EXPECT_FLOAT_EQ(panel.width(), 10);
}

TEST(SpritePanels, AnEmptyPanelIsNotResized)
{
    SpritePanel panel(1, 1);
    // With a width of 0 there is nothing to scale from, and 10 / 0 would give an infinite factor,
    // so the size stays 0 and the scale 1.
    panel.resize(10, 10);
    EXPECT_EQ(panel.width(), 0.0f);
    EXPECT_EQ(panel.scaleX(), 1.0f);
    EXPECT_FALSE(std::isnan(panel.scaleY()));
}

class Overlays : public Presentation::Fixture {
public:
    // The number of nodes on a layer, which shows whether an overlay is attached to it.
    size_t on(uint8_t layer) const { return layers().layer(layer)->children().size(); }

protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (HasFatalFailure())
            return;
        // Layers 0, 1 and 2, all of which the tests below show overlays on.
        layers().createLayers(3);
    }
    // The next frame lasts ms; then the overlay's update.
    void frame(TimedOverlay& overlay, float ms)
    {
        // The step comes first, because the overlay's update advances by the delta of the current
        // frame.
        timer.step(ms);
        overlay.update();
    }
    // An action that writes n into the list of calls.
    static TimedOverlay::Action note(std::vector<int>& calls, int n = 1)
    {
        // The list is captured by reference and must still exist when the action runs; n is
        // copied, so the calls can be told apart.
        return [&calls, n] { calls.push_back(n); };
    }
};

TEST_F(Overlays, ASpriteFadesOverItsTimeAndFinishesOnTheFirstFramePastIt)
{
    TimedSprite overlay(picture());
    EXPECT_EQ(overlay.sprite()->textureMaterial()->envMode, 1) << "MODULATE, so the alpha fades the picture";
    EXPECT_TRUE(overlay.sprite()->material()->blending);

    std::vector<int> calls;
    overlay.show(1, 2, note(calls));
    EXPECT_TRUE(overlay.isActive());
    EXPECT_EQ(on(1), 1u);
    // Alpha is 255 * (1 - elapsed / 2000), cut to a whole number: 191.25 gives 191 at 500 ms and
    // 127.5 gives 127 at 1000 ms. At exactly 2000 ms the overlay is still active; it ends on the
    // frame that goes past.
    const struct {
        float ms;
        float alpha;
        bool active;
    } steps[] = {
        {500, 191, true}, {500, 127, true}, {999, 0, true}, {1, 0, true}, {16, 0, false},
    };
    for (const auto& s : steps) {
        frame(overlay, s.ms);
        SCOPED_TRACE(overlay.elapsed());
        EXPECT_EQ(overlay.isActive(), s.active);
        if (s.active) {
            EXPECT_EQ(overlay.currentAlpha(), s.alpha);
        }
    }
    EXPECT_EQ(calls, (std::vector<int>{1}));
    EXPECT_EQ(on(1), 0u);
    EXPECT_EQ(overlay.duration(), 0.0f);
    frame(overlay, 16);
    EXPECT_EQ(calls, (std::vector<int>{1})) << "the callback runs once a showing";
}

TEST_F(Overlays, ShowingAgainRestartsOnTheSameLayerAndMovesToAnother)
{
    TimedSprite overlay(picture());
    std::vector<int> calls;
    overlay.show(1, 2, note(calls));
    frame(overlay, 1500);
    // On the same layer the new callback replaces the old one, and the sprite is not attached a
    // second time.
    overlay.show(1, 2, note(calls, 2));
    EXPECT_EQ(overlay.elapsed(), 0.0f) << "the time restarts";
    EXPECT_TRUE(calls.empty()) << "the old callback is not called";
    EXPECT_EQ(on(1), 1u);

    // Another layer ends the current showing first, which runs callback 2, and then starts a new
    // one. It lasts 1 s, so the 1001 ms frame below finishes it.
    overlay.show(2, 1, note(calls));
    EXPECT_EQ(calls, (std::vector<int>{2})) << "the old callback runs once";
    EXPECT_EQ(on(1), 0u);
    EXPECT_EQ(on(2), 1u);
    EXPECT_TRUE(overlay.isActive());
    EXPECT_EQ(overlay.layer(), 2);
    frame(overlay, 1001);
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));
}

TEST_F(Overlays, NoTimeFinishesOnTheNextUpdateAndFinishEndsBeforeItsCallback)
{
    TimedSprite overlay(picture());
    std::vector<int> calls;
    overlay.show(0, 0, note(calls));
    EXPECT_TRUE(calls.empty()) << "shown for no time, it stays on its layer until the next update";
    EXPECT_TRUE(overlay.isActive());
    EXPECT_EQ(on(0), 1u);
    frame(overlay, 16);
    EXPECT_EQ(calls, (std::vector<int>{1}));
    EXPECT_FALSE(overlay.isActive());
    EXPECT_EQ(on(0), 0u);
    // The duration is 0, and an alpha worked out as elapsed / duration could be 0 / 0.
    EXPECT_FALSE(std::isnan(overlay.currentAlpha()));

    // The callback sees the overlay already ended and off its layer, and may show it again.
    struct Seen {
        TimedSprite* overlay;
        Overlays* test;
        // Both start at values the checks reject, so a callback that never ran would fail the
        // test.
        bool activeInside = true;
        size_t onLayerInside = 9;
    } seen{&overlay, this};
    overlay.show(1, 5, [s = &seen] {
        s->activeInside = s->overlay->isActive();
        s->onLayerInside = s->test->on(1);
        s->overlay->show(2, 3);
    });
    // The overlay has to clear its state before it calls back. Clearing afterwards would wipe out
    // the showing that the callback has just started on layer 2.
    overlay.finish();
    EXPECT_FALSE(seen.activeInside);
    EXPECT_EQ(seen.onLayerInside, 0u);
    EXPECT_TRUE(overlay.isActive()) << "shown again by its callback";
    EXPECT_EQ(overlay.layer(), 2);
    // show takes seconds and the duration is kept in milliseconds: 3 becomes 3000.
    EXPECT_EQ(overlay.duration(), 3000.0f);
    EXPECT_EQ(on(2), 1u);
}

TEST_F(Overlays, ATextFadesOnItsLayerAsTheSpriteDoes)
{
    TimedText overlay(L"Saved", 0.1f, 0.2f);
    EXPECT_EQ(overlay.text()->text(), L"Saved");
    EXPECT_FLOAT_EQ(overlay.text()->position().y, 0.2f);
    std::vector<int> calls;
    overlay.show(2, 1, note(calls));
    EXPECT_EQ(on(2), 1u);
    // 600 ms is inside the 1 s showing; the next 401 bring it to 1001, just past the end.
    frame(overlay, 600);
    EXPECT_TRUE(overlay.isActive());
    frame(overlay, 401);
    EXPECT_FALSE(overlay.isActive());
    EXPECT_EQ(on(2), 0u);
    EXPECT_EQ(calls, (std::vector<int>{1}));

    // A null string must give an empty text.
    TimedText empty(nullptr, 0, 0);
    EXPECT_TRUE(empty.text()->text().empty());
}

}  // namespace
