// Tutorial hints: shown once or on request as paged cards queued in the card dialog, their flags
// in the settings record, and the paging of the card.
#include "game/framework/GameModeSettings.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/ui/PagedTextCard.h"
#include "game/ui/RUSureDialog.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Follows a tutorial hint from the manager through the card sink into the dialog's queue, where
// the tests inspect the cards without showing them. The constructor clears the four singletons,
// connects the sink and loads the titles and pages, in that order, since all the tests share these
// services. The shown flags live in the hints manager and are saved and restored through
// GameModeSettings. The last test pages through a card made directly.
class Hints : public ::testing::Test {
protected:
    Hints()
    {
        destroyAll();
        // The hints come up in the card dialog, as the game wires them.
        TutorialHintsManager::setCardSink(&PagedTextCard::hintSink());
        // Group 19 holds the titles of topics 0 to 24. Pages come from group 20 + topic, so group
        // 23 gives them to topic 3 alone.
        std::string file = "<texts><textgroup id=\"19\" count=\"25\">";
        for (int topic = 0; topic < 25; ++topic)
            file += "<text id=\"" + std::to_string(topic) + "\">Topic " + std::to_string(topic) + "</text>";
        file += "</textgroup><textgroup id=\"23\" count=\"2\"><text id=\"0\">Page 0</text>"
                "<text id=\"1\">Page 1</text></textgroup></texts>";
        // EXPECT is used because ASSERT expands to a return that a constructor does not allow.
        EXPECT_TRUE(TextsManager::instance()->textStore().parse(file.data(), file.size()));
    }
    ~Hints() override { destroyAll(); }

    static void destroyAll()
    {
        TutorialHintsManager::destroy();
        RUSureDialog::destroy();
        GameModeSettings::destroy();
        TextsManager::destroy();
    }
    static TutorialHintsManager& hints() { return *TutorialHintsManager::instance(); }
    static size_t queued() { return RUSureDialog::instance()->requests().size(); }
    static const PagedTextCard& card(size_t index)
    {
        // at() and the cast to a reference throw on a missing request or another kind of card,
        // which fails the test instead of reading a wrong object.
        return dynamic_cast<const PagedTextCard&>(*RUSureDialog::instance()->requests().at(index).card);
    }
};

}  // namespace

TEST_F(Hints, ShowOnceQueuesAHintUntilItIsReset)
{
    hints().showOnce(3, true);
    hints().showOnce(3, true);
    ASSERT_EQ(queued(), 1u);
    const RUSureDialogRequest& request = RUSureDialog::instance()->requests().front();
    EXPECT_EQ(request.mode, RUSureDialogRequest::OkOnly);
    EXPECT_EQ(request.okCallback, nullptr);
    EXPECT_EQ(request.cancelCallback, nullptr);
    EXPECT_TRUE(request.opaqueBackdrop);
    EXPECT_EQ(card(0).title(), L"Topic 3");
    ASSERT_EQ(card(0).pageCount(), 2u);
    EXPECT_STREQ(card(0).pageText(), L"Page 0");
    EXPECT_TRUE(hints().wasShown(3));

    // Clears the flags but leaves the queued card, so the next hint makes two.
    hints().resetAll();
    EXPECT_FALSE(hints().wasShown(3));
    hints().showOnce(3, false);
    EXPECT_EQ(queued(), 2u);
    EXPECT_FALSE(RUSureDialog::instance()->requests().back().opaqueBackdrop);
}

TEST_F(Hints, DisabledHintsShowOnlyWhenAskedFor)
{
    hints().setEnabled(false);
    // A refused hint is not marked as shown, so it is not used up.
    hints().showOnce(3, false);
    EXPECT_EQ(queued(), 0u);
    EXPECT_FALSE(hints().wasShown(3));
    // show passes over both the switch and the flag, yet still sets the flag.
    hints().show(3, false);
    hints().show(3, false);
    EXPECT_EQ(queued(), 2u) << "show queues the hint whether or not it was shown";
    EXPECT_TRUE(hints().wasShown(3));
}

TEST_F(Hints, ATopicWithoutPagesShowsItsTitleOverOneEmptyPage)
{
    TestSupport::LogCapture log;
    // Topic 7 has a title, but its group 27 is not loaded. One empty page stands in, so the card
    // still has a page to read.
    hints().show(7, false);
    ASSERT_EQ(queued(), 1u);
    EXPECT_EQ(card(0).title(), L"Topic 7");
    ASSERT_EQ(card(0).pageCount(), 1u);
    EXPECT_STREQ(card(0).pageText(), L"");
    EXPECT_NE(log.error.find("Tutorial hint 7 has no pages"), std::string::npos);

    TextsManager::destroy();  // no texts at all: no title either
    hints().show(8, false);
    ASSERT_EQ(queued(), 2u);
    EXPECT_EQ(card(1).title(), L"");
    EXPECT_EQ(card(1).pageCount(), 1u);
}

TEST_F(Hints, TopicsAbove24AreIgnored)
{
    // 25 is the first number past the last topic; neither call may queue a card or set a flag.
    for (unsigned topic : {25u, 26u, 255u, 1000u}) {
        hints().show(topic, false);
        hints().showOnce(topic, false);
        EXPECT_FALSE(hints().wasShown(topic));
    }
    EXPECT_EQ(queued(), 0u);
    EXPECT_TRUE(hints().shownFlags().none());
}

TEST_F(Hints, ShownFlagsSurviveTheSettingsRecord)
{
    hints().showOnce(0, false);
    hints().showOnce(24, false);
    EXPECT_EQ(hints().shownFlags(), TutorialHintsManager::Flags().set(0).set(24));

    // Taken while the manager still holds the flags. Destroying it drops them, so those seen after
    // read() come from the record.
    const std::vector<uint8_t> record = GameModeSettings::instance()->record();
    TutorialHintsManager::destroy();
    ASSERT_TRUE(GameModeSettings::instance()->read(record));
    EXPECT_EQ(hints().shownFlags(), TutorialHintsManager::Flags().set(0).set(24));
}

TEST(PagedTextCard, PagesMoveWithinTheirEnds)
{
    const wchar_t* pages[] = {L"one", nullptr, L"three"};
    PagedTextCard card(GameServices::fromSingletons(), L"Title", {pages, pages + 3});
    EXPECT_EQ(card.page(), 0u);
    card.previousPage();
    EXPECT_EQ(card.page(), 0u);
    card.nextPage();
    EXPECT_STREQ(card.pageText(), L"") << "a null page reads as empty";
    card.nextPage();
    // The card is already on index 2, the last of three pages, so this call changes nothing.
    card.nextPage();
    EXPECT_EQ(card.page(), 2u);
    EXPECT_STREQ(card.pageText(), L"three");
    card.previousPage();
    EXPECT_EQ(card.page(), 1u);
}
