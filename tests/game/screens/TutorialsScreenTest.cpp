// The tutorials screen in the game's window: a chosen topic's card and seen mark, Reset, the hints
// switch, and the choices kept in "settings.sav" across a restart.
#include "game/framework/TutorialHintsManager.h"
#include "game/screens/TutorialsScreen.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/PagedTextCard.h"
#include "tests/game/screens/MenuScreensKit.h"

#include <algorithm>

namespace {

using MenuScreens::Fixture;
using TestSupport::Rgb;

// Each case drives the screen with pointer and key frames, then reads the result from the hints
// manager, the card queue and the rows' ticks. Hints shown leave cards in that queue, so a case
// answers them before it counts cards or goes on to the screen beneath.
class Tutorials : public Fixture {
protected:
    static TutorialHintsManager& hints() { return *TutorialHintsManager::instance(); }
    // A click on the row: the pointer's arrival selects it, the press arms the list, the release
    // chooses it.
    void choose(const TutorialListItem& row)
    {
        pointTo(row.x + row.w / 2, row.y + row.h / 2);
        pressFrame();
        releaseFrame();
    }
    // Enter on every card queued.
    void answerCards()
    {
        // The bound of 20 passes makes a card that ignores the key fail the assertion below
        // instead of hanging the test. That assertion leaves only this helper; the calling test
        // runs on.
        for (int i = 0; i < 20 && !RUSureDialog::instance()->requests().empty(); ++i) {
            keyFrame(11);
            game.update();
        }
        ASSERT_TRUE(RUSureDialog::instance()->requests().empty());
    }
    // A row may have no mark at all, which counts as not ticked; the null check has to come first.
    static bool tickShown(const TutorialListItem& row) { return row.seenMark() && row.seenMark()->isVisible(); }
};

TEST_F(Tutorials, ChoosingATopicShowsItsCardAndItsTickAtOnce)
{
    auto* tutorials = open(new TutorialsScreen(services()));
    ASSERT_EQ(tutorials->items().size(), 25u);
    EXPECT_EQ(tutorials->list()->selectedItem(), tutorials->row(0));
    // Four rows are what the list shows at once, as the screenshot test counts.
    for (int topic = 0; topic < 4; ++topic)
        EXPECT_FALSE(tickShown(*tutorials->row(topic))) << topic;

    choose(*tutorials->row(2));
    EXPECT_TRUE(hints().wasShown(2));
    EXPECT_TRUE(tickShown(*tutorials->row(2)));
    EXPECT_FALSE(tickShown(*tutorials->row(1)));
    const auto& requests = RUSureDialog::instance()->requests();
    // Fatal, because front() on an empty queue is undefined.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(dynamic_cast<const PagedTextCard*>(requests.front().card.get()), nullptr);
    keyFrame(11);
    game.update();
    EXPECT_TRUE(RUSureDialog::instance()->requests().empty()) << "Enter answers the card";
    EXPECT_EQ(top(), tutorials);
}

TEST_F(Tutorials, ResetClearsTheTicksAndTheSwitchStopsOnlyTheAutomaticHints)
{
    // Both hints are shown before the screen exists, so the ticks checked below come from the
    // manager's flags and not from a click on a row.
    hints().show(0, false);
    hints().show(3, false);
    // A card left over here would spoil the counts below, which expect an empty queue and then
    // exactly one card.
    answerCards();
    auto* tutorials = open(new TutorialsScreen(services()));
    EXPECT_TRUE(tickShown(*tutorials->row(0)));
    EXPECT_TRUE(tickShown(*tutorials->row(3)));
    EXPECT_TRUE(tutorials->hintsBox()->isChecked());

    click(*tutorials->resetButton()->face());
    for (int topic = 0; topic < 4; ++topic)
        EXPECT_FALSE(tickShown(*tutorials->row(topic))) << topic;
    // Counts the flags of every topic, so one left set beyond the four rows checked above is
    // caught too.
    EXPECT_EQ(hints().shownFlags().count(), 0u);

    click(*tutorials->hintsBox()->box());
    EXPECT_FALSE(hints().isEnabled());
    // Reset has just cleared the flags, so an earlier showing cannot be what keeps this hint back;
    // only the switch can.
    hints().showOnce(5, false);
    EXPECT_TRUE(RUSureDialog::instance()->requests().empty()) << "no automatic hint";
    choose(*tutorials->row(1));
    EXPECT_EQ(RUSureDialog::instance()->requests().size(), 1u) << "the list still opens a hint";
}

TEST_F(Tutorials, LeavingKeepsTheSwitchAndTheTicksAcrossARestart)
{
    auto* tutorials = open(new TutorialsScreen(services()));
    choose(*tutorials->row(1));
    keyFrame(11);
    game.update();
    click(*tutorials->hintsBox()->box());
    keyFrame(12);
    ASSERT_NE(top(), tutorials) << "Escape leaves";
    // Looked for before the restart, so the file must come from leaving the screen, not from
    // closing the game.
    ASSERT_TRUE(std::filesystem::exists(folder() / "settings.sav"));

    restart();
    EXPECT_FALSE(hints().isEnabled());
    EXPECT_TRUE(hints().wasShown(1));
    EXPECT_EQ(hints().shownFlags().count(), 1u);
    // The old pointer belongs to the screen left before the restart, so it is replaced before any
    // further use.
    tutorials = open(new TutorialsScreen(services()));
    EXPECT_FALSE(tutorials->hintsBox()->isChecked());
    EXPECT_TRUE(tickShown(*tutorials->row(1)));

    // Reset, then the bottom bar's button: the file is written on that way out too.
    click(*tutorials->resetButton()->face());
    click(*BottomMenu::instance()->button(2)->face());
    EXPECT_NE(top(), tutorials);
    restart();
    // The earlier file held one flag, so zero here means the bottom bar's way out wrote it anew.
    EXPECT_EQ(hints().shownFlags().count(), 0u);
}

TEST_F(Tutorials, ScreenshotsAtBothHeights)
{
    hints().show(1, false);
    for (int height : {768, 600}) {
        SCOPED_TRACE(height);
        useHeight(height);
        auto* tutorials = open(new TutorialsScreen(services()));
        answerCards();
        const TestSupport::Frame frame = shot();
        keep(frame, "tutorials-" + std::to_string(height));
        int visible = 0;
        // A starting value for the minimum; with no visible row it would stay 10 and the count
        // below would fail as well.
        float firstY = 10.0f;
        for (int topic = 0; topic < 25; ++topic)
            if (tutorials->row(topic)->isVisible()) {
                ++visible;
                firstY = std::min(firstY, tutorials->row(topic)->y);
            }
        EXPECT_EQ(visible, 4);
        EXPECT_NEAR(pixelY(firstY), 150, 1) << "the list's top, from the top edge at both heights";
        // The green tick stands beside the second row only, at the same place at both heights.
        const auto tick = frame.boundingBox([](const Rgb& c) { return c.g > 150 && c.r < 150 && c.b < 150; },
            {0, 0, pixelX(tutorials->row(0)->x) - 1, 767});
        ASSERT_TRUE(tick) << TestSupport::saveFailedFrame(frame);
        const SpriteHandle* mark = tutorials->row(1)->seenMark();
        // The box spans all the green found, so a second tick on another row would stretch it past
        // one of these two limits, each with a pixel to spare.
        EXPECT_GE(tick->top, pixelY(mark->y()) - 1) << TestSupport::saveFailedFrame(frame);
        EXPECT_LE(tick->bottom, pixelY(mark->y() + mark->height()) + 1);
        // "Show hints" in dark letters on the parchment, just right of its box.
        const SpriteHandle& box = *tutorials->hintsBox()->box();
        const TestSupport::Box beside{pixelX(box.x() + box.width()) + 1, pixelY(box.y()),
                                      pixelX(box.x() + box.width()) + 160, pixelY(box.y() + box.height())};
        // Dark means the channels add up to less than 250: a grey of 80 (240) counts, one of 90
        // (270) does not.
        const auto ink = frame.boundingBox([](const Rgb& c) { return c.r + c.g + c.b < 250; }, beside);
        ASSERT_TRUE(ink) << "no dark letters beside the box " << TestSupport::saveFailedFrame(frame);
        // With the strip starting at pixel 101, the first dark pixel may be at 116 at the latest.
        EXPECT_LT(ink->left - beside.left, 16) << "the caption stands apart from its box";
        EXPECT_GT(ink->right - ink->left, 60) << "the whole caption";
        EXPECT_FALSE(frame.boundingBox([](const Rgb& c) { return c.r > 220 && c.g > 220 && c.b > 220; }, beside))
            << "white letters on the parchment " << TestSupport::saveFailedFrame(frame);
        GameStateStack::instance()->pop(1);
    }
}

}  // namespace
