// The city's question cards: cancelling the task, demolishing a building and repeating a
// recruitment, each doing its work only on its answer.
#include "tests/game/ai/AIWorldFixture.h"
#include "tests/game/world/CitiesFixture.h"

#include "game/screens/BuildingMenus.h"
#include "game/battle/BattleServices.h"
#include "game/screens/CityView.h"

#include "game/ui/BasicTextCard.h"
#include "game/ui/RUSureDialog.h"

#include <functional>

using namespace WorldTest;

namespace {

// Puts up the question and requirement cards of a city view and answers them without a window. A
// test asks through CityView, which adds a request to the RUSureDialog singleton, then reads that
// request's text and mode and calls its callbacks by hand. What the answer did is read from the
// city and from the nation's gold. The dialog is shared by the whole process, so SetUp destroys it
// before each test; the absolute card counts depend on that.
class CityCards : private WithTheAI, public CitiesFixture {
protected:
    // The services a city view is made with, as the test has them.
    static BattleServices services() { return BattleServices::fromSingletons(); }
    void SetUp() override
    {
        // The cards counted are the test's own: none is left from the tests before.
        RUSureDialog::destroy();
        // Only the texts these tests compare are defined. Text 108 takes the refund in place of %d
        // and forms the second line of a cancel card.
        const std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<texts>"
            "<textgroup id=\"0\" count=\"111\"><text id=\"91\">Single</text><text id=\"92\">Repeat</text></textgroup>"
            "<textgroup id=\"11\" count=\"110\"><text id=\"1\">Stop building?</text><text id=\"2\">Demolish?</text>"
            "<text id=\"108\">Back: %d</text>"
            "<text id=\"10\">Once or again?</text><text id=\"28\">Stop recruiting?</text>"
            "<text id=\"29\">Stop the upgrade?</text></textgroup>"
            "</texts>\n";
        ASSERT_TRUE(TextsManager::instance()->textStore().parse(xml.data(), xml.size()));
        adopt();
    }
    // Needs at least one request in the list, because back() on an empty container is undefined.
    static const RUSureDialogRequest& lastCard() { return RUSureDialog::instance()->requests().back(); }
    // The cast is unchecked, so this may be used only for requests whose card is a BasicTextCard.
    static std::wstring lastText() { return static_cast<const BasicTextCard&>(*lastCard().card).text(); }
    static size_t cardCount() { return RUSureDialog::instance()->requests().size(); }
    // Runs the stored callback directly. The request stays in the list, so the same card can be
    // answered a second time.
    static void ok() { lastCard().okCallback(); }
};

TEST_F(CityCards, CancellingATaskAsksByItsKindAndRefundsOnlyOnOk)
{
    richCity(kHuman);
    City* city = cityWith(kHuman, {{KindTownHall, 0}, {KindHouses, 0}});
    setGold(kHuman, 1000);
    CityView::of(services(), *city).askCancelTask();
    EXPECT_EQ(cardCount(), 0u) << "no task, no card";

    struct Case {
        const char* what;
        std::function<void()> start;
        std::wstring text;
    };
    // The cases share one city and run in this order. Each can start its task only because the
    // case before it ended with its own task cancelled.
    const Case cases[] = {
        {"upgrade", [&] { city->startUpgrade(*city->buildingInSlot(1), false); }, L"Stop the upgrade?"},
        {"build", [&] { city->startBuilding(KindInn, 2, false); }, L"Stop building?"},
        {"recruit", [&] { city->startRecruiting(0, {.repeat = false, .ai = false}); }, L"Stop recruiting?"},
    };
    for (const Case& c : cases) {
        setGold(kHuman, 1000);
        c.start();
        ASSERT_TRUE(city->hasTask()) << c.what;
        // Despite its name this is the gold left after paying. The price is 1000 minus it, which
        // is the amount the card must promise.
        const uint16_t paid = gold(kHuman);
        CityView::of(services(), *city).askCancelTask();
        EXPECT_EQ(lastText(), c.text + L"\nBack: " + std::to_wstring(1000 - paid)) << c.what << ": the card says what comes back";
        EXPECT_EQ(lastCard().mode, RUSureDialogRequest::OkAndCancel);
        EXPECT_TRUE(city->hasTask()) << c.what << ": the card alone cancels nothing";
        ok();
        EXPECT_FALSE(city->hasTask()) << c.what;
        EXPECT_EQ(gold(kHuman), 1000) << c.what << ": the full price back before a turn (paid down to " << paid << ")";
    }
}

TEST_F(CityCards, ADemolitionIsDoneOnOkWithItsRefund)
{
    richCity(kHuman);
    City* city = cityWith(kHuman, {{KindTownHall, 0}, {KindHouses, 1}});
    City* other = cityWith(kHuman, {{KindTownHall, 0}, {KindWell, 0}});
    setGold(kHuman, 0);
    // The Well stands in the other city's slot 1, and this city has a building in its own slot 1
    // too. A check by slot number alone would wrongly accept it.
    CityView::of(services(), *city).askDemolish(other->buildingInSlot(1));
    CityView::of(services(), *city).askDemolish(nullptr);
    EXPECT_EQ(cardCount(), 0u) << "another city's building and none are ignored";

    CityView::of(services(), *city).askDemolish(city->buildingInSlot(1));
    EXPECT_EQ(lastText(), L"Demolish?");
    EXPECT_EQ(city->buildingInSlot(1)->kind(), KindHouses);
    ok();
    EXPECT_TRUE(city->buildingInSlot(1)->isEmptySlot());
    // Exactly 70% of 300 is 210. The expected 209 comes from truncating once over the sum;
    // truncating level by level would give 69 + 139 = 208.
    EXPECT_EQ(gold(kHuman), 209);  // (100 + 200) x 0.7
    EXPECT_EQ(city->selectedSlot(), 1);
    // An answer given twice demolishes nothing more.
    ok();
    EXPECT_EQ(gold(kHuman), 209);
}

TEST_F(CityCards, TheRepeatQuestionHasItsOwnButtonsAndSetsOrClearsTheRepeat)
{
    richCity(kHuman);
    City* city = cityWith(kHuman, {{KindTownHall, 0}, {KindBarracks, 0}});
    setGold(kHuman, 1000);
    ASSERT_TRUE(city->startRecruiting(0, {.repeat = false, .ai = false}));
    CityView::of(services(), *city).askRepeatRecruitment();
    // The reference stays usable to the end of the test because no further card is added after it.
    const RUSureDialogRequest& card = lastCard();
    EXPECT_EQ(lastText(), L"Once or again?");
    EXPECT_EQ(std::wstring(card.okText), L"Single");
    EXPECT_EQ(std::wstring(card.cancelText), L"Repeat");
    EXPECT_EQ(card.okAction, InputAction::Enter);
    EXPECT_EQ(card.cancelAction, InputAction::Escape);
    RUSureDialogRequest box;
    box.setDefaultBox(services().layers);
    EXPECT_FLOAT_EQ(card.boxX, box.boxX);
    EXPECT_FLOAT_EQ(card.boxWidth, box.boxWidth);
    EXPECT_FLOAT_EQ(card.boxHeight, box.boxHeight);
    // Cancel is a real answer here, the Repeat button. It goes first because recruiting began with
    // repeat off: clearing the flag proves something only once it has been set.
    card.cancelCallback();
    EXPECT_TRUE(city->flags() & City::FlagRepeatRecruit);
    card.okCallback();
    EXPECT_FALSE(city->flags() & City::FlagRepeatRecruit);
}

TEST_F(CityCards, RequirementCardsAreOkOnlyAndAFreeSlotHasNone)
{
    City* city = cityWith(kHuman, {{KindTownHall, 0}, {KindHouses, 2}});
    setGold(kHuman, 0);
    // A free slot is no building and has nothing to require, so no card may appear. The count of 1
    // after the next call relies on this.
    CityView::of(services(), *city).showBuildingRequirements(KindEmptySlot);
    EXPECT_EQ(cardCount(), 0u);
    CityView::of(services(), *city).showUnitRequirements(0);
    ASSERT_EQ(cardCount(), 1u);
    EXPECT_EQ(lastCard().mode, RUSureDialogRequest::OkOnly);
    EXPECT_EQ(lastText(), city->unitRequirementsText(0));
    CityView::of(services(), *city).showBuildingRequirements(KindVault);
    EXPECT_EQ(lastText(), city->buildingRequirementsText(KindVault));
    CityView::of(services(), *city).showUpgradeRequirements(*city->buildingInSlot(0));
    EXPECT_EQ(lastText(), city->upgradeRequirementsText(*city->buildingInSlot(0)));
    // One card for each of the three questions about a unit, a building and an upgrade; the free
    // slot added none.
    EXPECT_EQ(cardCount(), 3u);
}

}  // namespace
