// The sliding panels' tab without a window: the content fitted inside the tab, moved with it,
// replaced in place, and the tab's sprites taken off their layer.
#include "game/framework/AtlasesManager.h"
#include "game/ui/PanelFrame.h"
#include "tests/game/framework/PresentationFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class Panels : public Presentation::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (HasFatalFailure())
            return;
        layers().createLayers(10);
    }
    static std::unique_ptr<SpriteHandle> box(float width, float height)
    {
        return std::make_unique<SpriteHandle>(0.0f, 0.0f, width, height);
    }
    static bool onLayer(const SpriteHandle* sprite)
    {
        const auto& children = layers().layer(8)->children();
        return std::find(children.begin(), children.end(), sprite->node()) != children.end();
    }
};

TEST_F(Panels, TheContentIsFittedInsideTheTabAndFollowsItsMoves)
{
    const float five = layers().designX(5.0f), two = layers().designX(2.0f);
    PanelFrame frame(*AtlasesManager::instance());
    frame.init(0.1f, 0.2f);
    // Twice as wide as the box and as tall as the tab: halved, proportions kept.
    const float boxWidth = 0.2f - five;
    frame.attach(8, box(0.2f, 0.3f), box(2.0f * boxWidth, 0.3f), false);
    SpriteHandle& content = *frame.content();
    EXPECT_FLOAT_EQ(content.width(), boxWidth);
    EXPECT_FLOAT_EQ(content.height(), 0.15f);
    EXPECT_FLOAT_EQ(content.x(), 0.1f + two);
    EXPECT_FLOAT_EQ(content.y(), 0.2f + 0.075f);
    EXPECT_TRUE(onLayer(frame.tab()) && onLayer(&content));

    // A move centres it 5 design units in, not 2.
    frame.moveTo(0.5f, -0.1f);
    EXPECT_FLOAT_EQ(frame.x(), 0.5f);
    EXPECT_FLOAT_EQ(content.x(), 0.5f + five);
    EXPECT_FLOAT_EQ(content.y(), -0.1f + 0.075f);

    // A smaller picture is not enlarged; it keeps the old one's visibility and replaces it on the
    // layer.
    frame.setVisible(false);
    frame.setContent(box(0.02f, 0.04f));
    EXPECT_FLOAT_EQ(frame.content()->width(), 0.02f);
    EXPECT_FALSE(frame.content()->isVisible());
    EXPECT_TRUE(onLayer(frame.content()));
    EXPECT_EQ(layers().layer(8)->children().size(), 2u) << "the old content stayed on the layer";

    // The hit test takes the tab's edges; detach empties the layer and a second detach is harmless.
    EXPECT_TRUE(frame.contains(0.5f, -0.1f));
    EXPECT_TRUE(frame.contains(0.7f, 0.2f));
    EXPECT_FALSE(frame.contains(0.7001f, 0.2f));
    frame.detach();
    frame.detach();
    EXPECT_TRUE(layers().layer(8)->children().empty());
    EXPECT_FALSE(frame.contains(0.5f, -0.1f));
}

}  // namespace
