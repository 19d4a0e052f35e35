// The unit card and the army spy screen in the game's window over the built run folder: numbers
// and badges by experience tier, the portrait handed over, tooltips only while the card shows, the
// cells and their men bars, the pointer's marker, the title, the way out, screenshots, and a full
// army whole inside the window.
#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TextsManager.h"
#include "game/screens/ArmiesSpyScreen.h"
#include "game/screens/ScreenRenders.h"
#include "game/screens/UnitStatsCard.h"
#include "tests/game/screens/ArmyScreensKit.h"
#include "tests/game/screens/WindowEdgesKit.h"

#include <algorithm>

namespace {

using ArmyScreens::Fixture;
using TestSupport::Rgb;
using namespace ScreenLayout;

// Works on a bare card with no screen around it, so each test creates the layers, attaches the
// card to them and releases it at the end.
class UnitCard : public Fixture {
protected:
    // Compares addresses only and never follows the pointer, so it can be asked about a node that
    // has already been destroyed.
    static bool onLayer(uint8_t layer, const void* node)
    {
        const auto& children = LayersManager::instance()->layer(layer)->children();
        return std::any_of(children.begin(), children.end(), [&](const auto& child) { return child.get() == node; });
    }
    // Makes a new sprite on each call and gives up its ownership. The tests need a portrait they
    // can tell apart by its node, not one that matches the unit's type.
    static std::unique_ptr<SpriteHandle> portrait() { return AtlasesManager::instance()->createSprite(6, 47); }
};

TEST_F(UnitCard, NumbersAndBadgesFollowTheUnitsTier)
{
    layers().createLayers(2);
    UnitStatsCard card(services(), 2);
    card.attach(0, 1, nullptr);
    EXPECT_FALSE(card.isShown());
    const TextsManager* texts = TextsManager::instance();
    for (int type : {0, 13, 22}) {
        // One experience value for each tier: 0 gives tier 0, 2 gives tier 1, and 5 gives tier 2,
        // since 5 / 2 rounds down to 2.
        for (uint8_t experience : {0, 2, 5}) {
            SCOPED_TRACE(std::to_string(type) + " at experience " + std::to_string(experience));
            UnitLite unit(kKey, type, experience, 7);
            card.showUnit(unit, portrait());
            const int tier = experience / 2 > 2 ? 2 : experience / 2;
            const UnitTypeStats stats = ArmiesManager::instance()->unitTypeStats(type, tier);
            // With an empty unit table every stat would be 0 and the comparisons below could pass
            // without proving anything, so the test stops here.
            ASSERT_NE(stats.meleeAttack + stats.defence, 0) << "the run folder's unit table";
            // In the order of the card's texts 2 to 9, hence the n - 2 below: text 4 is compared
            // with expected[2], the 7 men given to the unit.
            const int expected[8] = {stats.meleeAttack, stats.secondAttack, 7,           stats.defence,
                                     stats.movement,    stats.rangedAttack, stats.range, stats.ammunition};
            for (size_t n = 2; n < 10; ++n)
                EXPECT_EQ(card.text(n)->text(), std::to_wstring(expected[n - 2])) << "number " << n;
            EXPECT_EQ(card.text(0)->text(), texts->unitName(uint8_t(type)));
            // The badges add up: none at tier 0, the first at tier 1, both at tier 2.
            EXPECT_EQ(card.badge(0)->isVisible(), tier >= 1);
            EXPECT_EQ(card.badge(1)->isVisible(), tier >= 2);
        }
    }
    // The bonus shows: the same type at tier 2 is stronger than at tier 0.
    const UnitTypeStats base = ArmiesManager::instance()->unitTypeStats(0, 0);
    const UnitTypeStats veteran = ArmiesManager::instance()->unitTypeStats(0, 2);
    EXPECT_GT(veteran.meleeAttack + veteran.defence, base.meleeAttack + base.defence);
    card.release();
}

TEST_F(UnitCard, ThePortraitIsReplacedAndTheBadgesStayAboveIt)
{
    layers().createLayers(2);
    UnitStatsCard card(services(), 0);
    card.attach(0, 1, nullptr);
    UnitLite unit(kKey, 4, 5, 10);
    card.showUnit(unit, portrait());
    // Kept only as an address to look for, because the next showUnit replaces the portrait it
    // belongs to.
    const void* first = card.portrait()->node();
    ASSERT_TRUE(onLayer(1, first));
    card.showUnit(unit, portrait());
    EXPECT_FALSE(onLayer(1, first)) << "the old portrait left the layer";
    EXPECT_TRUE(onLayer(1, card.portrait()->node()));
    const auto& children = layers().layer(1)->children();
    // A node's index in the layer's child list. The badges have to come later in the list than the
    // portrait, even after the portrait was replaced and so added after them.
    const auto at = [&](const void* node) {
        return std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == node; }) -
               children.begin();
    };
    EXPECT_GT(at(card.badge(0)->node()), at(card.portrait()->node()));
    EXPECT_FLOAT_EQ(card.portrait()->x(), card.originX() + px(5));

    const size_t before = children.size();
    // A null portrait removes the old one and nothing else: the layer loses exactly one child,
    // while the card and its name stay visible.
    card.showPortrait(nullptr);
    EXPECT_EQ(card.portrait(), nullptr);
    EXPECT_EQ(layers().layer(1)->children().size(), before - 1);
    EXPECT_TRUE(card.isShown());
    EXPECT_TRUE(card.text(0)->visible);
    card.release();
    EXPECT_EQ(layers().layer(1)->children().size(), 0u) << "release takes everything off";
}

TEST_F(UnitCard, TooltipsAnswerOnlyWhileTheCardShows)
{
    layers().createLayers(2);
    UnitStatsCard card(services(), 2);
    card.attach(0, 1, nullptr);
    const TextsManager* texts = TextsManager::instance();
    const float x = card.originX(), y = card.originY();
    // Strictly inside the first and the last area, on the first's border, and outside.
    const float firstX = x + px(50), firstY = y + py(180);
    const float lastX = x + px(158), lastY = y + py(315);
    card.pointerMove(firstX, firstY);
    // A single space is the blank tooltip. An empty string would mean that the input manager has
    // no tooltip text object at all.
    EXPECT_EQ(tooltip(), L" ") << "hidden: no tooltip";

    UnitLite unit(kKey, 2, 0, 10);
    card.showUnit(unit, nullptr);
    card.pointerMove(firstX, firstY);
    EXPECT_EQ(tooltip(), texts->labelText(73));
    card.pointerMove(lastX, lastY);
    EXPECT_EQ(tooltip(), texts->labelText(80));
    // Same height as the hit in the first area, with x moved to the card's left edge, so only the
    // horizontal border decides the result.
    card.pointerMove(x + px(0), firstY);
    EXPECT_EQ(tooltip(), L" ") << "a border is not inside";
    // Brings a tooltip back first, so that hide() has something to clear.
    card.pointerMove(lastX, lastY);
    card.hide();
    EXPECT_EQ(tooltip(), L" ") << "hiding clears the tooltip";
    card.pointerMove(firstX, firstY);
    EXPECT_EQ(tooltip(), L" ");
    card.release();
}

class SpyScreen : public Fixture {
protected:
    // The screen is given a plain pointer and the test keeps the army. In the loops below the
    // screen is therefore popped before the army goes out of scope.
    ArmiesSpyScreen* openSpy(Army* shown, uint8_t bareTitle = 0)
    {
        return open(new ArmiesSpyScreen(services(), shown, bareTitle));
    }
};

TEST_F(SpyScreen, CellsStandThreeToARowWithBarsByMen)
{
    // No unit, one full row and two full rows.
    for (size_t count : {0u, 3u, 6u}) {
        SCOPED_TRACE(count);
        auto shown = army({});
        // The men rise by two for each cell, from 0 to 10, so six units cover every bar from empty
        // to full.
        for (size_t i = 0; i < count; ++i)
            shown->restoreUnit(std::make_unique<UnitLite>(kKey, int(i), 0, uint8_t(i * 2)));
        auto* spy = openSpy(shown.get());
        ASSERT_EQ(spy->cells().size(), count);
        for (size_t i = 0; i < count; ++i) {
            const SpyCell& cell = spy->cells()[i];
            // Column is i % 3 and the second row starts at i = 3. Cell 4, for example, stands one
            // step of 123 to the right and one step of 138 down.
            const float x = spy->gridX() + float(i % 3) * px(123), y = spy->gridY() + (i < 3 ? 0 : py(138));
            EXPECT_FLOAT_EQ(cell.figure->x(), x) << i;
            EXPECT_FLOAT_EQ(cell.figure->y(), y) << i;
            EXPECT_FLOAT_EQ(cell.badge->x(), x + px(32));
            EXPECT_FLOAT_EQ(cell.bar->y(), y + py(90) + py(2));
            // Ten men fill the bar's 33 units, so 4 men give 13.2.
            EXPECT_NEAR(cell.bar->width(), px(33) * float(i * 2) / 10.0f, 1e-5) << "men " << i * 2;
        }
        // The index is 0 for an empty army too, so it does not prove that a cell exists; the
        // card's visibility tells the two apart.
        EXPECT_EQ(spy->currentCell(), 0u);
        EXPECT_FLOAT_EQ(spy->marker()->x(), spy->gridX());
        EXPECT_EQ(spy->card()->isShown(), count > 0);
        if (count == 0) {
            EXPECT_EQ(spy->description()->text(), L" ");
        }
        GameStateStack::instance()->pop(1);
    }
    // Checked after all three screens were opened and popped: a single load left without its
    // unload would keep the count above 0.
    EXPECT_EQ(AtlasesManager::instance()->loadCount(ArmySpriteProvider::armyAtlas(0)), 0u) << "side A unloaded";
}

TEST_F(SpyScreen, ThePointerMarksTheCellUnderIt)
{
    // Each unit's type equals its cell index, so the name and description of type 4 show that cell
    // 4 was picked.
    auto shown = army({0, 1, 2, 3, 4, 5});
    auto* spy = openSpy(shown.get());
    const SpriteHandle& fifth = *spy->cells()[4].figure;
    pointTo(fifth);
    // The new pointer position is acted on in the game's next update, so a frame has to run before
    // the marker is read.
    moveFrame();
    EXPECT_EQ(spy->currentCell(), 4u);
    EXPECT_FLOAT_EQ(spy->marker()->x(), spy->gridX() + px(123));
    EXPECT_FLOAT_EQ(spy->marker()->y(), spy->gridY() + py(138));
    EXPECT_EQ(spy->card()->text(0)->text(), TextsManager::instance()->unitName(4));
    // A type may have no description; the null is then expected on the screen as an empty text.
    const wchar_t* description = TextsManager::instance()->unitDescription(4);
    EXPECT_EQ(spy->description()->text(), description ? description : L"");

    // Below the figures of the second row: no cell there, the mark stays.
    pointTo(fifth.x() + fifth.width() / 2, fifth.y() + fifth.height() + py(60));
    moveFrame();
    EXPECT_EQ(spy->currentCell(), 4u);

    keyFrame(12);
    // Only the addresses are compared, since the screen may no longer exist once it has left the
    // stack.
    EXPECT_NE(top(), spy) << "Esc leaves";
}

TEST_F(SpyScreen, TheTitleNamesTheArmyOrTheGarrison)
{
    const std::wstring armyWord = TextsManager::instance()->uiText(TextId::Ui::Army);
    const std::wstring garrisonWord = TextsManager::instance()->uiText(TextId::Ui::Garrison);
    // The title joins the name and the word with exactly one space: "Guard" gets one added, "1st "
    // already ends in one. With bare set the word is left out and the name stays as it is,
    // trailing space included.
    const struct {
        bool garrison;
        const char* name;
        uint8_t bare;
        std::wstring title;
    } cases[] = {
        {false, "1st ", 0, L"1st " + armyWord},
        {false, "Guard", 0, L"Guard " + armyWord},
        {false, "1st ", 1, L"1st "},
    };
    for (const auto& c : cases) {
        auto shown = army({3}, kKey, c.garrison);
        shown->setName(c.name);
        auto* spy = openSpy(shown.get(), c.bare);
        EXPECT_EQ(spy->title()->text(), c.title);
        GameStateStack::instance()->pop(1);
    }
    // A city's garrison is named like its city.
    city->garrison().restoreUnit(std::make_unique<UnitLite>(kKey, 3, 0, 10));
    auto* spy = openSpy(&city->garrison());
    EXPECT_EQ(spy->title()->text(), L"Tarsa " + garrisonWord);
    GameStateStack::instance()->pop(1);
}

TEST_F(SpyScreen, TheTurnTimerCloses)
{
    auto shown = army({3});
    auto* spy = openSpy(shown.get());
    // Set after the screen is open, with a limit in force and no time left, so that the next frame
    // alone has to close it.
    GameModeSettings::instance()->setTurnTimeLimit(60);
    GameModeSettings::instance()->setTurnTimeLeft(0.0f);
    moveFrame();
    EXPECT_NE(top(), spy);
    // The settings are a singleton that outlives this screen, so the limit is taken off again.
    GameModeSettings::instance()->setTurnTimeLimit(0);
}

TEST_F(SpyScreen, ScreenshotsAtBothHeights)
{
    for (int height : {768, 600}) {
        SCOPED_TRACE(height);
        useHeight(height);
        auto shown = army({0, 5, 13, 22});
        shown->units()[1]->experience = 5;
        // Four men of ten shorten the fourth bar to about 13 pixels, while the first unit keeps
        // its ten men and the full 33.
        shown->units()[3]->men = 4;
        shown->setName("2nd ");
        auto* spy = openSpy(shown.get());
        const TestSupport::Frame frame = shot();
        keep(frame, "army-spy-" + std::to_string(height));
        // The full bar of the first cell and the shorter one of the fourth, in dark red.
        const auto red = [](const Rgb& c) { return std::abs(c.r - 140) < 4 && std::abs(c.g - 23) < 4 && std::abs(c.b - 23) < 4; };
        for (size_t i : {0u, 3u}) {
            const SpriteHandle& bar = *spy->cells()[i].bar;
            // Reaches 40 units to the right, past the full bar's 33, so a bar drawn too long is
            // measured as such and not cut off at the expected width.
            const TestSupport::Box area{pixelX(bar.x()) - 2, pixelY(bar.y()) - 2, pixelX(bar.x() + px(40)),
                                        pixelY(bar.y() + bar.height()) + 2};
            const auto box = frame.boundingBox(red, area);
            ASSERT_TRUE(box) << TestSupport::saveFailedFrame(frame);
            // Both edge pixels belong to the box, hence the + 1. The same widths are expected at
            // both window heights.
            EXPECT_NEAR(box->right - box->left + 1, i == 0 ? 33 : 13, 2) << i;
        }
        // The card shows the first unit: white text in its name box, and its numbers.
        const auto white = [](const Rgb& c) { return c.r > 230 && c.g > 230 && c.b > 230; };
        const float ox = spy->card()->originX(), oy = spy->card()->originY();
        // The boxes are offsets from the card's origin: the first spans the name, the second lies
        // around the first of the number areas.
        EXPECT_TRUE(frame.boundingBox(white, {pixelX(ox + px(10)), pixelY(oy + py(72)), pixelX(ox + px(290)),
                                              pixelY(oy + py(105))}))
            << TestSupport::saveFailedFrame(frame);
        EXPECT_TRUE(frame.boundingBox(white, {pixelX(ox + px(55)), pixelY(oy + py(160)), pixelX(ox + px(120)),
                                              pixelY(oy + py(200))}))
            << TestSupport::saveFailedFrame(frame);
        GameStateStack::instance()->pop(1);
    }
}

// A full army spied on stands whole inside the window at both heights: its cells, bars, card and
// title, with no letters on the window's edge. Written as "screenshots/army-spy-edges-*.png".
TEST_F(SpyScreen, AFullArmyStandsWholeInsideTheWindow)
{
    for (int height : {768, 600}) {
        SCOPED_TRACE(height);
        useHeight(height);
        // Six units fill both rows of three, the fullest grid these tests lay out.
        auto shown = army({0, 5, 13, 22, 7, 9});
        openSpy(shown.get());
        // The screen has to be on the stack while this runs, so the pop comes after it.
        WindowEdges::expectWholeInside(TestSupport::ScreenTest::screen(), game, "army-spy-edges-" + std::to_string(height));
        GameStateStack::instance()->pop(1);
    }
}

}  // namespace
