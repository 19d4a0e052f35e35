// The armies management screen over working copies of real armies in the game's window: swaps by
// clicks and by a right-button drag, the placeholder kept out, dismiss and restore, the armies
// given the edit only when it is confirmed, the done questions and their
// effect on movement, how each opener is left (pops, the new army's placement or its units given
// back), the split's fall-back, a screenshot mid-drag, the unit card's figure inside the box
// painted for it at both heights, every empty place marked, and the grids, the card and the
// question whole inside the window; on it and on the spy screen, a pointer resting where the screen
// came up marks no unit.
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/screens/ArmiesManagementScreen.h"
#include "game/screens/ArmiesSpyScreen.h"
#include "game/screens/ScreenRenders.h"
#include "game/screens/UnitList.h"
#include "game/screens/UnitStatsCard.h"
#include "game/ui/BottomMenu.h"
#include "tests/game/screens/ArmyScreensKit.h"
#include "tests/game/screens/WindowEdgesKit.h"
#include "tests/game/framework/PlayerPointerKit.h"
#include "tests/support/IdleScreen.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

using ArmyScreens::Fixture;
using ArmyScreens::RecordingController;
using Args = ArmiesManagementScreen::Args;
using TestSupport::Rgb;

// A screen under the management screen, as the city screen is.
class StandInScreen : public TestSupport::IdleScreen {
public:
    void render() override { renderScreen(*LayersManager::instance()); }
};

class Management : public Fixture {
protected:
    using Fixture::pointAtRow;
    // The pointer on the middle of the row the armies screen shows the unit in.
    void pointAtRow(const UnitLite& unit)
    {
        const auto* screen = dynamic_cast<ArmiesManagementScreen*>(top());
        const UnitRow* row = screen ? screen->unitRow(unit) : nullptr;
        if (!row) {
            ADD_FAILURE() << "the unit has no row on the armies screen";
            return;
        }
        pointAtRow(*row);
    }
    // Opened, its first-time hint answered.
    ArmiesManagementScreen* openWith(const Args& args, std::unique_ptr<Army> newArmy = nullptr)
    {
        auto* screen = open(new ArmiesManagementScreen(services(), args, std::move(newArmy)));
        for (int i = 0; i < 5 && !RUSureDialog::instance()->requests().empty(); ++i)
            answer(true);
        return screen;
    }
    // The city screen's arguments over the garrison, the new army owned by the screen.
    Args cityArgs(uint8_t fromMap)
    {
        Args args;
        args.first = garrison.get();
        args.placement = 1;
        args.controller = &controller;
        args.city = city;
        args.fromMap = fromMap;
        return args;
    }
    // The merge opener's arguments from the map over the garrison and the field army.
    Args mergeArgs()
    {
        Args args;
        args.first = garrison.get();
        args.second = field.get();
        args.merge = 1;
        args.fromMap = 1;
        return args;
    }
    // A click on slot a of the first grid, then on slot b of the second.
    void clickSlots(ArmiesManagementScreen& screen, size_t a, size_t b)
    {
        pointAtRow(*screen.firstArmy()->units()[a]);
        pressFrame(), releaseFrame();
        pointAtRow(*screen.secondArmy()->units()[b]);
        pressFrame(), releaseFrame();
    }
    static size_t depth() { return GameStateStack::instance()->size(); }
    static size_t realUnits(const Army& army)
    {
        return size_t(std::count_if(army.units().begin(), army.units().end(),
                                    [](const auto& u) { return UnitLite::isRealType(u->type); }));
    }

    std::unique_ptr<Army> garrison = army({1, 2, 3}, kKey, true);
    std::unique_ptr<Army> field = army({4, 5});
    RecordingController controller;
};

// A screen that comes up under a pointer left where the player clicked what opened it marks no unit
// under that pointer (no marker, no unit card or description for it) until the pointer moves. The
// pointer comes from the X server, as a player's does.
TEST_F(Management, APointerRestingWhereTheScreenCameUpMarksNoUnitUntilItMoves)
{
    TutorialHintsManager::instance()->setEnabled(false);
    const PlayerPointer::Pointer pointer([&] { TestSupport::ScreenTest::screen().run(game, 1); });
    ASSERT_TRUE(pointer.ok()) << "no X window under the engine's";
    Args args = mergeArgs();
    // Each screen, the place it marks (grid * 10 + index), and the place aimed at with its centre
    // (camera units).
    struct Case {
        const char* name;
        std::function<IGameState*()> open;
        std::function<int()> marked;
        std::function<std::pair<int, Kestra::Vec2>()> aim;
    };
    const auto management = [] { return dynamic_cast<ArmiesManagementScreen*>(top()); };
    const auto spy = [] { return dynamic_cast<ArmiesSpyScreen*>(top()); };
    const Case cases[] = {
        {"management",
         [&] { return new ArmiesManagementScreen(services(), args, nullptr); },
         [&] {
             const ArmiesManagementScreen* screen = management();
             const uint8_t first = screen->firstGrid()->hoveredIndex(), second = screen->secondGrid()->hoveredIndex();
             return first != UnitList::kNone ? first : second != UnitList::kNone ? 10 + second : -1;
         },
         [&] {
             const UnitRow* row = management()->unitRow(*management()->secondArmy()->units()[1]);
             return std::pair{11, Kestra::Vec2{row->x + row->w / 2, row->y + row->h / 2}};
         }},
        {"spy",
         [&] { return new ArmiesSpyScreen(services(), garrison.get(), 0); },
         [&] { return int(spy()->currentCell()); },
         [&] {
             const SpriteHandle& figure = *spy()->cells()[4].figure;
             return std::pair{4, Kestra::Vec2{figure.x() + figure.width() / 2, figure.y() + figure.height() / 2}};
         }},
    };
    garrison = army({1, 2, 3, 4, 5, 6}, kKey, true);
    args.first = garrison.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pointer.moveTo(20, 20));
        open(c.open());
        const auto [aimed, aim] = c.aim();
        const int marked = c.marked();
        ASSERT_NE(marked, aimed);
        GameStateStack::instance()->pop(1);
        // The pointer there while the screen is away (where the opener's button was), then the
        // screen again.
        const int x = pixelX(aim.x), y = pixelY(aim.y);
        ASSERT_TRUE(pointer.moveTo(x, y));
        open(c.open());
        game.update();
        game.update();
        keep(shot(), std::string("army-resting-pointer-") + c.name);
        EXPECT_EQ(c.marked(), marked) << "the pointer resting where the screen came up marked the unit under it";

        ASSERT_TRUE(pointer.moveTo(x + 3, y + 2));
        game.update();
        EXPECT_EQ(c.marked(), aimed) << "the moving pointer did not mark the unit under it";
        GameStateStack::instance()->pop(1);
    }
}

TEST_F(Management, SlotsSwapBetweenTheGridsButNeverWithThePlaceholder)
{
    const struct {
        const char* what;
        size_t a, b;
        int recruit;
        std::vector<int> first, second;
        bool swapped;
    } cases[] = {
        {"a unit with an empty slot", 0, 2, 29, {29, 2, 3, 29, 29, 29}, {4, 5, 1, 29, 29, 29}, true},
        {"two units", 1, 0, 29, {1, 4, 3, 29, 29, 29}, {2, 5, 29, 29, 29, 29}, true},
        {"two empty slots", 4, 3, 29, {1, 2, 3, 29, 29, 29}, {4, 5, 29, 29, 29, 29}, true},
        {"the recruit placeholder", 0, 5, 7, {1, 2, 3, 29, 29, 29}, {4, 5, 29, 29, 29, 7}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        garrison = army({1, 2, 3}, kKey, true);
        field = army({4, 5});
        Args args = mergeArgs();
        args.recruitType = uint8_t(c.recruit);
        auto* screen = openWith(args);
        clickSlots(*screen, c.a, c.b);
        EXPECT_EQ(types(*screen->firstArmy()), c.first);
        EXPECT_EQ(types(*screen->secondArmy()), c.second);
        EXPECT_EQ(screen->swapped(), c.swapped);
        EXPECT_FALSE(screen->firstGrid()->hasSelection());
        EXPECT_FALSE(screen->secondGrid()->hasSelection());
        // Rows stand where their slots are.
        for (size_t i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(screen->secondGrid()->row(i)->x, screen->gridX(1) + float(i % 3) * ScreenLayout::px(123)) << i;
        GameStateStack::instance()->pop(1);
        EXPECT_EQ(std::count(c.second.begin(), c.second.end(), 7), 0 * 1 + (c.recruit == 7 ? 1 : 0));
        for (const auto& unit : field->units())
            EXPECT_NE(unit->type, 29) << "leave removes the empty slots";
        for (const auto& unit : field->units())
            EXPECT_NE(unit->type, 7) << "and the placeholder";
    }
}

TEST_F(Management, RestoreUndoesSwapsButNotADismissal)
{
    const std::vector<const UnitLite*> before = units(*garrison);
    Args args = mergeArgs();
    auto* screen = openWith(args);
    Army& first = *screen->firstArmy();
    Army& second = *screen->secondArmy();
    const std::vector<const UnitLite*> firstSlots = units(first), secondSlots = units(second);
    clickSlots(*screen, 1, 0);
    ASSERT_EQ(types(first)[1], 4);

    // Dismiss the first grid's selected unit (type 1 in slot 0), after a Cancel that changes nothing.
    pointAtRow(*first.units()[0]);
    pressFrame(), releaseFrame();
    screen->askDismissUnit();
    EXPECT_EQ(frontCard(), message(TextId::Message::DismissUnit));
    answer(false);
    EXPECT_EQ(first.units()[0]->type, 1);
    screen->askDismissUnit();
    answer(true);
    EXPECT_EQ(first.units()[0]->type, 29) << "dismissed in place";
    EXPECT_EQ(first.units()[0].get(), before[0]);

    click(*BottomMenu::instance()->button(1)->face());
    EXPECT_EQ(units(first), firstSlots);
    EXPECT_EQ(units(second), secondSlots);
    EXPECT_EQ(types(first), (std::vector<int>{29, 2, 3, 29, 29, 29}));
    EXPECT_EQ(types(second), (std::vector<int>{4, 5, 29, 29, 29, 29}));
}

TEST_F(Management, TheArmiesGetTheEditOnlyWhenItIsConfirmed)
{
    const struct {
        const char* what;
        bool confirmed;
        std::vector<int> first, second;
    } cases[] = {
        {"confirmed", true, {4, 3}, {1, 5}},
        {"left without confirming", false, {1, 2, 3}, {4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        garrison = army({1, 2, 3}, kKey, true);
        field = army({4, 5});
        const std::vector<const UnitLite*> before = units(*garrison);
        Args args = mergeArgs();
        args.recruitType = 7;
        auto* screen = openWith(args);
        clickSlots(*screen, 0, 0);
        pointAtRow(*screen->firstArmy()->units()[1]);
        pressFrame(), releaseFrame();
        screen->askDismissUnit();
        answer(true);
        ASSERT_EQ(types(*screen->firstArmy()), (std::vector<int>{4, 29, 3, 29, 29, 29}));
        for (const Army* edited : {garrison.get(), field.get()})
            for (const auto& unit : edited->units())
                EXPECT_TRUE(UnitLite::isRealType(unit->type) && unit->type != 7) << "no slot or placeholder";
        if (c.confirmed) {
            screen->askDone();
            EXPECT_EQ(frontCard(), message(TextId::Message::ExchangeUnits));
            answer(true);
        } else {
            GameStateStack::instance()->pop(1);
        }
        EXPECT_EQ(types(*garrison), c.first);
        EXPECT_EQ(types(*field), c.second);
        if (!c.confirmed) {
            EXPECT_EQ(units(*garrison), before) << "the same units, the dismissed one back";
        }
    }
}

TEST_F(Management, TheDoneQuestionDependsOnTheChangeAndTakesMovement)
{
    const struct {
        const char* what;
        bool move, merge, withCity, cityless, fromMap;
        TextId::Message message;
        bool finishes;
        bool movementTaken;
    } cases[] = {
        {"no change, from the city", false, false, false, false, false, TextId::Message::KeepGarrisonAsItStands, true, false},
        {"no change, from the map", false, false, false, false, true, TextId::Message::KeepArmiesAsTheyStand, true, false},
        {"a split its nation cannot raise", true, false, false, true, true, TextId::Message::NoFurtherArmy, false, false},
        {"a split", true, false, false, false, true, TextId::Message::FormNewArmy, true, true},
        {"a merge", true, true, false, false, true, TextId::Message::ExchangeUnits, true, true},
        {"a split at a city", true, false, true, false, true, TextId::Message::FormNewArmy, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int owner = c.cityless ? kCitylessKey : kKey;
        garrison = army({1, 2, 3}, owner);
        field = army({}, owner);
        garrison->startTurn();
        field->startTurn();
        Args args;
        args.first = garrison.get();
        args.second = field.get();
        args.merge = c.merge;
        args.city = c.withCity ? city : nullptr;
        args.fromMap = c.fromMap;
        auto* screen = openWith(args);
        Army& first = *screen->firstArmy();
        Army& second = *screen->secondArmy();
        if (c.move)
            clickSlots(*screen, 0, 0);
        // Spent before the question: a city's fresh turn gives it back.
        first.spendMovement(3);
        const uint8_t spent = first.movementLeft();
        screen->askDone();
        EXPECT_EQ(frontCard(), message(c.message));
        ASSERT_EQ(RUSureDialog::instance()->requests().size(), 1u);
        EXPECT_EQ(RUSureDialog::instance()->requests().front().okCallback != nullptr, c.finishes);
        EXPECT_EQ(screen->noChangeQuestion(), !(c.move && c.message != TextId::Message::NoFurtherArmy));
        if (c.movementTaken)
            EXPECT_EQ(first.movementLeft() + second.movementLeft(), 0);
        else if (c.withCity)
            EXPECT_EQ(first.movementLeft(), first.movementAllowance()) << "a fresh turn";
        else
            EXPECT_EQ(first.movementLeft(), spent);
        answer(false);
        EXPECT_EQ(top(), screen) << "Cancel stays";
        GameStateStack::instance()->pop(1);
    }
}

// A unit dismissed is kept when the player closes: the question before it says the armies stay as
// they now stand, never that they stay unchanged; with nothing done it says the same.
TEST_F(Management, TheQuestionAfterADismissalSaysWhatClosingKeeps)
{
    for (const uint8_t fromMap : {0, 1}) {
        for (const bool dismiss : {true, false}) {
            SCOPED_TRACE(testing::Message() << (fromMap ? "from the map" : "from the city") << (dismiss ? ", a unit dismissed" : ", nothing done"));
            garrison = army({1, 2, 3}, kKey, true);
            auto* screen = openWith(cityArgs(fromMap), army({}, kKey));
            if (dismiss) {
                pointAtRow(*screen->firstArmy()->units()[1]);
                pressFrame(), releaseFrame();
                click(*BottomMenu::instance()->button(0)->face());
                answer(true);
            }
            click(*BottomMenu::instance()->button(2)->face());
            const std::wstring question = frontCard();
            for (const wchar_t* promise : {L"without", L"as it is", L"unchanged"})
                EXPECT_EQ(question.find(promise), std::wstring::npos)
                    << "the question promises no change: " << std::string(question.begin(), question.end());
            answer(true);
            EXPECT_NE(top(), screen) << "OK closes";
            EXPECT_EQ(types(*garrison), (dismiss ? std::vector<int>{1, 3} : std::vector<int>{1, 2, 3}));
        }
    }
}

TEST_F(Management, EachOpenerIsLeftAsItExpects)
{
    GameStateStack::instance()->push(new StandInScreen());
    const size_t base = depth();
    const uint16_t fieldHex = 0x0302;
    field->setPosition(fieldHex);
    const struct {
        const char* what;
        uint8_t fromMap;
        bool owned;
        uint8_t placement;
        size_t pops;
        bool placed;
    } cases[] = {
        {"city screen", 0, true, 1, 2, true},
        {"garrison option of the map", 1, true, 1, 1, true},
        {"split without placement", 1, false, 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        controller.placed.clear();
        controller.origins.clear();
        garrison = army({1, 2, 3}, kKey, true);
        Args args = cityArgs(c.fromMap);
        args.placement = c.placement;
        std::unique_ptr<Army> newArmy = std::make_unique<Army>(kKey, false, 0);
        Army* fresh = newArmy.get();
        if (!c.owned) {
            args.first = field.get();
            args.second = fresh;
            args.controller = nullptr;
            args.city = nullptr;
            args.splitMode = nullptr;
        }
        TutorialHintsManager::instance()->resetAll();
        TutorialHintsManager::instance()->setEnabled(true);
        auto* screen = openWith(args, c.owned ? std::move(newArmy) : nullptr);
        EXPECT_EQ(TutorialHintsManager::instance()->wasShown(unsigned(TextId::Tutorial::PlacingArmy)), c.placement != 0)
            << "the screen that makes a new army to place tells how it is placed";
        if (c.placement)
            answer(true);
        clickSlots(*screen, 0, 0);
        screen->askDone();
        answer(true);
        EXPECT_EQ(depth(), base + 1 - c.pops) << "the stand-in city screen under it is depth " << base;
        ASSERT_EQ(controller.placed.size(), c.placed ? 1u : 0u);
        if (c.placed) {
            EXPECT_EQ(controller.placed[0].get(), fresh);
            EXPECT_EQ(controller.origins[0], kCityHex);
            EXPECT_EQ(types(*fresh), (std::vector<int>{1})) << "handed over without its empty slots";
            EXPECT_EQ(types(*garrison), (std::vector<int>{2, 3}));
        }
        if (depth() < base)
            GameStateStack::instance()->push(new StandInScreen());
    }
}

TEST_F(Management, ANewArmyEmptiedBeforeTheTimerIsNotPlacedAndGivesNothingAway)
{
    const std::vector<const UnitLite*> before = units(*garrison);
    auto* screen = openWith(cityArgs(0), std::make_unique<Army>(kKey, false, 0));
    clickSlots(*screen, 0, 0);
    screen->askDone();
    answer(false);
    ASSERT_FALSE(screen->noChangeQuestion());
    clickSlots(*screen, 0, 0);
    ASSERT_EQ(realUnits(*screen->secondArmy()), 0u);
    const size_t base = depth();
    GameModeSettings::instance()->setTurnTimeLimit(60);
    GameModeSettings::instance()->setTurnTimeLeft(0.0f);
    moveFrame();
    GameModeSettings::instance()->setTurnTimeLimit(0);
    EXPECT_EQ(depth(), base - 1) << "only this screen";
    EXPECT_TRUE(controller.placed.empty());
    EXPECT_EQ(units(*garrison), before);
}

TEST_F(Management, AnUnplacedNewArmyGivesItsUnitsBackToTheGarrison)
{
    auto* screen = openWith(cityArgs(0), std::make_unique<Army>(kKey, false, 0));
    clickSlots(*screen, 0, 0);
    clickSlots(*screen, 1, 1);
    GameStateStack::instance()->pop(1);
    EXPECT_TRUE(controller.placed.empty());
    EXPECT_EQ(realUnits(*garrison), 3u);
}

TEST_F(Management, ASplitThatEmptiesTheFirstArmyFallsBack)
{
    SplitArmiesMode* mode = reinterpret_cast<SplitArmiesMode*>(&controller);  // only compared with null
    auto fresh = std::make_unique<Army>(kKey, false, 0);
    Args args;
    args.first = field.get();
    args.second = fresh.get();
    args.splitMode = mode;
    args.fromMap = 1;
    auto* screen = openWith(args);
    clickSlots(*screen, 0, 0);
    clickSlots(*screen, 1, 1);
    screen->askDone();
    answer(true);
    EXPECT_EQ(types(*field), (std::vector<int>{4, 5}));
    EXPECT_EQ(fresh->unitCount(), 0u);
}

TEST_F(Management, ARightButtonDragSwapsOrPutsTheUnitBack)
{
    Args args = mergeArgs();
    auto* screen = openWith(args);
    UnitLite* unit = screen->firstArmy()->units()[0].get();
    const UnitRow* row = screen->firstGrid()->row(0);
    ASSERT_TRUE(row->portrait());
    const float homeX = row->portrait()->x(), homeY = row->portrait()->y();
    const TestSupport::Frame still = shot();

    pointAtRow(*unit);
    rightPressFrame();
    EXPECT_EQ(screen->draggedUnit(), unit);
    pointTo(ScreenLayout::left() + ScreenLayout::px(500), ScreenLayout::referenceLine() + ScreenLayout::py(420));
    rightHoldFrame();
    EXPECT_NE(row->portrait()->x(), homeX) << "the unit follows the pointer";
    const TestSupport::Frame dragging = shot();
    keep(dragging, "army-management-drag");
    // The unit's picture has left its slot and shows under the pointer.
    const SpriteHandle& picture = *row->portrait();
    const float halfW = picture.width() / 2, halfH = picture.height() / 2;
    const int sx = pixelX(homeX + halfW), sy = pixelY(homeY + halfH);
    const int dx = pixelX(picture.x() + halfW), dy = pixelY(picture.y() + halfH);
    int movedAway = 0, arrived = 0;
    for (int y = -10; y <= 10; ++y)
        for (int x = -10; x <= 10; ++x) {
            const Rgb a = still.at(sx + x, sy + y), b = dragging.at(sx + x, sy + y);
            movedAway += a.r != b.r || a.g != b.g || a.b != b.b;
            const Rgb c = still.at(dx + x, dy + y), d = dragging.at(dx + x, dy + y);
            arrived += c.r != d.r || c.g != d.g || c.b != d.b;
        }
    EXPECT_GT(movedAway, 100) << TestSupport::saveFailedFrame(dragging);
    EXPECT_GT(arrived, 100) << TestSupport::saveFailedFrame(dragging);

    rightReleaseFrame();
    EXPECT_EQ(screen->draggedUnit(), nullptr);
    EXPECT_FALSE(screen->firstGrid()->hasSelection());
    EXPECT_FALSE(screen->secondGrid()->hasSelection());
    EXPECT_FLOAT_EQ(row->portrait()->x(), homeX) << "back in its slot";
    EXPECT_FLOAT_EQ(row->portrait()->y(), homeY);
    EXPECT_FALSE(screen->swapped());

    // Dropped on the second grid's third slot: a swap.
    pointAtRow(*unit);
    rightPressFrame();
    pointAtRow(*screen->secondArmy()->units()[2]);
    rightHoldFrame();
    rightReleaseFrame();
    EXPECT_EQ(screen->secondArmy()->units()[2].get(), unit);
    EXPECT_TRUE(screen->swapped());
    EXPECT_EQ(screen->draggedUnit(), nullptr);
}

TEST_F(Management, TheCardsFigureStandsInsideItsBoxAtBothHeights)
{
    for (int height : {768, 600}) {
        SCOPED_TRACE(height);
        useHeight(height);
        Args args = mergeArgs();
        auto* screen = openWith(args);
        // The card shows the unit the pointer comes onto.
        pointAtRow(*screen->firstArmy()->units()[0]);
        moveFrame();
        const TestSupport::Frame frame = shot();
        keep(frame, "army-management-" + std::to_string(height));
        // The portrait box's lower rim, about 80 pixels below the card's origin, shows whole: neither
        // the name's band nor the figure's feet lie over it.
        const UnitStatsCard& card = *screen->card();
        ASSERT_NE(card.portrait(), nullptr);
        const int left = pixelX(card.originX()), top = pixelY(card.originY());
        const Rgb rim{120, 82, 40};
        int longest = 0;
        for (int y = top + 74; y <= top + 86; ++y) {
            int count = 0;
            for (int x = left + 6; x <= left + 68; ++x) {
                const Rgb c = frame.at(x, y);
                count += std::abs(c.r - rim.r) < 30 && std::abs(c.g - rim.g) < 30 && std::abs(c.b - rim.b) < 30;
            }
            longest = std::max(longest, count);
        }
        EXPECT_GE(longest, 55) << "the portrait box's lower rim " << TestSupport::saveFailedFrame(frame);
        GameStateStack::instance()->pop(1);
    }
}

// The unit card's gold stars say what they are under the pointer: a unit of the second tier shows
// two, each with the tooltip that tells how a unit earns it and what it adds; a new unit shows none,
// and where its stars would stand nothing says so.
TEST_F(Management, EachExperienceStarOfTheUnitCardSaysWhatItIs)
{
    garrison->units()[0]->experience = 5;
    garrison->units()[1]->experience = 0;
    Args args = mergeArgs();
    auto* screen = openWith(args);
    const std::wstring says = TextsManager::instance()->labelText(UnitStatsCard::kBadgeLabel);
    ASSERT_FALSE(says.empty());
    const UnitStatsCard& card = *screen->card();
    for (size_t unit : {0u, 1u}) {
        SCOPED_TRACE(unit);
        pointAtRow(*screen->firstArmy()->units()[unit]);
        moveFrame();
        ASSERT_TRUE(card.isShown());
        for (size_t star : {0u, 1u}) {
            SCOPED_TRACE(star);
            pointTo(*card.badge(star));
            moveFrame();
            if (unit == 0)
                EXPECT_EQ(tooltip(), says);
            else
                EXPECT_NE(tooltip(), says) << "a star's tooltip where no star shows";
        }
    }
}

// At both display heights: a full garrison beside a full field army, the question the Done button
// asks over them after a swap, and a new army raised from the city's garrison each stand whole
// inside the window, every grid, row, card, button and line, with no letters on its edge. Written
// as "screenshots/army-management-edges-*.png".
TEST_F(Management, TheGridsTheCardAndTheQuestionStandWholeInsideTheWindow)
{
    const struct {
        const char* name;
        bool raise, question;
    } states[] = {{"merge", false, false}, {"question", false, true}, {"raise", true, false}};
    for (int height : {768, 600})
        for (const auto& state : states) {
            SCOPED_TRACE(std::to_string(height) + " " + state.name);
            useHeight(height);
            garrison = army({1, 2, 3, 4, 5, 6}, kKey, true);
            field = army({7, 8, 9, 10, 11, 12});
            Args args = cityArgs(1);
            if (!state.raise) {
                args = {};
                args.first = garrison.get();
                args.second = field.get();
                args.merge = 1;
                args.fromMap = 1;
            }
            auto* screen = openWith(args, state.raise ? std::make_unique<Army>(kKey, false, 0) : nullptr);
            if (state.question) {
                clickSlots(*screen, 0, 0);
                screen->askDone();
                ASSERT_TRUE(RUSureDialog::instance()->shown || !RUSureDialog::instance()->requests().empty());
            }
            WindowEdges::expectWholeInside(TestSupport::ScreenTest::screen(), game,
                                           "army-management-edges-" + std::to_string(height) + "-" + state.name);
            if (state.question)
                answer(false);
            if (top() == screen)
                GameStateStack::instance()->pop(1);
        }
}

}  // namespace

// Every place of both grids is marked, the empty ones too, so that the player sees where a unit
// can be put: along the top of each empty place a line stands out from the ground just above
// it. Written as "screenshots/army-management-places.png".
// The garrison's screen comes up with no unit framed: a frame around a unit nobody pointed at read
// as a unit chosen, and the click on a free place that was to move it chose the place instead. The
// pointer from the X server, as a player's; the frame is the hovered cell's pale gold.
TEST_F(Management, NoUnitIsFramedAsTheScreenComesUpUntilThePointerComesOntoOne)
{
    TutorialHintsManager::instance()->setEnabled(false);
    const PlayerPointer::Pointer pointer([&] { TestSupport::ScreenTest::screen().run(game, 1); });
    ASSERT_TRUE(pointer.ok()) << "no X window under the engine's";
    ASSERT_TRUE(pointer.moveTo(1000, 20));
    auto* screen = openWith(cityArgs(0), army({}, kKey));
    ASSERT_NE(screen, nullptr);
    const Rgb paleGold{240, 214, 140};
    // The pale gold pixels about the cell of a unit of the first grid.
    const auto framed = [&](const TestSupport::Frame& frame, size_t k) {
        const float x = screen->gridX(0) + float(k % 3) * layers().toCameraX(UnitList::kColumnStep);
        const float y = screen->gridY(0) + (k >= 3 ? layers().toCameraY(UnitList::kRowStep) : 0.0f);
        int count = 0;
        for (int py = pixelY(y) - 4; py < pixelY(y) + 104; ++py)
            for (int px = pixelX(x) - 4; px < pixelX(x) + 84; ++px)
                count += TestSupport::near(frame.at(px, py), paleGold, 12) ? 1 : 0;
        return count;
    };
    const TestSupport::Frame entered = shot();
    keep(entered, "army-management-entered");
    EXPECT_EQ(screen->firstGrid()->hoveredIndex(), UnitList::kNone) << "a unit is framed as the screen comes up";
    EXPECT_LT(framed(entered, 0), 40) << "the first unit is framed as the screen comes up "
                                      << TestSupport::saveFailedFrame(entered);
    // The pointer onto the second unit frames it, as it frames whatever it comes onto.
    const UnitRow* row = screen->unitRow(*screen->firstArmy()->units()[1]);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(pointer.moveTo(pixelX(row->x + row->w / 2), pixelY(row->y + row->h / 2)));
    game.update();
    const TestSupport::Frame hovered = shot();
    EXPECT_GT(framed(hovered, 1), 200) << "the unit under the pointer is not framed "
                                       << TestSupport::saveFailedFrame(hovered);
}

TEST_F(Management, EveryEmptyPlaceIsMarked)
{
    auto* screen = openWith(cityArgs(0), army({}, kKey));
    ASSERT_NE(screen, nullptr);
    pointTo(ScreenLayout::left() + ScreenLayout::px(500), ScreenLayout::referenceLine() + ScreenLayout::py(600));
    const TestSupport::Frame frame = shot();
    keep(frame, "army-management-places");
    // A place is as wide as the marker of the slot under the pointer.
    const float width = AtlasesManager::instance()->createSprite(AtlasesManager::kInterface, 54)->width();
    int empty = 0;
    for (size_t grid = 0; grid < 2; ++grid) {
        const Army& army = grid == 0 ? *screen->firstArmy() : *screen->secondArmy();
        for (size_t k = 0; k < army.units().size(); ++k) {
            if (UnitLite::isRealType(army.units()[k]->type))
                continue;
            SCOPED_TRACE(std::to_string(grid) + "/" + std::to_string(k));
            ++empty;
            const float x = screen->gridX(grid) + float(k % 3) * layers().toCameraX(UnitList::kColumnStep);
            const float y = screen->gridY(grid) + (k >= 3 ? layers().toCameraY(UnitList::kRowStep) : 0.0f);
            const int top = pixelY(y), left = pixelX(x) + 4, right = pixelX(x + width) - 4;
            // The place's top edge: its two rows against the row four pixels above them.
            int along = 0, marked = 0;
            for (int px = left; px < right; ++px, ++along) {
                const TestSupport::Rgb above = frame.at(px, top - 4);
                marked += !TestSupport::near(frame.at(px, top), above, 10) ||
                          !TestSupport::near(frame.at(px, top + 1), above, 10);
            }
            EXPECT_GT(marked, along * 7 / 10) << TestSupport::saveFailedFrame(frame);
        }
    }
    EXPECT_GT(empty, 0) << "no empty place was looked at";
}
