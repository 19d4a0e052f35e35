// Tooltip areas on nodes and at fixed places, the order among them, and the transition overlay.
#include "game/framework/GInputManager.h"
#include "game/framework/TooltipRegistry.h"
#include "game/framework/TransitionOverlay.h"
#include "tests/game/framework/PresentationFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Kestra::CountedRef;
using Kestra::Graphics2D::Rectangle2D;

// Moves a pointer over tooltip areas and reads the resulting text from the input manager, where a
// single space stands for no tooltip. SetUp binds the keys once the base fixture is up; each test
// then makes its own registry, which writes into that shared service. The transition overlay is
// tested by itself, without the fixture.
class Tooltips : public Presentation::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from there, so it has to be checked
        // before the input manager is used.
        if (HasFatalFailure())
            return;
        GInputManager::instance()->bindKeys();
    }
    static std::wstring tooltip() { return GInputManager::instance()->tooltip()->text(); }
    static CountedRef<Rectangle2D> node(float x, float y, float width, float height)
    {
        CountedRef<Rectangle2D> n = new Rectangle2D();
        n->setPosition(x, y);
        n->width = width;
        n->height = height;
        return n;
    }
    static std::unique_ptr<TooltipArea> area(float x, float y, float width, float height, const wchar_t* text)
    {
        return std::make_unique<TooltipArea>(x, y, width, height, text);
    }
};

TEST_F(Tooltips, AreasAreStrictAndFollowTheirNode)
{
    TooltipRegistry registry(true);
    CountedRef<Rectangle2D> banner = node(0.1f, 0.1f, 0.4f, 0.2f);
    // Areas are relative to their node: with the banner at (0.1, 0.1), Gold spans 0.1 to 0.3
    // across and Men 0.3 to 0.5. A point on an edge hits nothing, not even at x = 0.3 where the
    // two meet. Without a node the two offsets take its place, putting Free at -0.4 to -0.3.
    registry.add(area(0.0f, 0.0f, 0.2f, 0.2f, L"Gold"), banner.get());
    registry.add(area(0.2f, 0.0f, 0.2f, 0.2f, L"Men"), banner.get());
    registry.add(area(0.1f, 0.1f, 0.1f, 0.1f, L"Free"), nullptr, -0.5f, -0.5f);

    const struct {
        float x, y;
        const wchar_t* text;
    } points[] = {
        {0.15f, 0.15f, L"Gold"}, {0.35f, 0.2f, L"Men"},  {0.1f, 0.2f, L" "},    {0.3f, 0.2f, L" "},
        {0.2f, 0.1f, L" "},      {-0.35f, -0.35f, L"Free"}, {-0.4f, -0.35f, L" "}, {0.55f, 0.2f, L" "},
    };
    for (const auto& p : points) {
        registry.updatePointer(p.x, p.y);
        EXPECT_EQ(tooltip(), p.text) << p.x << ", " << p.y;
    }

    // Gold now spans -0.3 to -0.1 across, so -0.25 hits it and 0.15 no longer does.
    banner->setPosition(-0.3f, 0.1f);
    registry.updatePointer(0.15f, 0.15f);
    EXPECT_EQ(tooltip(), L" ") << "the areas moved with the node";
    registry.updatePointer(-0.25f, 0.15f);
    EXPECT_EQ(tooltip(), L"Gold");

    banner->visible = false;
    registry.updatePointer(-0.25f, 0.15f);
    EXPECT_EQ(tooltip(), L" ") << "a hidden node hides its areas";
}

TEST_F(Tooltips, NodeAreasComeFirstInTheOrderTheyWereAdded)
{
    TooltipRegistry registry(true);
    // The second node is made first, so its address order cannot stand in for the order of adding.
    CountedRef<Rectangle2D> later = node(0.0f, 0.0f, 0.5f, 0.5f);
    CountedRef<Rectangle2D> earlier = node(0.0f, 0.0f, 0.5f, 0.5f);
    // All three areas cover the pointer. This one is added first yet comes last, since areas
    // without a node give way to those with one.
    registry.add(area(0.0f, 0.0f, 0.5f, 0.5f, L"free"), nullptr, 0.0f, 0.0f);
    registry.add(area(0.0f, 0.0f, 0.5f, 0.5f, L"earlier"), earlier.get());
    registry.add(area(0.0f, 0.0f, 0.5f, 0.5f, L"later"), later.get());
    registry.updatePointer(0.25f, 0.25f);
    EXPECT_EQ(tooltip(), L"earlier");
    earlier->visible = false;
    registry.updatePointer(0.25f, 0.25f);
    EXPECT_EQ(tooltip(), L"later");
    later->visible = false;
    registry.updatePointer(0.25f, 0.25f);
    EXPECT_EQ(tooltip(), L"free");

    // The registry keeps its nodes alive: an owner letting one go leaves no freed node in it.
    Rectangle2D* held = earlier.get();
    // From here the registry's reference is the only one, and it keeps the raw pointer valid for
    // the check.
    earlier = nullptr;
    EXPECT_EQ(held->references(), 1);
}

TEST_F(Tooltips, KeptWithoutAHitUnlessAskedAndClearedWhenTheRegistryGoes)
{
    {
        TooltipRegistry registry(false);
        registry.add(area(0.0f, 0.0f, 0.1f, 0.1f, L"Tribute"), nullptr);
        registry.updatePointer(0.05f, 0.05f);
        EXPECT_EQ(tooltip(), L"Tribute");
        registry.updatePointer(0.5f, 0.5f);
        EXPECT_EQ(tooltip(), L"Tribute") << "kept on the cursor";
        registry.updatePointer(0.05f, 0.05f);
    }
    EXPECT_EQ(tooltip(), L" ") << "cleared with the pointer still over the area";

    // A registry outliving the input service does not build it again.
    GInputManager::destroy();
    { TooltipRegistry late(true); }
    // existing() looks without making a service, so a null here proves that the registry's
    // destructor did not bring one back.
    EXPECT_EQ(GInputManager::existing(), nullptr);
}

TEST(TransitionOverlay, NotificationsChangeNothingAndBusyResetsTheTimer)
{
    TransitionOverlay overlay;
    EXPECT_TRUE(overlay.busy);
    // A value other than 0 shows both that notify and refresh leave the timer alone and that
    // setBusy(false) resets it.
    overlay.timer = 3.0f;
    for (int code : {1, 4, 5, 12, 13, 14, 15, 17, -1})
        overlay.notify(code);
    overlay.refresh();
    EXPECT_TRUE(overlay.busy);
    EXPECT_EQ(overlay.timer, 3.0f);
    overlay.setBusy(false);
    EXPECT_FALSE(overlay.busy);
    EXPECT_EQ(overlay.timer, 0.0f);
}

}  // namespace
