// The buildings' context menus: which rows they offer, greyed or choosable, with their details,
// and the cards greyed rows explain with.
#include "tests/game/ai/AIWorldFixture.h"
#include "tests/game/world/CitiesFixture.h"

#include "game/screens/BuildingMenus.h"
#include "game/battle/BattleServices.h"
#include "game/screens/CityView.h"
#include "game/ui/RUSureDialog.h"

#include "game/ui/ContextMenuManager.h"
#include "game/screens/CityStatsController.h"

#include <vector>

using namespace WorldTest;

namespace {

struct RecordingPanels : CityStatsController {
    void openChoiceKind(uint8_t kind) override { opened.push_back(kind); }
    void hidePanels() override { ++hidden; }
    void showSelectedBuilding() override {}
    void showBuildingStats(const Building* building, BuildingShown what) override
    {
        shown.push_back({building, what.nextLevel, what.withRefund});
    }
    void showBuildingKind(int kind) override { kinds.push_back(kind); }
    void showUnitStats(int) override {}
    void dockForSlot(uint8_t) override {}
    struct Shown {
        const Building* building;
        bool nextLevel, withRefund;
        bool operator==(const Shown&) const = default;
    };
    std::vector<uint8_t> opened;
    std::vector<Shown> shown;
    std::vector<int> kinds;
    int hidden = 0;
};

class CityMenus : private WithTheAI, public CitiesFixture {
protected:
    // The services a city view is made with, as the test has them.
    static BattleServices services() { return BattleServices::fromSingletons(); }
    ~CityMenus() override { ContextMenuManager::destroy(); }
    static ContextMenuLevel& top() { return *ContextMenuManager::instance()->topLevel(); }
    static std::wstring detail(size_t row)
    {
        const auto* second = top().row(row)->secondText();
        return second ? second->text() : L"";
    }
    static bool greyed(size_t row) { return top().row(row)->flags & ContextMenuOption::Greyed; }
    static void hover(size_t row) { top().row(row)->setHighlighted(true); }
    static void choose(size_t row) { top().row(row)->click(); }
};

TEST_F(CityMenus, RowsFollowTheCityAndGreyedRowsExplain)
{
    specs[KindHouses].gold = {100, 200, 300};
    adopt();
    City* city = cityWith(kHuman, {{KindTownHall, 0}, {KindHouses, 1}, {KindBarracks, 0}, {KindArmoury, 0}});
    RecordingPanels panels;
    CityView::of(services(), *city).setStatsController(&panels);
    setGold(kHuman, 100);
    // Houses at level 1: upgrade to level 2 for 300 (greyed: 100 gold), demolish for 209.
    BuildingMenus::openMenu(services(), *city->buildingInSlot(1), 0, 0);
    ASSERT_EQ(top().rowCount(), 2u);
    EXPECT_TRUE(greyed(0));
    EXPECT_EQ(detail(0), L"300");
    EXPECT_FALSE(greyed(1));
    EXPECT_EQ(detail(1), L"+209") << "gold that comes back, signed as a gain";

    // The TownHall with a task offers no upgrade; its garrison row is greyed with card 33 while empty.
    city->startBuilding(KindInn, 4, false);
    ASSERT_TRUE(city->hasTask());
    BuildingMenus::openMenu(services(), *city->buildingInSlot(0), 0, 0);
    ASSERT_EQ(top().rowCount(), 2u);
    EXPECT_TRUE(greyed(0));
    EXPECT_EQ(detail(0), L"0");
    const size_t cards = RUSureDialog::instance()->requests().size();
    top().row(0)->choice();
    EXPECT_EQ(RUSureDialog::instance()->requests().size(), cards + 1);

    // The Barracks: recruit greyed while the garrison is full; its submenu lists the kinds the city has.
    for (int i = 0; i < 6; ++i)
        city->garrison().addUnit(std::make_unique<UnitLite>(kHuman, 0, 0, 10), true);
    BuildingMenus::openMenu(services(), *city->buildingInSlot(2), 0, 0);
    EXPECT_TRUE(greyed(0));
    city->garrison().clearUnitsQuietly();
    BuildingMenus::openMenu(services(), *city->buildingInSlot(2), 0, 0);
    ASSERT_FALSE(greyed(0));
    top().row(0)->choice();
    EXPECT_EQ(ContextMenuManager::instance()->levelCount(), 2u);
    EXPECT_EQ(top().rowCount(), 2u);  // infantry and the Armoury's
    hover(1);
    choose(1);
    EXPECT_EQ(panels.opened, std::vector<uint8_t>{3});

    // A free slot: the wonder row is greyed while the nation holds a wonder.
    city->cancelTask();
    setGold(kHuman, 1000);
    BuildingMenus::openMenu(services(), *city->buildingInSlot(5), 0, 0);
    ASSERT_EQ(top().rowCount(), 3u);
    EXPECT_FALSE(greyed(2));
    cities().playerCities(kHuman).ownsWonder = 1;
    BuildingMenus::openMenu(services(), *city->buildingInSlot(5), 0, 0);
    EXPECT_TRUE(greyed(2));
    ContextMenuManager::instance()->closeAll();
    EXPECT_GT(panels.hidden, 0);
    CityView::of(services(), *city).setStatsController(nullptr);
}

TEST_F(CityMenus, HoversDescribeWhatARowWouldDoAndADemolitionAsksFirst)
{
    adopt();
    City* city = cityWith(kHuman, {{KindTownHall, 0}, {KindHouses, 0}, {KindBarracks, 0}});
    RecordingPanels panels;
    CityView::of(services(), *city).setStatsController(&panels);
    setGold(kHuman, 1000);
    Building* houses = city->buildingInSlot(1);
    Building* barracks = city->buildingInSlot(2);
    using Shown = RecordingPanels::Shown;

    // The first row comes up highlighted: the upgrade row shows the next level.
    BuildingMenus::openMenu(services(), *houses, 0, 0);
    EXPECT_EQ(panels.shown, (std::vector<Shown>{{houses, true, false}}));
    hover(1);
    EXPECT_EQ(panels.shown.back(), (Shown{houses, false, true})) << "the demolition with its refund";
    // Choosing it asks first: the Houses stand until the card's OK.
    const size_t cards = RUSureDialog::instance()->requests().size();
    choose(1);
    ASSERT_EQ(RUSureDialog::instance()->requests().size(), cards + 1);
    EXPECT_EQ(city->buildingInSlot(1)->kind(), KindHouses);
    EXPECT_EQ(RUSureDialog::instance()->requests().back().mode, RUSureDialogRequest::OkAndCancel);

    // The Barracks' choosable recruit row shows the building in its panel.
    panels.shown.clear();
    BuildingMenus::openMenu(services(), *barracks, 0, 0);
    EXPECT_EQ(panels.shown, (std::vector<Shown>{{barracks, false, false}}));
    // A free slot's wonder row shows the nation's wonder.
    BuildingMenus::openMenu(services(), *city->buildingInSlot(4), 0, 0);
    hover(2);
    EXPECT_EQ(panels.kinds, std::vector<int>{wonderKindForNation(kHuman)});
    CityView::of(services(), *city).setStatsController(nullptr);
    ContextMenuManager::instance()->closeAll();
}

}  // namespace
