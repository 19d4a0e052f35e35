// The campaign map driven by the engine's own SDL events on VictoryofDefeated: the menu's Options
// button opens the options screen over the map and leaving it shows the map again, the screen's
// markers over the map only while it is shown and its camera for as long as it lives; a right click
// on an own city opens its menu, whose row raises an army that a press places beside the city.
// Screenshots in build/tests/game/campaign/screenshots.
#include "engine/platform/Display.h"
#include "engine/render/RendererWin.h"
#include "game/app/Game.h"
#include "game/campaign/CampaignMapPanels.h"
#include "game/campaign/CampaignMapMarkers.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/CityFigure.h"
#include "game/campaign/CityMapView.h"
#include "game/campaign/MapScroller.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/screens/CampaignSubScreenMakers.h"
#include "game/screens/OptionsScreen.h"
#include "game/ui/ContextMenuManager.h"
#include "game/world/HexMap.h"
#include "tests/game/campaign/AnswerPlayerCard.h"
#include "tests/game/campaign/CampaignWindowKit.h"
#include "tests/game/ai/AIWorldFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screen.h"
#include "tests/support/SdlEvents.h"

#include <cstdlib>
#include <typeinfo>

namespace {

// Two pixels alike within a little rounding.
bool alike(const TestSupport::Rgb& a, const TestSupport::Rgb& b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 6;
}

class CityMapOnScreen : public TestSupport::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(startGameForMaps(screen(), game));
        // The player card and the campaign's opening card go; any other is answered with Enter.
        ASSERT_TRUE(pushMapAs(screen(), 9, 12, map));
        frames(2);
        for (int i = 0; i < 10 && !RUSureDialog::instance()->requests().empty(); ++i)
            press(SDL_SCANCODE_RETURN);
        const auto& left = RUSureDialog::instance()->requests();
        const auto* first = left.empty() ? nullptr : left.front().card.get();
        ASSERT_TRUE(left.empty()) << left.size() << " cards, the first a " << typeid(*first).name();
        frames(3);
    }
    void TearDown() override
    {
        GameStateStack::destroy();
        ContextMenuManager::destroy();
        game.reset();
    }
    TestSupport::Frame frames(int n) { return screen().run(*game, n); }
    // The mouse to a pixel of the window; frames run until the game sees it there.
    void pointTo(SDL_Point at)
    {
        SDL_WarpMouseInWindow(Kestra::Platform::display().window(), at.x, at.y);
        SdlEvents::push(SdlEvents::motion(at.x, at.y));
        const LayersManager* layers = LayersManager::instance();
        const Kestra::Vec2 wanted = {layers->toCameraX(at.x - 512), layers->toCameraY(at.y - 384)};
        frames(1);
        for (int pass = 0; pass < 200 && !(GInputManager::instance()->pointerPosition == wanted); ++pass) {
            SDL_Delay(10);
            frames(1);
        }
        ASSERT_TRUE(GInputManager::instance()->pointerPosition == wanted)
            << "the mouse did not reach (" << at.x << ", " << at.y << "): at " << GInputManager::instance()->pointerPosition.x
            << ", " << GInputManager::instance()->pointerPosition.y << " for " << wanted.x << ", " << wanted.y;
    }
    // The pointer goes there, the button goes down the next frame and up the one after.
    TestSupport::Frame clickAt(SDL_Point at, Uint8 button = SDL_BUTTON_LEFT)
    {
        pointTo(at);
        SdlEvents::push(SdlEvents::button(SDL_MOUSEBUTTONDOWN, button));
        frames(1);
        SdlEvents::push(SdlEvents::button(SDL_MOUSEBUTTONUP, button));
        return frames(2);
    }
    void press(SDL_Scancode key)
    {
        SdlEvents::push(SdlEvents::key(SDL_KEYDOWN, key));
        frames(1);
        SdlEvents::push(SdlEvents::key(SDL_KEYUP, key));
        frames(2);
    }

    TestSupport::LogCapture log;
    std::unique_ptr<Game> game;
    CampaignMapScreen* map = nullptr;
};

TEST_F(CityMapOnScreen, OptionsFromTheMenuOpenOverTheMapAndLeavingThemShowsTheMapAgain)
{
    // The minimap follows the player whose turn it is.
    EXPECT_EQ(map->panels()->minimap().viewingPlayer(), map->turns().currentPlayer());
    CampaignMenu& menu = map->panels()->menu();
    TexButton& options = menu.button(7);
    ASSERT_TRUE(options.isVisible());
    EXPECT_EQ(options.caption()->text(), TextsManager::instance()->uiText(TextId::Ui::Options));
    ASSERT_TRUE(menu.button(5).isVisible()) << "diplomacy outside a sandbox game";
    EXPECT_EQ(menu.button(5).caption()->text(), TextsManager::instance()->uiText(TextId::Ui::Diplomacy));
    const SDL_Point at = windowPixelOf(options.face()->x() + options.width() / 2, options.face()->y() + options.height() / 2);
    // A pixel of the panel, away from every button and label.
    const SDL_Point panel = windowPixelOf(menu.panel()->x() + menu.panel()->width() * 0.5f, menu.panel()->y() +
                                                                                         LayersManager::instance()->toCameraY(150));
    const TestSupport::Frame before = frames(1);
    before.savePng("screenshots/city-map-before-options.png");

    const TestSupport::Frame shown = clickAt(at);
    shown.savePng("screenshots/city-map-options.png");
    ASSERT_NE(dynamic_cast<OptionsScreen*>(GameStateStack::instance()->current()), nullptr);
    EXPECT_EQ(GameStateStack::instance()->size(), 2u);
    EXPECT_FALSE(menu.isAttached()) << "the map was left";
    EXPECT_FALSE(alike(shown.at(panel.x, panel.y), before.at(panel.x, panel.y)))
        << "the options screen covers the panel";

    press(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(GameStateStack::instance()->current(), map);
    EXPECT_TRUE(menu.isAttached());
    EXPECT_TRUE(map->panels()->minimap().isBuilt());
    const TestSupport::Frame after = frames(2);
    after.savePng("screenshots/city-map-after-options.png");
    EXPECT_TRUE(alike(after.at(panel.x, panel.y), before.at(panel.x, panel.y))) << "the panel is drawn again";
}

TEST_F(CityMapOnScreen, TheMapShowsTheScreensMarkersWhileShownAndAsksItsCameraWhileItLives)
{
    HexMap* hexMap = map->hexMap();
    ASSERT_NE(map->markers(), nullptr);
    ASSERT_NE(map->scroller(), nullptr);
    EXPECT_EQ(hexMap->overlay(), map->markers());
    EXPECT_EQ(hexMap->scroller(), map->scroller());
    EXPECT_TRUE(map->markers()->isAttached());

    // The options screen over the map: the map shows no markers, the screen keeps its camera.
    TexButton& options = map->panels()->menu().button(7);
    clickAt(windowPixelOf(options.face()->x() + options.width() / 2, options.face()->y() + options.height() / 2));
    ASSERT_NE(dynamic_cast<OptionsScreen*>(GameStateStack::instance()->current()), nullptr);
    EXPECT_EQ(hexMap->overlay(), nullptr);
    EXPECT_FALSE(map->markers()->isAttached());
    EXPECT_EQ(hexMap->scroller(), map->scroller());

    press(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(GameStateStack::instance()->current(), map);
    EXPECT_EQ(hexMap->overlay(), map->markers());
    EXPECT_EQ(hexMap->scroller(), map->scroller());
}

TEST_F(CityMapOnScreen, TheCitiesFiguresStandOnlyWhileTheMapIsShown)
{
    const std::vector<City*>& all = CitiesManager::instance()->allCities();
    ASSERT_FALSE(all.empty());
    auto figures = [&] {
        size_t made = 0;
        for (const City* city : all)
            if (CityFigure* figure = map->cityMapView().figureOf(*city)) {
                ++made;
                EXPECT_EQ(figure->attachedNode(), map->hexMap()->nodeAtPos(city->position())) << city->name();
            }
        return made;
    };
    EXPECT_EQ(figures(), all.size());
    TexButton& options = map->panels()->menu().button(7);
    clickAt(windowPixelOf(options.face()->x() + options.width() / 2, options.face()->y() + options.height() / 2));
    ASSERT_NE(dynamic_cast<OptionsScreen*>(GameStateStack::instance()->current()), nullptr);
    EXPECT_EQ(map->cityMapView().figureCount(), 0u) << "the figures go with the scene";
    for (const City* city : all)
        for (CityListener* listener : city->listeners())
            EXPECT_EQ(dynamic_cast<CityFigure*>(listener), nullptr) << city->name() << " still heard by a figure";
    press(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(GameStateStack::instance()->current(), map);
    EXPECT_EQ(figures(), all.size());
}

TEST_F(CityMapOnScreen, ARightClickOnACityOpensItsMenuWhoseRowRaisesAnArmyPlacedByAPress)
{
    // An own city with a garrison and a free neighbour, scrolled to the left of the middle.
    HexMap* hexMap = map->hexMap();
    City* city = nullptr;
    for (City* each : CitiesManager::instance()->allCities())
        if (each->ownerKey() == 12 && !each->isGarrisonEmpty())
            city = each;
    ASSERT_NE(city, nullptr);
    city->setFlag(City::FlagGarrisonFresh, true);
    const size_t units = city->garrisonSize();
    // The campaign started without hints; the raise's hint is part of this walk (the map's own
    // hint counts as seen).
    TutorialHintsManager* hints = TutorialHintsManager::instance();
    hints->setShownFlags(hints->shownFlags().set(4));
    hints->setEnabled(true);
    HexNode* node = hexMap->nodeAtPos(city->position());
    map->scroller()->scrollTo(node->x() * 76 - 400, node->y() * 66 - 300);
    for (int i = 0; i < 300 && map->scroller()->mode()->isScrolling(); ++i)
        frames(1);
    const LayersManager* layers = LayersManager::instance();
    const float midX = layers->toCameraX(38), midY = layers->toCameraY(33);
    auto centreOf = [&](const HexNode& n) {
        const MapPoint p = n.screenPosition();
        return windowPixelOf(p.x + midX, p.y + midY);
    };

    const TestSupport::Frame mapOnly = frames(1);
    const TestSupport::Frame menuShown = clickAt(centreOf(*node), SDL_BUTTON_RIGHT);
    menuShown.savePng("screenshots/city-map-city-menu.png");
    ContextMenuManager* menus = ContextMenuManager::instance();
    ASSERT_TRUE(menus->isOpen());
    ContextMenuLevel& level = *menus->topLevel();
    ASSERT_EQ(level.rowCount(), 4u);
    const TextsManager* texts = TextsManager::instance();
    const TextId::Ui ids[] = {TextId::Ui::EnterCity, TextId::Ui::Garrison, TextId::Ui::RaiseArmy, TextId::Ui::Cancel};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(level.row(i)->text()->text(), texts->uiText(ids[i])) << "row " << i;
    // The menu is drawn right of and below the city: its rows' background, not the map, under the
    // raise row's middle.
    const SpritePanel& area = *level.row(2)->background();
    const float rowY = level.y + ContextMenuManager::instance()->rowHeight() * 2.5f;
    const SDL_Point raiseRow = windowPixelOf(area.x() + area.width() / 2, rowY);
    EXPECT_FALSE(alike(menuShown.at(raiseRow.x, raiseRow.y), mapOnly.at(raiseRow.x, raiseRow.y)));
    EXPECT_EQ(map->interaction().currentInteraction(), &map->interaction().cityInteraction());

    const TestSupport::Frame positioning = clickAt(raiseRow);
    positioning.savePng("screenshots/city-map-raise-positioning.png");
    EXPECT_FALSE(menus->isOpen());
    ASSERT_EQ(map->currentMode(), &map->positioningMode());
    EXPECT_TRUE(city->isGarrisonEmpty());
    const std::vector<HexNode*> candidates = map->positioningMode().candidates();
    ASSERT_FALSE(candidates.empty());
    for (const HexNode* candidate : candidates)
        EXPECT_TRUE(candidate->isMarked());

    // The first raised army brings the hint on raising armies, answered with Enter.
    EXPECT_TRUE(TutorialHintsManager::instance()->wasShown(7));
    for (int i = 0; i < 5 && !RUSureDialog::instance()->requests().empty(); ++i)
        press(SDL_SCANCODE_RETURN);
    ASSERT_EQ(map->currentMode(), &map->positioningMode());

    HexNode* target = candidates.front();
    clickAt(centreOf(*target));
    ASSERT_EQ(map->currentMode(), &map->defaultMode());
    ASSERT_NE(target->army(), nullptr) << "placed on the pressed hex";
    EXPECT_EQ(target->army()->owner(), 12);
    EXPECT_EQ(target->army()->unitCount(), units);
    EXPECT_GT(target->army()->movementLeft(), 0);
    for (const HexNode* candidate : candidates)
        EXPECT_FALSE(candidate->isMarked());
    frames(3).savePng("screenshots/city-map-raised-army.png");
}

}  // namespace
