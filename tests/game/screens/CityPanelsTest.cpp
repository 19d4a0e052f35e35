// The city screen's building and unit panels and their controller in the game's window: refunds,
// requirement rows, building times, the slide and the docking, the unit values of a city's
// recruits, the popup's choices carried out, and the panels drawn on both sides at 768 and 600 rows.
#include "game/framework/TextsManager.h"
#include "game/screens/BuildingStats.h"
#include "game/screens/CityStatsPanels.h"
#include "game/screens/CityUnitStats.h"
#include "game/ui/ShapeSite.h"
#include "game/world/ArmiesManager.h"
#include "tests/game/screens/CityKit.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using CityScreens::kComputer;
using CityScreens::kHuman;

// Exercises the city's building and unit panels in the game's window without opening the city
// screen; SetUp adds just the atlases and layers they draw with. The earlier tests fill a
// BuildingStats or CityUnitStats directly and read its text lines, while the later ones go through
// CityStatsPanels, which holds both panels and the choice popup and acts as the city view's
// controller. A panel is built first, then filled, moved by animate calls until it rests, and
// cleared or released before its city goes. The drawing tests compare frames of the same scene at
// chosen pixels.
class CityPanels : public CityScreens::Fixture {
protected:
    void SetUp() override
    {
        CityScreens::Fixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be checked here before anything is loaded.
        if (!HasFatalFailure())
            viewLayers();
    }
    void TearDown() override
    {
        layers().clearLayers();
        CityScreens::Fixture::TearDown();
    }
    static std::wstring label(uint8_t id) { return TextsManager::instance()->labelText(id); }
    // Collects the texts of the active requirement rows from top to bottom. An empty result means
    // that the panel shows no requirement at all.
    static std::vector<std::wstring> activeRows(const BuildingStats& panel)
    {
        std::vector<std::wstring> rows;
        for (size_t i = 0; i < BuildingStats::kRowCount; ++i)
            if (panel.row(i).active())
                rows.push_back(panel.row(i).text());
        return rows;
    }
    // Slides the panel until it rests.
    static void settle(CityStatsPanel& panel)
    {
        // The cap of 1000 steps keeps a panel that fails to come to rest from hanging the run; the
        // checks after the call then fail instead.
        for (int i = 0; i < 1000 && panel.state() != IHideable::Resting; ++i)
            panel.animate(16.0f);
    }
    // The barracks' building panel and the unit panel of recruit 6 slid out and at rest.
    static void showBuildingAndUnit(CityStatsPanels& panels)
    {
        panels.showBuildingKind(KindBarracks);
        panels.buildingPanel().slideOut();
        panels.showUnitStats(6);
        // Both panels start on the right. The unit panel changes sides while it is still hidden,
        // so it slides in from the left and the two do not overlap.
        panels.unitPanel().swap();
        panels.unitPanel().slideOut();
        settle(panels.buildingPanel());
        settle(panels.unitPanel());
    }
};

TEST_F(CityPanels, ADemolitionGivesBackSeventyPercentOfEveryLevelTruncated)
{
    City* city = cityWith(kHuman, {{KindTownHall, 0}, {KindWell, 2}, {KindQuarry, 0}});
    BuildingStats panel(services(), city);
    panel.build(5);
    const struct {
        uint8_t slot;
        // The Well at level 2 has cost 100 + 200 + 300 = 600, of which 70% is 420, shown as 419.
        // The Quarry at level 0 has cost 100 and gives 69 instead of 70. The truncation happens
        // once on the sum: level by level the Well would give 69 + 139 + 209 = 417.
        const wchar_t* refund;
    } cases[] = {{1, L"+419"}, {2, L"+69"}};  // gold that comes back, signed as a gain
    for (const auto& c : cases) {
        panel.showBuilding(city->buildingInSlot(c.slot), true);
        EXPECT_EQ(panel.line(3).text(), c.refund) << int(c.slot);
        EXPECT_EQ(panel.line(4).text(), L"-");
        // Levels count from 0 in the world and from 1 on the panel, so the Well's level 2 reads as
        // 3.
        EXPECT_EQ(panel.line(1).text(), label(25) + L" " + std::to_wstring(city->buildingInSlot(c.slot)->level() + 1));
    }
    // Without the refund the price lines stay blank; a free slot has no level line.
    panel.showBuilding(city->buildingInSlot(1), false);
    // An unused price line holds one space, whereas the level line of a free slot is an empty
    // string. The two are compared exactly, so they are not interchangeable.
    EXPECT_EQ(panel.line(3).text(), L" ");
    panel.showBuilding(city->buildingInSlot(3), true);
    EXPECT_EQ(panel.line(1).text(), L"");
    panel.clear();
}

TEST_F(CityPanels, RequirementRowsShowWhatTheLevelStillNeeds)
{
    const BuildingLevel townHall0{KindTownHall, 0};
    const struct {
        const char* name;
        // The cases fix when rows appear. A population alone, or one with a TownHall of level 0,
        // gives no rows. Once another building is needed the population gets a row too, unless it
        // is 0, and the TownHall of level 0 is still left out: {30, TownHall 0, Quarry 1} gives
        // "30" and "lvl 2".
        std::optional<BuildingRequirements> well0;
        std::vector<std::wstring> rows;
    } cases[] = {
        {"none", std::nullopt, {}},
        {"population alone", BuildingRequirements{30, {}}, {}},
        {"a TownHall of level 0 and a population", BuildingRequirements{30, {townHall0}}, {}},
        {"and one more building", BuildingRequirements{30, {townHall0, {KindQuarry, 1}}}, {L"30", L"lvl 2"}},
        {"five buildings, cut to four rows",
         BuildingRequirements{0, {{KindQuarry, 0}, {KindVault, 1}, {KindMarket, 0}, {KindInn, 2}, {KindMine, 0}}},
         {L"lvl 1", L"lvl 2", L"lvl 1", L"lvl 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The changed table counts only after adopt() hands it over again, so each case edits,
        // adopts and then makes its city.
        specs[KindWell].requirements[0] = c.well0;
        adopt();
        City* city = cityWith(kHuman, {{KindTownHall, 0}, {KindQuarry, 1}});
        // With 20 people against the 30 required, the population row is shown as unmet while the
        // Quarry's row is met.
        city->setPopulation(20);
        BuildingStats panel(services(), city);
        panel.build(5);
        panel.showKind(KindWell);
        EXPECT_EQ(activeRows(panel), c.rows);
        if (c.rows.size() == 2) {
            EXPECT_FALSE(panel.row(0).met()) << "20 people are fewer than 30";
            EXPECT_TRUE(panel.row(1).met()) << "the Quarry stands at level 1";
            // Each row's icon stands inside its row, right of the mark.
            for (size_t i = 0; i < 2; ++i) {
                const RequirementRow& row = panel.row(i);
                ASSERT_NE(row.icon(), nullptr);
                EXPECT_GT(row.icon()->x(), row.x());
                // 133 is in design units and must be converted before it is added to a camera
                // position.
                EXPECT_LT(row.icon()->x() + row.icon()->width(), row.x() + layers().toCameraX(133));
                EXPECT_TRUE(row.icon()->isVisible());
            }
        }
        panel.clear();
        // The panel is cleared first because it was made for this city. The next case then starts
        // with an empty list of cities.
        cities().clearCities();
    }
}

TEST_F(CityPanels, AKindTheCityHasShowsTheNextLevelsRequirementsAndTheQuarryShortensTheTime)
{
    // The two levels need different levels of the Vault, so the row text tells which entry was
    // read: "lvl 1" for a city without a Well, "lvl 3" for one whose Well stands at level 0 and
    // would go to level 1.
    specs[KindWell].requirements[0] = BuildingRequirements{0, {{KindVault, 0}}};
    specs[KindWell].requirements[1] = BuildingRequirements{0, {{KindVault, 2}}};
    adopt();
    City* plain = cityWith(kHuman, {{KindTownHall, 0}});
    City* built = cityWith(kHuman, {{KindTownHall, 0}, {KindWell, 0}, {KindQuarry, 1}});
    BuildingStats panel(services(), plain);
    panel.build(5);
    panel.showKind(KindWell);
    EXPECT_EQ(activeRows(panel), std::vector<std::wstring>{L"lvl 1"});
    EXPECT_EQ(panel.line(3).text(), L"100");
    EXPECT_EQ(panel.line(4).text(), L"2");
    EXPECT_EQ(panel.line(2).text(), label(15));
    EXPECT_EQ(panel.line(5).text(), label(14));
    // The same panel is pointed at the second city. Its lines are then filled by a new showKind
    // call before they are read.
    panel.setCity(built);
    panel.showKind(KindWell);
    EXPECT_EQ(activeRows(panel), std::vector<std::wstring>{L"lvl 3"}) << "the level-1 requirements";
    EXPECT_EQ(panel.line(4).text(), L"1") << "2 turns less the Quarry's 2 is shown as 1";
    panel.clear();
}

TEST_F(CityPanels, SlidesReverseMidWayAndSwappingWhileHiddenKeepsThePanelOutOfView)
{
    City* city = cityWith(kHuman, {{KindTownHall, 0}});
    BuildingStats panel(services(), city);
    panel.build(5);
    const float right = layers().rightEdge(), left = layers().leftEdge();
    const float width = panel.background()->width();
    EXPECT_TRUE(panel.isHidden());
    EXPECT_GT(panel.background()->x(), right) << "hidden beyond the right edge";

    panel.slideOut();
    // One short step, enough to start the slide but not to finish it, as the state check after it
    // confirms.
    panel.animate(20.0f);
    ASSERT_EQ(panel.state(), IHideable::SlidingOut);
    const float midway = panel.background()->x();
    EXPECT_LT(midway, right + layers().toCameraX(427));
    // This is the centre of the panel where it stands now, so contains() can refuse it only
    // because of the sliding state and not because of the position.
    const float inside = midway + width / 2, down = panel.background()->y() + panel.background()->height() / 2;
    EXPECT_FALSE(panel.contains(inside, down)) << "nothing is hit while sliding";
    panel.slideIn();
    // A single small step must already move the panel back to the right. A slide that first ran to
    // its end would still be moving left here.
    panel.animate(5.0f);
    EXPECT_GT(panel.background()->x(), midway) << "reversed at once";
    settle(panel);
    EXPECT_TRUE(panel.isHidden());

    panel.slideOut();
    settle(panel);
    EXPECT_FALSE(panel.isHidden());
    EXPECT_FLOAT_EQ(panel.background()->x(), right - width);
    EXPECT_TRUE(panel.contains(right, panel.background()->y())) << "edges included";
    // One design unit left of the resting panel is outside, which together with the check before
    // it pins down the hit area's edges.
    EXPECT_FALSE(panel.contains(right - width - layers().toCameraX(1), panel.background()->y()));

    panel.slideIn();
    settle(panel);
    // The swap happens at rest and hidden, so the panel has to jump from beyond the right edge to
    // beyond the left one without being seen.
    panel.swap();
    EXPECT_TRUE(panel.isHidden());
    EXPECT_LT(panel.background()->x() + width, left) << "hidden beyond the left edge now";
    panel.slideOut();
    panel.animate(16.0f);
    // At rest on the left the panel's right edge is at left + width. Being short of that after one
    // step means that it approaches from the left.
    EXPECT_LT(panel.background()->x() + width, left + width) << "it comes in from the left";
    settle(panel);
    EXPECT_FLOAT_EQ(panel.background()->x(), left);
    panel.clear();
}

TEST_F(CityPanels, AFortifiedCitysRecruitsAreOneTierStrongerAndAlwaysTenMen)
{
    City* plain = cityWith(kHuman, {{KindTownHall, 0}});
    City* fortified = cityWith(kHuman, {{KindTownHall, 0}, {KindFortification, 1}});
    CityUnitStats a(services(), plain), b(services(), fortified);
    const uint8_t atlas = a.armyAtlas();
    // The army atlas depends on the nation's player id. Both cities belong to the human, so both
    // panels use the same atlas.
    EXPECT_EQ(atlas, 8 + PlayersManager::instance()->idOfKey(GameData::TribeKey(kHuman)));
    a.build(5);
    b.build(5);
    EXPECT_TRUE(AtlasesManager::instance()->isLoaded(atlas));
    EXPECT_EQ(a.picture(), nullptr) << "no picture before the first fill";
    for (int type : {0, 6, 22}) {
        SCOPED_TRACE(type);
        a.fill(type);
        b.fill(type);
        ASSERT_NE(a.picture(), nullptr);
        // Expected values come from the game's own unit table, so changing a unit's numbers does
        // not break the test. Only the steps added by the Fortification are fixed here: melee and
        // second attack one higher, defence the same.
        const UnitTypeStats* row = ArmiesManager::instance()->unitTypeStats(type);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(a.line(0).text(), TextsManager::instance()->unitName(uint8_t(type)));
        EXPECT_EQ(a.line(4).text(), L"100");
        EXPECT_EQ(a.line(6).text(), std::to_wstring(row->meleeAttack));
        EXPECT_EQ(b.line(6).text(), std::to_wstring(row->meleeAttack + 1)) << "melee, one tier up";
        EXPECT_EQ(b.line(7).text(), std::to_wstring(row->secondAttack + 1));
        EXPECT_EQ(b.line(9).text(), std::to_wstring(row->defence)) << "tier 1 leaves the defence";
        EXPECT_EQ(a.line(8).text(), L"10");
        EXPECT_EQ(b.line(8).text(), L"10");
    }
    a.clear();
    b.clear();
    // The repeated clear of the first panel must do no harm. The shared atlas is expected to be
    // gone once both panels have given up their load.
    a.clear();
    EXPECT_FALSE(AtlasesManager::instance()->isLoaded(atlas)) << "each clear unloads what its build loaded, once";
}

TEST_F(CityPanels, ThePopupsChoiceIsOrderedExplainedOrKeptOpen)
{
    // The Barracks recruits anything, the building groups hold one of each: built, buildable
    // (with gold) and not buildable (the Vault needs a Quarry of level 2).
    specs[KindVault].requirements[0] = BuildingRequirements{0, {{KindQuarry, 2}}};
    adopt();
    const struct {
        const char* name;
        uint8_t kind;  // of the popup
        // A building kind to highlight, or -1 to keep the choice the popup opens with.
        int code;      // highlighted
        uint16_t gold;
        // The three outcomes are independent. A recruitment is ordered and still brings a card,
        // the repeat question; a building the city already has brings neither an order nor a card
        // and leaves the popup open.
        bool ordered, card, staysOpen;
    } cases[] = {
        {"a building the city has", 0, KindWell, 5000, false, false, true},
        {"a building it can build", 0, KindMarket, 5000, true, false, false},
        {"a building it cannot build", 0, KindVault, 5000, false, true, false},
        {"a unit it can recruit", 2, -1, 5000, true, true, false},
        {"a unit it cannot afford", 2, -1, 0, false, true, false},
    };
    // The confirm button and Enter must lead to the same result, so the whole table runs once for
    // each.
    for (bool byButton : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (byButton ? ", the confirm button" : ", Enter"));
            City* city = cityWith(kHuman, {{KindTownHall, 2}, {KindWell, 0}, {KindBarracks, 0}});
            city->setPopulation(60);
            setGold(kHuman, c.gold);
            // Slot 3 is the first free one after the three buildings, and an ordered building has
            // to land there.
            city->selectSlot(3);
            // Held by pointer so that the controller can be destroyed inside the loop and the city
            // view checked afterwards.
            auto panels = std::make_unique<CityStatsPanels>(services(), city);
            // The constructor alone registers the panels with the city view, before build() is
            // called.
            EXPECT_EQ(CityView::of(services(), *city).statsController(), panels.get());
            panels->build(5);
            panels->openChoiceKind(c.kind);
            CityChoicePopup* popup = panels->popup();
            ASSERT_NE(popup, nullptr);
            if (c.code >= 0) {
                const auto& codes = popup->codes();
                const auto at = std::find(codes.begin(), codes.end(), uint8_t(c.code));
                ASSERT_NE(at, codes.end());
                // moveHighlight takes a position in the popup's list and not a building kind,
                // hence the search through the codes.
                popup->moveHighlight(uint8_t(at - codes.begin()));
            }
            // The dialog keeps its requests from one case to the next, so new cards are found by
            // comparing counts.
            const size_t cardsBefore = dialog().requests().size();
            bool used = false;
            if (byButton) {
                const SpriteHandle* face = popup->confirmButton()->face();
                used = panels->handleClick(face->x() + face->width() / 2, face->y() + face->height() / 2);
            } else {
                used = panels->confirmChoice();
            }
            // The input counts as used even when nothing is ordered; otherwise it would go on to
            // the screen behind the popup.
            EXPECT_TRUE(used);
            EXPECT_EQ(city->hasTask(), c.ordered);
            if (c.ordered && c.kind == 0) {
                EXPECT_EQ(city->task().slot, 3) << "built in the selected slot";
            }
            EXPECT_EQ(dialog().requests().size() > cardsBefore, c.card)
                << "a recruit asks whether to repeat; what cannot be had is explained";
            // The popup is asked for again because the choice may have closed it; the earlier
            // pointer must not be used after the confirmation.
            EXPECT_EQ(panels->popup() != nullptr, c.staysOpen);
            panels->release();
            panels.reset();
            // The city view can be reached after its controller is destroyed, so a pointer left
            // behind there would dangle.
            EXPECT_EQ(CityView::of(services(), *city).statsController(), nullptr) << "the city forgets a controller that is gone";
            cities().clearCities();
        }
    }
}

TEST_F(CityPanels, AClickOutsideThePopupClosesItAndFallsThroughWhileAPressIsSwallowed)
{
    City* city = cityWith(kHuman, {{KindTownHall, 0}, {KindBarracks, 0}});
    CityStatsPanels panels(services(), city);
    panels.build(5);
    // A point two design units inside the bottom right corner, on the screen but clear of the
    // popup.
    const float outsideX = layers().rightEdge() - layers().toCameraX(2),
                outsideY = layers().bottomEdge() - layers().toCameraY(2);
    for (uint8_t kind : {uint8_t(1), uint8_t(3)}) {
        panels.openChoiceKind(kind);
        ASSERT_NE(panels.popup(), nullptr);
        // Press and click differ on purpose: the press outside is taken and leaves the popup open,
        // and the click that follows closes it and returns false so that the screen can act on it.
        EXPECT_TRUE(panels.pressAt(outsideX, outsideY));
        EXPECT_NE(panels.popup(), nullptr);
        // The cell belongs to the open popup, so its position is read before the click outside
        // closes it.
        const CityChoicePopup::Cell& cell = panels.popup()->cells()[1];
        const float inCellX = cell.x + cell.frame->width() / 2, inCellY = cell.y + cell.frame->height() / 2;
        EXPECT_TRUE(panels.handleClick(inCellX, inCellY)) << "a cell keeps the popup";
        ASSERT_NE(panels.popup(), nullptr);
        EXPECT_EQ(panels.popup()->highlighted(), 1);
        EXPECT_FALSE(panels.handleClick(outsideX, outsideY));
        EXPECT_EQ(panels.popup(), nullptr);
    }
    EXPECT_FALSE(panels.pressAt(outsideX, outsideY)) << "without a popup the press is the screen's";
    // Escape closes without a choice and the building panel shows the selected building.
    panels.openChoiceKind(0);
    panels.escapeChoice();
    EXPECT_EQ(panels.popup(), nullptr);
    EXPECT_FALSE(city->hasTask());
    // Closing without a choice must not leave the panel on a building looked at in the popup; it
    // returns to the selected one.
    EXPECT_EQ(panels.buildingPanel().line(0).text(),
              TextsManager::instance()->buildingName(uint8_t(city->selectedBuilding()->kind())));
    panels.release();
}

TEST_F(CityPanels, TheBuildingPanelDocksAwayFromTheSlot)
{
    City* city = cityWith(kHuman, {{KindTownHall, 0}});
    CityStatsPanels panels(services(), city);
    panels.build(5);
    // Slots 2, 3, 6 and 7 send the panel to the left and the others to the right, in pairs that
    // repeat every four slots. The city has no building in slots 6 and 7; docking goes by the
    // number alone.
    const bool left[8] = {false, false, true, true, false, false, true, true};
    for (uint8_t slot = 0; slot < 8; ++slot) {
        panels.dockForSlot(slot);
        EXPECT_EQ(panels.buildingPanel().swapped(), left[slot]) << int(slot);
    }
    panels.release();
}

TEST_F(CityPanels, BothPanelsDrawnOnEitherSide)
{
    for (int height : {768, 600}) {
        SCOPED_TRACE(height);
        useHeight(height);
        // The layers were created for the previous window height and have to be made again before
        // anything is placed on them.
        layers().clearLayers();
        layers().createLayers(6);
        City* city = cityWith(kComputer, {{KindTownHall, 1}, {KindBarracks, 0}});
        CityStatsPanels panels(services(), city);
        panels.build(5);
        // Taken while both panels are still hidden, as the baseline for finding what the panels
        // paint.
        const TestSupport::Frame empty = drawLayers();
        showBuildingAndUnit(panels);
        ASSERT_FALSE(panels.buildingPanel().isHidden());
        ASSERT_FALSE(panels.unitPanel().isHidden());
        const TestSupport::Frame frame = drawLayers();
        keep(frame, "city-panels-" + std::to_string(height));
        // The building panel against the right edge, the unit panel against the left one, both
        // from 30 design units below the reference line.
        const int top = pixelY(panels.buildingPanel().originY());
        // The taller window has 168 more rows, and half of them, 84, go above the reference line:
        // 140 at 768 rows against 56 at 600.
        EXPECT_NEAR(top, height == 768 ? 84 + 56 : 56, 1);
        const int panelWidth = layers().toPixelsX(panels.buildingPanel().background()->width());
        // Samples a point six pixels inside the panel's left edge. The difference is summed over
        // three channels, so more than 30 means that something was painted there.
        EXPECT_GT(difference(empty, frame, 1024 - panelWidth + 6, top + 8), 30)
            << "building panel: " << TestSupport::saveFailedFrame(frame);
        EXPECT_GT(difference(empty, frame, 6, top + 8), 30) << "unit panel: " << TestSupport::saveFailedFrame(frame);
        // Column 512 is the middle of the 1024 pixel wide window, which neither panel reaches.
        EXPECT_LT(difference(empty, frame, 512, top + 8), 3) << "nothing between them";
        // The unit's picture 40 pixels in, 27 down.
        const SpriteHandle* picture = panels.unitPanel().picture();
        ASSERT_NE(picture, nullptr);
        EXPECT_NEAR(pixelX(picture->x()), 40, 1);
        EXPECT_NEAR(pixelY(picture->y()), top + 27, 1);
        // The tooltips stand on the panels: the building's gold, the unit's melee attack, and
        // nothing between them.
        const auto tooltipAt = [&](const SpriteHandle& origin, int x, int y) {
            panels.hover(origin.x() + layers().toCameraX(x), origin.y() + layers().toCameraY(y));
            const auto* tooltip = input().tooltip();
            // The question mark stands for no tooltip at all and keeps that apart from a blank
            // tooltip, whose text is one space.
            return tooltip ? tooltip->text() : std::wstring(L"?");
        };
        EXPECT_EQ(tooltipAt(*panels.buildingPanel().background(), 100, 175), label(57));
        EXPECT_EQ(tooltipAt(*panels.unitPanel().background(), 100, 215), label(73));
        EXPECT_EQ(tooltipAt(*panels.unitPanel().background(), 500, 215), L" ") << "a blank tooltip";
        panels.release();
        cities().clearCities();
    }
}

// The building and unit panels hide what lies behind them: each panel drawn over nothing and over
// white, its inside the same.
TEST_F(CityPanels, TheBuildingAndUnitPanelsHideWhatIsBehindThem)
{
    City* city = cityWith(kComputer, {{KindTownHall, 1}, {KindBarracks, 0}});
    CityStatsPanels panels(services(), city);
    panels.build(5);
    showBuildingAndUnit(panels);
    const TestSupport::Frame overNothing = drawLayers();
    // The panels stay where they are and only the background changes, so a difference inside a
    // panel means that the background shows through.
    const TestSupport::Frame overWhite = drawnOverWhite([&] { return drawLayers(); });
    keep(overWhite, "city-panels-over-white");
    for (const CityStatsPanel* panel : {static_cast<const CityStatsPanel*>(&panels.buildingPanel()),
                                        static_cast<const CityStatsPanel*>(&panels.unitPanel())}) {
        const int most = mostInside(*panel->background(),
                                    [&](int x, int y) { return difference(overNothing, overWhite, x, y); });
        // The limit of 3 is a sum over three channels, which leaves room for a rounding step of
        // one in each.
        EXPECT_LE(most, 3) << (panel == &panels.buildingPanel() ? "building panel " : "unit panel ")
                           << TestSupport::saveFailedFrame(overWhite);
    }
    panels.release();
}

}  // namespace
