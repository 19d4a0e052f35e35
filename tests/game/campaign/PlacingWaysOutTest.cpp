// Every way off the map or out of the turn while a split-off army waits to be placed, taken as a
// player takes it (xdotool's presses and keys on the game's window), on VictoryofDefeated as
// Assyria: each gives the units back first or is not taken, the turn comes round with every unit,
// and a save written then holds them all; and the pointer resting on the menu at the window's
// right edge scrolls the map. Screenshots in build/tests/game/campaign/screenshots.
#include "engine/platform/Display.h"
#include "engine/render/RendererWin.h"
#include "game/app/Game.h"
#include "game/campaign/CampaignMapPanels.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/MapScroller.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SpriteHandle.h"
#include "game/framework/TextsManager.h"
#include "game/saves/SavesManager.h"
#include "game/screens/CampaignSubScreenMakers.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/PlayersManager.h"
#include "tests/game/ai/AIWorldFixture.h"
#include "tests/game/campaign/AnswerPlayerCard.h"
#include "tests/game/campaign/CampaignWindowKit.h"
#include "tests/game/campaign/MapOnXServerKit.h"
#include "tests/game/framework/PlayerPointerKit.h"
#include "tests/support/Deadlines.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Processes.h"
#include "tests/support/SavesPeer.h"
#include "tests/support/Screen.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace {

constexpr int kPlayer = 12;

// Every unit of the nation's in the world: its field armies' and its cities' garrisons'.
size_t unitsInWorld(int tribeKey)
{
    std::set<const Army*> counted;
    size_t units = 0;
    for (const Army* army : ArmiesManager::instance()->allArmies())
        if (army->owner() == tribeKey && counted.insert(army).second)
            units += army->unitCount();
    for (City* city : CitiesManager::instance()->allCities())
        if (city->ownerKey() == tribeKey && counted.insert(&city->garrison()).second)
            units += city->garrison().unitCount();
    return units;
}

// The campaign map of VictoryofDefeated as Assyria, its input from the X server.
class PlacingOnScreen : public MapOnXServer {
protected:
    PlacingOnScreen() : MapOnXServer(9, kPlayer) {}
    // The computers' turns played until the player's comes round, its cards answered.
    void playRound()
    {
        const bool back = TestSupport::waitUntil(
            [&] {
                frames(1);
                if (!RUSureDialog::instance()->requests().empty())
                    answerCards();
                const Player* current = map->turns().currentPlayer();
                return current && current->tribeKey() == kPlayer && !GameStateStack::instance()->inputLocked() &&
                       RUSureDialog::instance()->requests().empty() && !map->actionQueue().holdsEndOfTurn();
            },
            TestSupport::kStartMs, 1);
        ASSERT_TRUE(back) << "the player's turn did not come round";
    }
    // One unit of an army of the player's split off and waiting to be placed beside it, as the
    // army screen leaves it: the map centred on the army, its free neighbours marked.
    void splitOneOff()
    {
        Army* source = nullptr;
        for (Army* army : ArmiesManager::instance()->armiesOf(kPlayer))
            if (!source && !army->isGarrison() && army->unitCount() >= 2)
                source = army;
        ASSERT_NE(source, nullptr) << "an army of two units or more";
        ASSERT_EQ(map->currentMode(), &map->defaultMode());
        before = unitsInWorld(kPlayer);
        auto part = std::make_unique<Army>(kPlayer, false, 0);
        part->addUnit(source->removeUnit(source->units().back().get(), {}), true);
        ASSERT_TRUE(map->enterArmyPositioningMode(std::move(part), source->position()));
        frames(3);
        ASSERT_EQ(map->currentMode(), &map->positioningMode());
        ASSERT_EQ(unitsInWorld(kPlayer), before - 1);
    }
    // Nothing was taken: the army still waits, no card asks, no menu or screen opened.
    void expectNotTaken(const std::string& way)
    {
        EXPECT_EQ(map->currentMode(), &map->positioningMode()) << way << ": the placing was left";
        EXPECT_TRUE(RUSureDialog::instance()->requests().empty()) << way << ": a card asks";
        EXPECT_FALSE(ContextMenuManager::instance()->isOpen()) << way << ": a menu opened";
        EXPECT_EQ(GameStateStack::instance()->current(), map) << way << ": a screen opened";
        const Army* held = map->positioningMode().army();
        EXPECT_EQ(unitsInWorld(kPlayer) + (held ? held->unitCount() : 0), before) << way;
    }
    // The units are back in the world and nothing holds any outside it.
    void expectGivenBack(const std::string& way)
    {
        EXPECT_NE(map->currentMode(), &map->positioningMode()) << way << ": the army still waits";
        EXPECT_EQ(map->positioningMode().army(), nullptr) << way << ": the placing still holds an army";
        EXPECT_EQ(unitsInWorld(kPlayer), before) << way << ": a unit gone";
    }

    size_t before = 0;
};

// The fault as it was met: a press on End turn while the army waits, the question answered, the
// computers' turns played; when the player's turn comes back, every unit is there. Written as
// "screenshots/placing-end-turn-*.png".
TEST_F(PlacingOnScreen, EndTurnWhileAnArmyWaitsToBePlacedLosesNoUnit)
{
    splitOneOff();
    CampaignMenu& menu = map->panels()->menu();
    frames(1).savePng("screenshots/placing-end-turn-waiting.png");
    pressAt(centreOf(menu.button(4)));
    frames(1).savePng("screenshots/placing-end-turn-pressed.png");
    // The press gave the army up; the player ends the turn as a player then does.
    if (RUSureDialog::instance()->requests().empty())
        pressAt(centreOf(menu.button(4)));
    key("Return");
    playRound();
    frames(1).savePng("screenshots/placing-end-turn-back.png");
    EXPECT_EQ(map->positioningMode().army(), nullptr) << "the placing still holds an army";
    EXPECT_EQ(unitsInWorld(kPlayer), before) << "a unit gone";
}

// Every other way, one row each, on one map: the army split off again before each row.
TEST_F(PlacingOnScreen, EveryWayOffTheMapGivesTheUnitsBackOrIsNotTaken)
{
    CampaignMenu& menu = map->panels()->menu();
    Minimap& minimap = map->panels()->minimap();
    const auto onMinimap = [&] {
        const MapPoint corner = minimap.picturePosition();
        return windowPixelOf(corner.x + minimap.pictureWidth() * minimap.scaleX() / 2,
                       corner.y + minimap.pictureHeight() * minimap.scaleY() / 2);
    };
    struct Way {
        std::string name;
        std::function<void()> take;
        bool takenWithUnitsBack;
    };
    const Way ways[] = {
        {"Enter (the end-turn key)", [&] { key("Return"); }, false},
        {"Escape", [&] { key("Escape"); }, true},
        {"Home", [&] { key("Home"); }, false},
        {"End", [&] { key("End"); }, false},
        {"Page Up", [&] { key("Prior"); }, false},
        {"Page Down", [&] { key("Next"); }, false},
        {"the menu's End turn", [&] { pressAt(centreOf(menu.button(4))); }, true},
        {"the menu's Diplomacy", [&] { pressAt(centreOf(menu.button(5))); }, true},
        {"the menu's Objectives", [&] { pressAt(centreOf(menu.button(6))); }, true},
        {"the menu's Options", [&] { pressAt(centreOf(menu.button(7))); }, true},
        {"the menu's Save", [&] { pressAt(centreOf(menu.button(8))); }, true},
        {"the menu's Exit", [&] { pressAt(centreOf(menu.button(9))); }, true},
        {"the minimap", [&] { pressAt(onMinimap()); }, true},
    };
    bool waiting = false;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        if (!waiting)
            splitOneOff();
        way.take();
        const bool question = !RUSureDialog::instance()->requests().empty();
        if (way.takenWithUnitsBack) {
            expectGivenBack(way.name);
            EXPECT_FALSE(question) << way.name << ": the press that gave the army up also asked";
            EXPECT_FALSE(ContextMenuManager::instance()->isOpen()) << way.name << ": a menu opened";
            EXPECT_EQ(GameStateStack::instance()->current(), map) << way.name << ": a screen opened";
        } else {
            expectNotTaken(way.name);
        }
        // Whatever came of it is put away, as a player would, before the next row.
        ContextMenuManager::instance()->closeAll();
        if (GameStateStack::instance()->current() != map)
            key("Escape");
        RUSureDialog::instance()->withdraw(map);
        frames(2);
        ASSERT_EQ(GameStateStack::instance()->current(), map);
        waiting = map->currentMode() == &map->positioningMode();
    }
}

// The turn's time runs out while the army waits: the card that comes up gives the units back
// before its OK ends the turn, and the turn comes round with every unit.
TEST_F(PlacingOnScreen, ATurnTimedOutWhileAnArmyWaitsEndsWithTheUnitsBack)
{
    splitOneOff();
    GameModeSettings* settings = GameModeSettings::instance();
    settings->setTurnTimeLimit(60);
    settings->setTurnTimeLeft(0.0f);
    frames(2);
    ASSERT_FALSE(RUSureDialog::instance()->requests().empty()) << "the time-up card";
    expectGivenBack("the time-up card");
    key("Return");
    settings->setTurnTimeLimit(0);
    playRound();
    EXPECT_EQ(unitsInWorld(kPlayer), before) << "a unit gone";
}

// A save written after a press on Save while the army waited holds every unit: the game continued
// from it has them all.
TEST_F(PlacingOnScreen, ASaveMadeWhileAnArmyWaitedHoldsEveryUnit)
{
    // The computers have planned their cities once, as a save's records need.
    pressAt(centreOf(map->panels()->menu().button(4)));
    key("Return");
    playRound();
    splitOneOff();
    TexButton& save = map->panels()->menu().button(8);
    pressAt(centreOf(save));
    if (!ContextMenuManager::instance()->isOpen())
        pressAt(centreOf(save));
    ContextMenuManager* menus = ContextMenuManager::instance();
    ASSERT_TRUE(menus->isOpen()) << "the slots' menu";
    const ContextMenuLevel& level = *menus->topLevel();
    const SpritePanel& row = *level.row(0)->background();
    pressAt(windowPixelOf(row.x() + row.width() / 2, level.y + menus->rowHeight() * 0.5f));
    ASSERT_EQ(SavesPeer::checkSlotFile(*SavesManager::instance(), 0), SavesManager::LoadResult::Ok) << log.error;
    answerCards();
    const size_t held = map->positioningMode().army() ? map->positioningMode().army()->unitCount() : 0;
    EXPECT_EQ(unitsInWorld(kPlayer) + held, before);
    GameStateStack::instance()->clear();
    frames(1);
    map = nullptr;
    GameModeSettings::instance()->setCurrentSlot(0);
    CampaignMapScreen continued(CampaignServices::fromSingletons(), GameData::campaignName(9), true);
    continued.create();
    ASSERT_TRUE(continued.isLoaded()) << continued.loadError() << log.error;
    continued.enter();
    EXPECT_EQ(unitsInWorld(kPlayer), before) << "the save lacks a unit";
    continued.leave();
    continued.destroy();
}

// The menu stands at the window's right edge: the pointer resting on it there scrolls the map as
// at any other place of the edge.
TEST_F(PlacingOnScreen, ThePointerRestingOnTheMenuAtTheRightEdgeScrollsTheMap)
{
    map->scroller()->scrollTo(0, map->scroller()->y());
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            frames(1);
            return !map->scroller()->mode()->isScrolling();
        },
        TestSupport::kStepMs, 0))
        << "the map never came to rest at its left edge";
    const int16_t from = map->scroller()->x();
    const SDL_Point edge{1018, 450};
    ASSERT_TRUE(map->panels()->cover(LayersManager::instance()->toCameraX(edge.x - 512),
                                     LayersManager::instance()->toCameraY(edge.y - 384)))
        << "the point is on the menu";
    TestSupport::commandOutput("xdotool mousemove --window " + pointer->window() + " " + std::to_string(edge.x) + " " +
                               std::to_string(edge.y));
    const LayersManager* layers = LayersManager::instance();
    const Kestra::Vec2 wanted = {layers->toCameraX(edge.x - 512), layers->toCameraY(edge.y - 384)};
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            frames(1);
            return GInputManager::instance()->pointerPosition == wanted;
        },
        TestSupport::kStepMs, 5));
    // The view starts to scroll once the pointer has rested there a moment.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            frames(1);
            return map->scroller()->x() > from;
        },
        TestSupport::kStepMs, 0))
        << "the map did not scroll";
}

}  // namespace
