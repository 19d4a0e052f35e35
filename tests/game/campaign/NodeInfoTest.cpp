// The hover card without a window: what it shows as the pointer moves over hexes (rebuilt only when
// the object or the player's knowledge of it changes), its unit slots (emptied past the last unit,
// hidden foreign units, the strength bar in fractions of ten men, experience markers, half
// transparent empty units), refresh; and the campaign menu's pulse at a fixed frame time.
#include "game/campaign/CampaignMenu.h"
#include "game/campaign/CampaignNodeInfo.h"
#include "game/framework/GInputManager.h"
#include "game/framework/SpriteHandle.h"
#include "game/ui/ShapeSite.h"
#include "tests/game/campaign/CampaignFixture.h"

using namespace CampaignTest;
using WorldTest::hex;

namespace {

class NodeInfoTest : public CampaignFixture {
protected:
    NodeInfoTest()
    {
        makeMap(8, 6);
        viewer = addPlayer(1);
        other = addPlayer(2);
        layers().createLayers(9);
        card.build(6);
        card.setHexMap(map.get());
    }
    // The pointer in the middle of the hex's cell, then one frame of the card.
    void hover(int x, int y, float nudge = 0.0f)
    {
        const MapPoint at = map->nodeAtPos(hex(x, y))->screenPosition();
        GInputManager::instance()->pointerPosition = {at.x + layers().toCameraX(38) + nudge,
                                                      at.y + layers().toCameraY(33)};
        card.update(viewer);
    }
    static Army* armyOf(int owner, uint16_t at, const std::vector<std::pair<uint8_t, uint8_t>>& units)
    {
        auto army = std::make_unique<Army>(owner, false, 0);
        for (auto [experience, men] : units)
            army->addUnit(std::make_unique<UnitLite>(owner, 0, experience, men), true);
        return ArmiesManager::instance()->addArmy(std::move(army), at);
    }

    CampaignNodeInfo card{CampaignServices::fromSingletons()};
    Player* viewer;
    Player* other;
};

TEST_F(NodeInfoTest, TheCardFollowsWhatIsUnderThePointerAndIsRebuiltOnlyWhenThatChanges)
{
    Army* own = addArmy(1, hex(2, 2), {0, 0});
    Army* foreign = addArmy(2, hex(5, 2), {0, 0, 0});
    struct Step {
        const char* what;
        int x, y;
        float nudge;
        int kind;
        bool known;
        unsigned builds;
    };
    const Step steps[] = {
        {"an empty hex", 0, 0, 0, CampaignNodeInfo::KindNone, false, 0},
        {"an own army", 2, 2, 0, CampaignNodeInfo::KindArmy, true, 1},
        {"the same army, the pointer moved", 2, 2, 0.01f, CampaignNodeInfo::KindArmy, true, 1},
        {"a foreign army", 5, 2, 0, CampaignNodeInfo::KindArmy, false, 2},
        {"an empty hex again", 0, 0, 0, CampaignNodeInfo::KindNone, false, 2},
        {"back on the foreign army", 5, 2, 0, CampaignNodeInfo::KindArmy, false, 3},
    };
    for (const Step& s : steps) {
        hover(s.x, s.y, s.nudge);
        EXPECT_EQ(card.kind(), s.kind) << s.what;
        if (s.kind != CampaignNodeInfo::KindNone) {
            EXPECT_EQ(card.isKnown(), s.known) << s.what;
        }
        EXPECT_EQ(card.buildCount(), s.builds) << s.what;
    }
    EXPECT_EQ(card.shownArmy(), foreign);
    EXPECT_TRUE(card.slot(0).isHiddenUnit());
    EXPECT_EQ(card.slot(0).bar(), nullptr);
    EXPECT_EQ(card.slot(0).frame(), nullptr);
    EXPECT_FALSE(card.slot(0).marker(0)->isVisible());
    // Spied on while hovered: the known card at once.
    foreign->addSpiedBy(viewer);
    hover(5, 2);
    EXPECT_TRUE(card.isKnown());
    EXPECT_EQ(card.buildCount(), 4u);
    EXPECT_FALSE(card.slot(0).isHiddenUnit());
    // Switched off by the screen: hidden, and nothing remembered.
    card.setEnabled(false);
    card.update(viewer);
    EXPECT_EQ(card.kind(), CampaignNodeInfo::KindNone);
    EXPECT_EQ(card.shownArmy(), nullptr);
    (void)own;
}

TEST_F(NodeInfoTest, TheArmyGivenOrdersHasNoCardAndAPointerOutsideTheWindowRestsOnNothing)
{
    Army* own = addArmy(1, hex(2, 2), {0, 0});
    addCity(2, hex(5, 2));
    // The selected army shows no card of its own over the hexes it may act on; the others do.
    card.setOrderedArmy(own);
    hover(2, 2);
    EXPECT_EQ(card.kind(), CampaignNodeInfo::KindNone);
    hover(5, 2);
    EXPECT_EQ(card.kind(), CampaignNodeInfo::KindCity);
    card.setOrderedArmy(nullptr);
    hover(2, 2);
    EXPECT_EQ(card.kind(), CampaignNodeInfo::KindArmy);
    // A city's card goes when the pointer leaves the window, and comes back when it returns.
    hover(5, 2);
    ASSERT_EQ(card.kind(), CampaignNodeInfo::KindCity);
    GInputManager::instance()->pointerInside = false;
    card.update(viewer);
    EXPECT_EQ(card.kind(), CampaignNodeInfo::KindNone);
    GInputManager::instance()->pointerInside = true;
    hover(5, 2);
    EXPECT_EQ(card.kind(), CampaignNodeInfo::KindCity);
}

TEST_F(NodeInfoTest, SlotsShowTheUnitsAndEmptyThoseAfterTheLast)
{
    Army* six = armyOf(1, hex(2, 2), {{0, 10}, {2, 5}, {5, 0}, {0, 10}, {0, 10}, {0, 10}});
    Army* four = armyOf(1, hex(4, 2), {{0, 10}, {0, 10}, {0, 10}, {0, 10}});
    hover(2, 2);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_TRUE(card.slot(i).isShown()) << i;
    // 33 pixels for ten men: five men make 16.5, none an empty bar.
    EXPECT_FLOAT_EQ(card.slot(1).bar()->width(), layers().toCameraX(1) * 16.5f);
    EXPECT_FLOAT_EQ(card.slot(2).bar()->width(), 0.0f);
    // Experience 0, 2 and 5: no marker, one, two.
    EXPECT_FALSE(card.slot(0).marker(0)->isVisible());
    EXPECT_TRUE(card.slot(1).marker(0)->isVisible());
    EXPECT_FALSE(card.slot(1).marker(1)->isVisible());
    EXPECT_TRUE(card.slot(2).marker(0)->isVisible());
    EXPECT_TRUE(card.slot(2).marker(1)->isVisible());
    // No men: portrait and frame half transparent.
    EXPECT_EQ(Toolkit::alphaOf(*card.slot(2).portrait()), 127);
    EXPECT_EQ(Toolkit::alphaOf(*card.slot(2).frame()), 127);
    EXPECT_EQ(Toolkit::alphaOf(*card.slot(1).portrait()), 255);

    hover(4, 2);
    EXPECT_TRUE(card.slot(3).isShown());
    EXPECT_FALSE(card.slot(4).isShown());
    EXPECT_FALSE(card.slot(5).isShown());
    // A refresh does the same after the card of six, and nothing without a node.
    card.refresh(viewer, map->nodeAtPos(six->position()));
    EXPECT_TRUE(card.slot(5).isShown());
    card.refresh(viewer, map->nodeAtPos(four->position()));
    EXPECT_FALSE(card.slot(4).isShown());
    EXPECT_FALSE(card.slot(5).isShown());
    card.refresh(viewer, nullptr);
    EXPECT_EQ(card.shownArmy(), four);
}

TEST_F(NodeInfoTest, AForeignCitysCardShowsItsOwnersGoldAndAQuestionMarkAndRefreshKeepsUpdatesRule)
{
    City* city = addCity(2, hex(3, 3));
    city->garrison().addUnit(std::make_unique<UnitLite>(2, 0, 0, 10), true);
    hover(3, 3);
    EXPECT_EQ(card.kind(), CampaignNodeInfo::KindCity);
    EXPECT_FALSE(card.isKnown());
    EXPECT_EQ(card.figure(2)->text(), L"?");
    EXPECT_TRUE(card.slot(0).isHiddenUnit());
    EXPECT_FALSE(card.slot(1).isShown());
    // A spied city is known to the refresh as to the update: the known card.
    city->addSpiedBy(viewer);
    card.refresh(viewer, map->nodeAtPos(hex(3, 3)));
    EXPECT_TRUE(card.isKnown());
    EXPECT_NE(card.figure(2)->text(), L"?");
    const unsigned builds = card.buildCount();
    hover(3, 3);
    EXPECT_EQ(card.buildCount(), builds);
}

TEST_F(NodeInfoTest, AKnownCityRecruitingShowsItsRecruitAfterTheGarrisonWhileThereIsRoom)
{
    City* city = addCity(1, hex(3, 3));
    CitiesManager::instance()->playerCities(1).gold = 5000;
    ASSERT_TRUE(city->startRecruiting(0, {.repeat = false, .ai = true}));
    for (int i = 0; i < 5; ++i)
        city->garrison().addUnit(std::make_unique<UnitLite>(1, 0, 0, 10), true);
    hover(3, 3);
    ASSERT_EQ(card.kind(), CampaignNodeInfo::KindCity);
    EXPECT_TRUE(card.isKnown());
    // The recruit is a half-transparent sixth portrait with an empty bar.
    ASSERT_TRUE(card.slot(5).isShown());
    EXPECT_EQ(Toolkit::alphaOf(*card.slot(5).portrait()), 127);
    EXPECT_FLOAT_EQ(card.slot(5).bar()->width(), 0.0f);
    EXPECT_EQ(Toolkit::alphaOf(*card.slot(4).portrait()), 255);
    // A full garrison leaves no room for it.
    city->garrison().addUnit(std::make_unique<UnitLite>(1, 0, 0, 10), true);
    card.refresh(viewer, map->nodeAtPos(hex(3, 3)));
    EXPECT_EQ(Toolkit::alphaOf(*card.slot(5).portrait()), 255);
}

TEST_F(NodeInfoTest, TheMenusHighlightPulsesBetweenItsBoundsAtAnyFrameTime)
{
    CampaignMenu menu(CampaignServices::fromSingletons(), nullptr);
    std::vector<int> effects;
    menu.setEffectPlayer([&](int e) { effects.push_back(e); });
    menu.attach(8);
    GInputManager::instance()->pointerPosition = {-1000.0f, -1000.0f};
    timer.step(16.0f);
    menu.handleInput(-1000.0f, -1000.0f);
    // The first step lifts it from 0 to 0.1; it rises by 0.0007 a millisecond and turns at 0.6.
    EXPECT_FLOAT_EQ(menu.pulseAlpha(), 0.1f);
    EXPECT_EQ(menu.focusedButton(), CampaignMenu::kEndTurnButton);
    timer.step(100.0f);
    menu.handleInput(-1000.0f, -1000.0f);
    EXPECT_NEAR(menu.pulseAlpha(), 0.17f, 1e-5f);
    float last = menu.pulseAlpha();
    bool turned = false;
    for (int i = 0; i < 200; ++i) {
        timer.step(i % 7 == 0 ? 5000.0f : 16.0f);
        menu.handleInput(-1000.0f, -1000.0f);
        EXPECT_GE(menu.pulseAlpha(), CampaignMenu::kPulseLow);
        EXPECT_LE(menu.pulseAlpha(), CampaignMenu::kPulseHigh);
        turned = turned || menu.pulseAlpha() < last;
        last = menu.pulseAlpha();
    }
    EXPECT_TRUE(turned);
    EXPECT_TRUE(effects.empty());
    menu.detach();
    EXPECT_FALSE(menu.handleInput(0, 0));
}

}  // namespace
