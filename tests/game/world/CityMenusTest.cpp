// The buildings' context menus: which rows they offer, greyed or choosable, with their details,
// and the cards greyed rows explain with.
#include "tests/game/world/CitiesFixture.h"

#include "game/ui/ContextMenuManager.h"
#include "game/world/CityStatsController.h"

#include <vector>

using namespace WorldTest;

namespace {

struct RecordingPanels : CityStatsController {
    void openChoiceKind(uint8_t kind) override { opened.push_back(kind); }
    void hidePanels() override { ++hidden; }
    void showSelectedBuilding() override {}
    std::vector<uint8_t> opened;
    int hidden = 0;
};

class CityMenus : public CitiesFixture {
protected:
    ~CityMenus() override { ContextMenuManager::destroy(); }
    static ContextMenuLevel& top() { return *ContextMenuManager::instance()->topLevel(); }
    static std::wstring detail(size_t row)
    {
        const auto* second = top().row(row)->secondText();
        return second ? second->text() : L"";
    }
    static bool greyed(size_t row) { return top().row(row)->flags & ContextMenuOption::Greyed; }
};

TEST_F(CityMenus, RowsFollowTheCityAndGreyedRowsExplain)
{
    specs[KindHouses].gold = {100, 200, 300};
    adopt();
    City* city = cityWith(kHuman, {{KindTownHall, 0}, {KindHouses, 1}, {KindBarracks, 0}, {KindArmoury, 0}});
    RecordingPanels panels;
    city->setStatsController(&panels);
    setGold(kHuman, 100);
    // Houses at level 1: upgrade to level 2 for 300 (greyed: 100 gold), demolish for 209.
    city->buildingInSlot(1)->openMenu(0, 0);
    ASSERT_EQ(top().rowCount(), 2u);
    EXPECT_TRUE(greyed(0));
    EXPECT_EQ(detail(0), L"300");
    EXPECT_FALSE(greyed(1));
    EXPECT_EQ(detail(1), L"209");

    // The TownHall with a task offers no upgrade; its garrison row is greyed with card 33 while empty.
    city->startBuilding(KindInn, 4, false);
    ASSERT_TRUE(city->hasTask());
    city->buildingInSlot(0)->openMenu(0, 0);
    ASSERT_EQ(top().rowCount(), 2u);
    EXPECT_TRUE(greyed(0));
    EXPECT_EQ(detail(0), L"0");
    const size_t cards = RUSureDialog::instance()->requests().size();
    top().row(0)->choiceCallback(top().row(0)->choiceUserData);
    EXPECT_EQ(RUSureDialog::instance()->requests().size(), cards + 1);

    // The Barracks: recruit greyed while the garrison is full; its submenu lists the kinds the city has.
    for (int i = 0; i < 6; ++i)
        city->garrison().addUnit(std::make_unique<UnitLite>(kHuman, 0, 0, 10), true);
    city->buildingInSlot(2)->openMenu(0, 0);
    EXPECT_TRUE(greyed(0));
    city->garrison().clearUnitsQuietly();
    city->buildingInSlot(2)->openMenu(0, 0);
    ASSERT_FALSE(greyed(0));
    top().row(0)->choiceCallback(top().row(0)->choiceUserData);
    EXPECT_EQ(ContextMenuManager::instance()->levelCount(), 2u);
    EXPECT_EQ(top().rowCount(), 2u);  // infantry and the Armoury's
    top().row(1)->choiceCallback(top().row(1)->choiceUserData);
    EXPECT_EQ(panels.opened, std::vector<uint8_t>{3});

    // A free slot: the wonder row is greyed while the nation holds a wonder.
    city->cancelTask();
    setGold(kHuman, 1000);
    city->buildingInSlot(5)->openMenu(0, 0);
    ASSERT_EQ(top().rowCount(), 3u);
    EXPECT_FALSE(greyed(2));
    cities().playerCities(kHuman).ownsWonder = 1;
    city->buildingInSlot(5)->openMenu(0, 0);
    EXPECT_TRUE(greyed(2));
    ContextMenuManager::instance()->closeAll();
    EXPECT_GT(panels.hidden, 0);
    city->setStatsController(nullptr);
}

}  // namespace
