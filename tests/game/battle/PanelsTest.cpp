// The battle's information panels without a window: which panel the hover brings out, the slide,
// and the figures the three panels write (texts and colours read back from their labels).
#include "BattleFixtures.h"
#include "engine/base/Base.h"
#include "game/battle/BattleInfoPanels.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/LayersManager.h"
#include "game/world/UnitLite.h"
#include "tests/support/NullRenderer.h"


#include <gtest/gtest.h>

using namespace BattleFixtures;

namespace {

class Panels : public ::testing::Test {
protected:
    void SetUp() override
    {
        Kestra::getBase()->renderer = &renderer;
        LayersManager::instance()->createCamera();
        LayersManager::instance()->createLayers(10);
        GameModeSettings::instance()->setDifficulty(0);
        panels.build(8, 3, 7, nullptr);
    }
    void TearDown() override
    {
        panels.release();
        LayersManager::destroy();
        Kestra::getBase()->renderer = nullptr;
    }
    static std::wstring w(int v) { return std::to_wstring(v); }

    NullRenderer renderer;
    BattleBoard board{1, false};
    BattleInfoPanels panels{GameServices::fromSingletons()};
};

constexpr PanelColour kRed{255, 0, 0, 255}, kWhite{}, kGreen{0, 200, 0, 255};

TEST_F(Panels, TheHoverChoosesThePanelAndRepeatsSlideNothing)
{
    BattleUnit* own = put(board, 1, 2, 1);
    BattleUnit* enemy = put(board, 0, 2, 2);
    BattleUnit* other = put(board, 0, 4, 5);
    BattleHex* empty = board.hexAt(0, 7);
    struct Case {
        BattleHex* hovered;
        BattleHex* reference;
        bool melee, rangedMark, meleeMark;
        uint8_t mode;
        const char* what;
    };
    const Case cases[] = {
        {empty, nullptr, false, false, false, 0, "no unit: terrain"},
        {own->hex, nullptr, false, false, false, 1, "a hovered unit"},
        {empty, own->hex, false, false, false, 1, "an empty hex with a unit selected: that unit"},
        {enemy->hex, own->hex, false, true, false, 2, "a ranged target"},
        {enemy->hex, own->hex, true, false, true, 2, "a melee target with the melee flag"},
        {enemy->hex, own->hex, false, false, true, 1, "a melee target without it"},
        {other->hex, own->hex, true, false, false, 1, "an enemy that is no target"},
    };
    for (const Case& c : cases) {
        enemy->rangedTarget = c.rangedMark;
        enemy->meleeTarget = c.meleeMark;
        panels.update(c.hovered, c.reference, c.melee);
        EXPECT_EQ(panels.mode(), c.mode) << c.what;
        BattlePanel* expected = c.mode == 0   ? static_cast<BattlePanel*>(&panels.terrainInfo)
                                : c.mode == 1 ? static_cast<BattlePanel*>(&panels.unitStats)
                                              : static_cast<BattlePanel*>(&panels.estimations);
        EXPECT_EQ(panels.current(), expected) << c.what;
        // The same hover again: no panel starts a slide.
        for (BattlePanel* p : {static_cast<BattlePanel*>(&panels.unitStats), static_cast<BattlePanel*>(&panels.terrainInfo),
                               static_cast<BattlePanel*>(&panels.estimations)})
            p->slideState = IHideable::Resting;
        panels.update(c.hovered, c.reference, c.melee);
        for (BattlePanel* p : {static_cast<BattlePanel*>(&panels.unitStats), static_cast<BattlePanel*>(&panels.terrainInfo),
                               static_cast<BattlePanel*>(&panels.estimations)})
            EXPECT_EQ(p->slideState, IHideable::Resting) << c.what;
    }
    EXPECT_EQ(panels.tooltipAreas(), BattleInfoPanels::kTooltipAreas);
}

TEST_F(Panels, TheUnitTheKeysChooseShowsUntilThePointerMoves)
{
    board.setInfoPanels(&panels);
    BattleUnit* first = put(board, 0, 0, 7, {.men = 7});
    BattleUnit* second = put(board, 0, 2, 7, {.men = 5});
    BattleUnit* enemy = put(board, 1, 4, 0, {.men = 9});
    board.beginTurn(0);
    // The pointer rests on the enemy (the board's hit area is the lower part of a hex's picture).
    const float x = enemy->hex->x + 0.5f * board.hexWidth(), y = enemy->hex->y + 0.8f * board.hexHeight();
    board.onHover(x, y, true);
    const PanelLabel& men = panels.unitStats.label(BattleUnitStats::Men);
    EXPECT_EQ(men.text(), L"9") << "the hovered enemy";

    // Left chooses the side's next unit: the panel shows it, also while the pointer rests.
    board.cycle(true, 0);
    ASSERT_EQ(board.selection().selectedHex(), second->hex);
    EXPECT_EQ(panels.mode(), BattleInfoPanels::UnitMode);
    EXPECT_EQ(men.text(), L"5") << "the unit the keys chose";
    board.onHover(x, y, true);
    EXPECT_EQ(men.text(), L"5") << "a pointer at rest leaves the keys' choice";
    board.cycle(true, 0);
    ASSERT_EQ(board.selection().selectedHex(), first->hex);
    board.onHover(x, y, true);
    EXPECT_EQ(men.text(), L"7");
    // The pointer's next move shows what it is over again.
    board.onHover(x + 0.001f, y, true);
    EXPECT_EQ(men.text(), L"9");
}

TEST_F(Panels, ASlideEndsAtHomeOrRetractedAndTurnsWhereItIs)
{
    BattlePanel& panel = panels.unitStats;
    const float right = LayersManager::instance()->rightEdge();
    panel.placeHome(right - 0.6f, -0.3f, 0.7f);
    panel.slideOut();
    panel.animate(50.0f);  // 0.3 camera units a frame
    EXPECT_FLOAT_EQ(panel.offset(), 0.4f);
    EXPECT_FALSE(panel.contains(panel.homeX() + 0.5f, -0.2f)) << "no hit test while sliding";
    // Turned half-way: it goes back from where it is.
    panel.slideIn();
    panel.animate(50.0f);
    EXPECT_FLOAT_EQ(panel.offset(), 0.7f);
    panel.animate(50.0f);
    EXPECT_EQ(panel.slideState, IHideable::Resting);
    EXPECT_TRUE(panel.retracted);
    EXPECT_FLOAT_EQ(panel.offset(), 0.7f) << "laid out at the retracted offset";
    panel.slideOut();
    for (int i = 0; i < 10 && panel.slideState != IHideable::Resting; ++i)
        panel.animate(50.0f);
    EXPECT_FALSE(panel.retracted);
    EXPECT_FLOAT_EQ(panel.offset(), 0.0f) << "at home, not beyond it";
}

TEST_F(Panels, EstimationsOfAShotAndItsReply)
{
    // An archer shoots at an enemy archer three hexes away who can shoot back; a javelin man
    // with range 1 cannot.
    BattleUnit* archer = put(board, 1, 2, 1, {.unitClass = 4, .rangedAttack = 4, .range = 3, .ammunition = 5, .men = 9});
    BattleUnit* target = put(board, 0, 2, 4, {.unitClass = 4, .rangedAttack = 3, .range = 3, .ammunition = 2, .men = 7});
    target->rangedTarget = true;
    panels.update(target->hex, archer->hex, false);
    const BattleEstimations& e = panels.estimations;
    // Side 0's unit (the target) writes the right column (1), side 1's the left one.
    const int hitsRight = 60 * rangedHitValueOf(*target, *archer, 0, 0) / 100;
    const int hitsLeft = 60 * rangedHitValueOf(*archer, *target, 0, 0) / 100;
    EXPECT_EQ(e.figure(1, BattleEstimations::RangedHits).text(), w(hitsRight));
    EXPECT_EQ(e.figure(0, BattleEstimations::RangedHits).text(), w(hitsLeft));
    EXPECT_EQ(e.figure(1, BattleEstimations::Men).text(), L"7");
    EXPECT_EQ(e.figure(0, BattleEstimations::Men).text(), L"9");
    for (int column : {0, 1}) {
        EXPECT_EQ(e.figure(column, BattleEstimations::MeleeHits).text(), L"-");
        EXPECT_EQ(e.figure(column, BattleEstimations::MeleeAttack).text(), L"-");
    }
    EXPECT_NE(hitsRight, expectedHits(*target, *archer)) << "pick stats where the melee figure differs";

    // The target out of its range: no reply.
    target->range = 2;
    panels.exchangeEnded();
    panels.update(target->hex, archer->hex, false);
    EXPECT_EQ(e.figure(1, BattleEstimations::RangedHits).text(), L"-");
    // An exchange's losses show at the next hover of the same pair.
    target->men = 4;
    panels.update(target->hex, archer->hex, false);
    EXPECT_EQ(e.figure(1, BattleEstimations::Men).text(), L"7") << "the same pair is not filled again";
    panels.exchangeEnded();
    panels.update(target->hex, archer->hex, false);
    EXPECT_EQ(e.figure(1, BattleEstimations::Men).text(), L"4");

    // A modifier that takes the attack below 0 shows 0 (terrain 2 gives class 2 -1 on an attack of 0).
    BattleUnit* rider = put(board, 1, 4, 2, {.unitClass = 2, .attackVsFoot = 0, .men = 5});
    board.hexAt(4, 2)->terrain = 2;
    BattleUnit* foot = put(board, 0, 4, 3);
    foot->meleeTarget = true;
    panels.update(foot->hex, rider->hex, true);
    EXPECT_EQ(e.figure(0, BattleEstimations::MeleeAttack).text(), L"0");
    // An empty hovered hex hides the figures.
    panels.update(board.hexAt(0, 0), rider->hex, false);
    EXPECT_FALSE(e.figure(0, BattleEstimations::Men).visible());
}

TEST_F(Panels, UnitFiguresTakeTheHoveredTerrainAndItsColours)
{
    const char* rows[6] = {"........", ".......", "9.......", ".......", "........", "......."};
    paint(board, rows);
    UnitLite veteran(3, 0, 6, 10), seasoned(3, 0, 3, 10), fresh(3, 0, 1, 10);
    BattleUnit* melee = put(board, 1, 1, 1, {.unitClass = 0, .attackVsFoot = 5, .attackVsMounted = 4, .range = 0});
    const BattleUnitStats& s = panels.unitStats;
    // An empty hex of terrain 9 with the unit selected: the unit with terrain 9's modifiers.
    panels.update(board.hexAt(2, 0), melee->hex, false);
    EXPECT_EQ(s.label(BattleUnitStats::Range).text(), L"-1") << "a melee unit's range is not 254";
    EXPECT_EQ(s.label(BattleUnitStats::Range).colour(), kRed);
    EXPECT_EQ(s.label(BattleUnitStats::AttackVsFoot).text(), L"5");
    EXPECT_EQ(s.label(BattleUnitStats::AttackVsFoot).colour(), kWhite);
    EXPECT_EQ(s.label(BattleUnitStats::MovementLeft).colour(), kGreen);
    EXPECT_EQ(s.markersShown(), 0) << "a unit without a campaign unit shows no experience";
    // Terrain 1 (forest) under the unit: attacks less 1, in red; a spent unit has no movement left.
    board.hexAt(1, 1)->terrain = 1;
    melee->spent = true;
    panels.update(melee->hex, nullptr, false);
    EXPECT_EQ(s.label(BattleUnitStats::AttackVsMounted).text(), L"3");
    EXPECT_EQ(s.label(BattleUnitStats::AttackVsMounted).colour(), kRed);
    EXPECT_EQ(s.label(BattleUnitStats::MovementLeft).text(), L"0");

    const struct {
        UnitLite* source;
        int markers;
    } tiers[] = {{&fresh, 0}, {&seasoned, 1}, {&veteran, 2}};
    for (const auto& tier : tiers) {
        melee->source = tier.source;
        panels.exchangeEnded();
        panels.update(melee->hex, nullptr, false);
        EXPECT_EQ(s.markersShown(), tier.markers) << int(tier.source->experience);
    }
    melee->source = nullptr;
}

TEST_F(Panels, TerrainFiguresByClass)
{
    const char* rows[6] = {"1=#.....", ".......", "........", ".......", "........", "......."};
    paint(board, rows);
    const BattleTerrainInfo& t = panels.terrainInfo;
    panels.update(board.hexAt(0, 0), nullptr, false);
    for (int c = 0; c < 5; ++c) {
        const bool worse = c == 0 || c == 4;
        EXPECT_EQ(t.value(c, 1).text(), worse ? L"-1" : L"1") << c;
        EXPECT_EQ(t.value(c, 1).colour(), worse ? kRed : kGreen) << c;
    }
    panels.update(board.hexAt(0, 1), nullptr, false);
    EXPECT_EQ(t.shownTerrain(), 0) << "a bridge is open ground";
    panels.update(board.hexAt(0, 2), nullptr, false);
    EXPECT_EQ(t.shownTerrain(), kTerrainImpassable);
    EXPECT_EQ(t.value(3, 0).text(), L"1") << "move cost 1 shown, as the panel always did";
    EXPECT_EQ(t.value(3, 0).colour(), kGreen);
    const int writes = t.value(0, 0).writes + t.value(4, 3).writes + t.title().writes;
    panels.update(board.hexAt(0, 2), nullptr, false);
    EXPECT_EQ(t.value(0, 0).writes + t.value(4, 3).writes + t.title().writes, writes) << "a repeated pair";
}

}  // namespace
