// Texture buttons: hit tests, visibility and highlight, attaching and detaching in groups and on
// layers, and clicks.
#include "game/ui/TexButton.h"
#include "tests/game/ui/ToolkitFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace ToolkitTest;
using Kestra::CountedRef;
using Kestra::Graphics2D::Scene2D;

using TexButtons = Fixture;

// The button takes its size from the face, so width and height are read after attachToRenderLayer
// and the probe points are worked out from them.
TEST_F(TexButtons, OnlyAVisibleAttachedFaceIsHitEdgesIncluded)
{
    const float x = atX(100), y = atY(100);
    TexButton button(GameServices::fromSingletons(), x, y, L"OK", nullptr);
    EXPECT_FALSE(button.hitTest(x + 1e-3f, y + 1e-3f)) << "not attached";
    EXPECT_FALSE(button.isHighlighted());
    button.attachToRenderLayer(0, sprite(18), layers().mainFont().get());
    const float w = button.width(), h = button.height();
    EXPECT_FLOAT_EQ(w, frameSize(18).x);
    struct Case {
        float x, y;
        bool hit;
    };
    // The four corners lie exactly on the edge and count as hits; the other four points lie 1e-4
    // beyond one side each. That step has to be large enough to survive float rounding at these
    // coordinates, or the misses would land on the edge itself.
    for (const Case c : {Case{x, y, true}, Case{x + w, y, true}, Case{x, y + h, true}, Case{x + w, y + h, true},
                         Case{x - 1e-4f, y, false}, Case{x + w + 1e-4f, y, false}, Case{x, y - 1e-4f, false},
                         Case{x, y + h + 1e-4f, false}})
        EXPECT_EQ(button.hitTest(c.x, c.y), c.hit) << c.x - x << ", " << c.y - y;
    button.setVisible(false);
    EXPECT_FALSE(button.hitTest(x + w / 2, y + h / 2)) << "hidden";
    EXPECT_FALSE(button.face()->isVisible());
    EXPECT_FALSE(button.caption()->visible);
    button.detach();
}

TEST_F(TexButtons, TheHighlightShowsOnlyWhenAskedWithTheGivenAlpha)
{
    TexButton button(GameServices::fromSingletons(), atX(10), atY(10), nullptr, nullptr);
    button.attachToRenderLayer(0, sprite(18), layers().mainFont().get());
    // The reference stays good because nothing below attaches again or swaps the highlight sprite
    // before the last check.
    const SpriteHandle& highlight = *button.highlight();
    EXPECT_FALSE(highlight.isVisible());
    EXPECT_EQ(Toolkit::alphaOf(highlight), 127);
    EXPECT_FLOAT_EQ(highlight.width(), button.width()) << "sized to the face";
    EXPECT_EQ(highlight.textureMaterial()->envMode, Kestra::TextureMaterial::EnvModulate);
    button.showHighlight(0.5f);
    EXPECT_TRUE(button.isHighlighted());
    // 0.5 * 255 = 127.5, cut down to 127. The highlight starts with the same value, so it is the
    // 1.0 step below that proves the argument is used.
    EXPECT_EQ(Toolkit::alphaOf(highlight), 127);
    button.showHighlight(1.0f);
    EXPECT_EQ(Toolkit::alphaOf(highlight), 255);
    button.setVisible(true);
    EXPECT_FALSE(button.isHighlighted()) << "showing the button hides its highlight";
    button.showHighlight(0.3f);
    button.hideHighlight();
    EXPECT_FALSE(button.isHighlighted());
    button.setVisible(false);
    button.setVisible(true);
    EXPECT_FALSE(button.isHighlighted());
    button.detach();
}

// Greyed: face tinted against its green under a grey veil, caption dimmed, and the highlight of a hovered button held under the grey,
// back with the light; a button attached while greyed is greyed.
TEST_F(TexButtons, AGreyedButtonIsDimmedAndItsHighlightWaitsForTheLight)
{
    TexButton button(GameServices::fromSingletons(), atX(10), atY(10), L"OK", nullptr);
    button.attachToRenderLayer(0, sprite(18), layers().mainFont().get());
    // Asks the button for its face on each call, because attaching again further down replaces the
    // face and a kept pointer would go stale.
    const auto faceGrey = [&] { return button.face()->material()->colour.r; };
    EXPECT_EQ(faceGrey(), 255);
    button.showHighlight(0.5f);
    button.setGreyed(true);
    EXPECT_EQ(faceGrey(), TexButton::kGreyedFace);
    EXPECT_EQ(button.face()->material()->colour.g, TexButton::kGreyedFaceGreen);
    EXPECT_EQ(button.face()->textureMaterial()->envMode, Kestra::TextureMaterial::EnvModulate);
    EXPECT_TRUE(button.veil()->isVisible()) << "a grey veil over the face";
    EXPECT_FALSE(button.highlight()->isVisible()) << "no highlight over a greyed face";
    EXPECT_TRUE(button.isHighlighted()) << "the hover is kept: no second hover sound when lit again";
    // A hover while greyed draws nothing, but its alpha is remembered: 0.6 * 255 = 153 is what the
    // highlight shows once the grey is lifted.
    button.showHighlight(0.6f);
    EXPECT_FALSE(button.highlight()->isVisible());
    button.setGreyed(false);
    EXPECT_EQ(faceGrey(), 255);
    EXPECT_FALSE(button.veil()->isVisible());
    EXPECT_TRUE(button.highlight()->isVisible()) << "lit again under the pointer";
    EXPECT_EQ(Toolkit::alphaOf(*button.highlight()), 153);
    button.setGreyed(true);
    // Hiding the highlight while greyed drops the remembered hover, so lifting the grey has
    // nothing to bring back.
    button.hideHighlight();
    button.setGreyed(false);
    EXPECT_FALSE(button.isHighlighted()) << "the pointer left while it was greyed";
    button.setGreyed(true);
    // The grey belongs to the button and not to its face, so it carries over to the face built by
    // this second attach.
    button.attachToRenderLayer(0, sprite(18), layers().mainFont().get());
    EXPECT_EQ(faceGrey(), TexButton::kGreyedFace) << "a new face takes the grey";
    button.detach();
}

TEST_F(TexButtons, AttachingAgainReplacesFaceAndHighlightAndDetachLeavesNothing)
{
    CountedRef<Scene2D> group = new Scene2D();
    {
        TexButton button(GameServices::fromSingletons(), atX(10), atY(10), L"OK", nullptr);
        button.attachToGroup(group, sprite(18), layers().mainFont().get(), 0.7f, 0.7f);
        EXPECT_EQ(group->children().size(), 4u);
        EXPECT_FLOAT_EQ(button.caption()->scale().x, 0.7f);
        EXPECT_EQ(button.caption()->flags(), 144u);
        // No detach comes first: the second attach has to take the earlier four shapes out itself,
        // or the group would hold eight. The width follows the new face, 64 pixels wide in the
        // test data where frame 18 has 200.
        button.attachToGroup(group, sprite(30), layers().mainFont().get(), 0.7f, 0.7f);
        EXPECT_EQ(group->children().size(), 4u) << "one face, its grey veil, one caption, one highlight";
        EXPECT_FLOAT_EQ(button.width(), frameSize(30).x);
        button.detach();
        EXPECT_EQ(group->children().size(), 0u);
        EXPECT_EQ(button.face(), nullptr);
        button.detach();
        // Once in a group, then on a layer: the layer gets the shapes, the group none.
        button.attachToRenderLayer(2, sprite(18), layers().mainFont().get());
        EXPECT_EQ(group->children().size(), 0u);
        EXPECT_EQ(onLayer(2), 4u);
        // The layer attach passes no scale, so the caption keeps the 0.7 given with the group.
        EXPECT_FLOAT_EQ(button.caption()->scale().y, 0.7f);
        button.setPosition(atX(50), atY(60));
        EXPECT_FLOAT_EQ(button.highlight()->x(), atX(50));
        EXPECT_FLOAT_EQ(button.face()->y(), atY(60));
        button.setHighlightSprite(sprite(31));
        EXPECT_EQ(onLayer(2), 4u) << "the old highlight left the layer";
        button.detach();
        EXPECT_EQ(onLayer(2), 0u);
        button.attachToRenderLayer(2, sprite(18), layers().mainFont().get());
    }
    // Destroyed while attached: its shapes stay on the layer for the screen to clear, nothing is freed twice.
    EXPECT_EQ(onLayer(2), 4u);
    layers().clearLayers();
}

TEST_F(TexButtons, AClickRunsTheCallbackWithTheUserDataAndNothingWithoutOne)
{
    // Static locals can be named in the lambda below without a capture. They keep their values
    // between runs in one process, so the counter is set back to zero here.
    static int clicks;
    static void* seen;
    clicks = 0;
    TexButton silent(GameServices::fromSingletons(), 0.0f, 0.0f, L"", nullptr);
    // No callback is set, so this click only has to return.
    silent.click();
    int data = 0;
    const auto record = [](void* user) {
        ++clicks;
        seen = user;
    };
    // The callback itself takes no argument; the user data travels as the captured address of
    // data, which is declared before the button and so outlives it.
    TexButton button(GameServices::fromSingletons(), 0.0f, 0.0f, L"", [&data, record] { record(&data); });
    button.click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(seen, &data);
    button.setCallback(nullptr);
    button.click();
    EXPECT_EQ(clicks, 1);
    // The button was never attached, yet its caption exists and takes text. Null text ends up as
    // an empty string.
    button.setText(L"Again");
    EXPECT_EQ(button.caption()->text(), L"Again");
    button.setText(nullptr);
    EXPECT_EQ(button.caption()->text(), L"");
}

}  // namespace
