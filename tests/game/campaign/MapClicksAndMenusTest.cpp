// The campaign map through the X server as a player meets it, on Four Crowns as Hatti: every hex
// the view shows outside the panels takes a click, wherever the map is scrolled, below the menu at
// the right too, with the bottom bar as the screens before the map leave it; every army drawn
// while a city's menu is open; and the cards about the map standing over it. Screenshots in
// build/tests/game/campaign/screenshots.
#include "game/campaign/ArmyFigure.h"
#include "game/framework/SpritePanel.h"
#include "game/campaign/CampaignMapPanels.h"
#include "game/campaign/CampaignMenu.h"
#include "game/campaign/MapScroller.h"
#include "game/framework/LayersManager.h"
#include "game/ui/BottomMenu.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "tests/game/campaign/MapOnXServerKit.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Hatti, in Four Crowns: its capital stands in the map's lower right corner.
constexpr int kCampaign = 4, kPlayer = 3;

class MapClicks : public MapOnXServer {
protected:
    MapClicks() : MapOnXServer(kCampaign, kPlayer) {}
    // The bottom bar as the screens before the map leave it in a game: made by the first that set
    // a button (the slot screen's Back), emptied and shown again at the change to the map.
    void SetUp() override
    {
        MapOnXServer::SetUp();
        if (HasFatalFailure())
            return;
        BottomMenu* bar = BottomMenu::instance();
        bar->setButton3(L"Back", [] {});
        bar->reset();
        bar->show();
        frames(2);
    }
    // The bar's pictures belong to this window's textures: the next suite's window makes its own.
    void TearDown() override
    {
        MapOnXServer::TearDown();
        BottomMenu::destroy();
    }
    // The map scrolled as far as it goes to (x, y) and at rest.
    void scrollTo(int x, int y)
    {
        map->scroller()->scrollTo(int16_t(x), int16_t(y));
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                frames(1);
                return !map->scroller()->mode()->isScrolling();
            },
            TestSupport::kStepMs, 0))
            << "the map never came to rest";
    }
    // The hex under a pixel of the window, and whether a panel covers the pixel.
    HexNode* hexAt(SDL_Point pixel) const
    {
        const LayersManager* layers = LayersManager::instance();
        return map->hexMap()->nodeAtScreenPoint({layers->toCameraX(float(pixel.x - 512)), layers->toCameraY(float(pixel.y - 384))});
    }
    bool covered(SDL_Point pixel) const
    {
        const LayersManager* layers = LayersManager::instance();
        return map->panels()->cover(layers->toCameraX(float(pixel.x - 512)), layers->toCameraY(float(pixel.y - 384)));
    }
};

// Scrolled to each corner of the map, a click on every hex of a grid over the view that no panel
// covers selects that hex; below the menu at the right, where the panel leaves the map showing,
// as anywhere else.
TEST_F(MapClicks, EveryHexTheViewShowsTakesAClick)
{
    struct Scroll {
        const char* name;
        int x, y;
    };
    const Scroll scrolls[] = {{"the lower right corner", 30000, 30000}, {"the upper left corner", 0, 0}};
    const SDL_Point pixels[] = {{930, 705}, {860, 650}, {1000, 740}, {980, 620}, {700, 720}, {512, 384},
                                {300, 200}, {100, 400}, {600, 100}, {400, 560}};
    for (const Scroll& scroll : scrolls) {
        SCOPED_TRACE(scroll.name);
        scrollTo(scroll.x, scroll.y);
        frames(1).savePng(std::string("screenshots/map-clicks-") + (scroll.x ? "lower-right" : "upper-left") + ".png");
        int tried = 0;
        for (const SDL_Point pixel : pixels) {
            HexNode* node = hexAt(pixel);
            if (!node || covered(pixel) || node->army() || node->city())
                continue;
            ++tried;
            pressAt(pixel);
            EXPECT_EQ(map->interaction().selectedNode(), node)
                << "the click at window (" << pixel.x << ", " << pixel.y << ") did not select its hex";
            EXPECT_EQ(map->currentMode(), &map->defaultMode());
        }
        EXPECT_GE(tried, 6) << "too few free hexes under the grid";
    }
}

// Each city and army of the player's brought below the menu, right of its left edge, where the
// map shows past the panel's foot: a click on it there selects it, as anywhere else.
TEST_F(MapClicks, AClickBelowTheMenuSelectsTheCityOrArmyThere)
{
    const LayersManager* layers = LayersManager::instance();
    std::vector<HexNode*> nodes;
    for (City* city : CitiesManager::instance()->allCities())
        if (city->ownerKey() == kPlayer)
            nodes.push_back(map->hexMap()->nodeAtPos(city->position()));
    for (Army* army : ArmiesManager::instance()->armiesOf(kPlayer))
        if (!army->isGarrison())
            nodes.push_back(map->hexMap()->nodeAtPos(army->position()));
    const SDL_Point below{930, 690};
    ASSERT_FALSE(covered(below));
    int tried = 0;
    for (HexNode* node : nodes) {
        if (!node)
            continue;
        // The hex's middle to the point below the menu, as far as the map scrolls.
        scrollTo(30000, 30000);
        for (int step = 0; step < 2; ++step) {
            const MapPoint corner = node->screenPosition();
            const SDL_Point middle = windowPixelOf(corner.x + layers->toCameraX(37), corner.y + layers->toCameraY(32));
            scrollTo(map->scroller()->x() + middle.x - below.x, map->scroller()->y() + middle.y - below.y);
        }
        const MapPoint corner = node->screenPosition();
        const SDL_Point pixel = windowPixelOf(corner.x + layers->toCameraX(37), corner.y + layers->toCameraY(32));
        if (pixel.x <= 825 || pixel.y <= 600 || pixel.x >= 1024 || pixel.y >= 768 || covered(pixel) || hexAt(pixel) != node)
            continue;
        ++tried;
        SCOPED_TRACE(testing::Message() << "window (" << pixel.x << ", " << pixel.y << ")");
        // The pointer rests on it until its card shows, as a player's does, then clicks.
        ASSERT_TRUE(pointer->moveTo(pixel.x, pixel.y));
        EXPECT_TRUE(pointer->until([&] { return map->panels()->nodeInfo().kind() != CampaignNodeInfo::KindNone; })) << "no hover card";
        frames(1).savePng("screenshots/map-clicks-below-menu-" + std::to_string(tried) + ".png");
        act("click 1");
        EXPECT_EQ(map->interaction().selectedNode(), node) << "the click did not select the city or army there";
        // Whatever the click opened is put away before the next.
        ContextMenuManager::instance()->closeAll();
        RUSureDialog::instance()->withdraw(map);
        if (GameStateStack::instance()->current() != map)
            key("Escape");
        map->enterDefaultMode();
        frames(2);
    }
    EXPECT_GE(tried, 1) << "no city or army of the player's brought below the menu";
}

// A right-click on a city of the player's opens its menu over the map: every army figure the menu
// does not cover still shows, drawn as it was before the menu opened.
TEST_F(MapClicks, EveryArmyStillShowsWhileACitysMenuIsOpen)
{
    const LayersManager* layers = LayersManager::instance();
    City* capital = nullptr;
    for (City* city : CitiesManager::instance()->allCities())
        if (!capital && city->ownerKey() == kPlayer)
            capital = city;
    ASSERT_NE(capital, nullptr);
    HexNode* node = map->hexMap()->nodeAtPos(capital->position());
    ASSERT_NE(node, nullptr);
    // The city in the view's middle, the pointer resting on the menu's arrows (no hover card).
    scrollTo(0, 0);
    for (int step = 0; step < 2; ++step) {
        const MapPoint corner = node->screenPosition();
        const SDL_Point middle = windowPixelOf(corner.x + layers->toCameraX(37), corner.y + layers->toCameraY(32));
        scrollTo(map->scroller()->x() + middle.x - 400, map->scroller()->y() + middle.y - 330);
    }
    const SpriteHandle& panel = *map->panels()->menu().panel();
    const SDL_Point aside = windowPixelOf(panel.x() + panel.width() / 2, panel.y() + layers->toCameraY(60));
    ASSERT_TRUE(pointer->moveTo(aside.x, aside.y));
    frames(2);
    const TestSupport::Frame before = frames(1);
    before.savePng("screenshots/map-menu-before.png");
    // Each army figure in the view: its picture's box in window pixels.
    struct Figure {
        const Army* army;
        TestSupport::Box box;
    };
    std::vector<Figure> figures;
    for (Army* army : ArmiesManager::instance()->allArmies()) {
        const ArmyFigure* figure = ArmyFigure::existing(*army);
        const HexNode* at = map->hexMap()->nodeAtPos(army->position());
        const bool shown = at && (at->flags() & HexNode::FlagShown) && !army->isGarrison();
        const SpriteHandle* sprite = figure && shown ? figure->mapSprite() : nullptr;
        if (!sprite)
            continue;
        const SDL_Point a = windowPixelOf(sprite->x(), sprite->y());
        const SDL_Point b = windowPixelOf(sprite->x() + sprite->width(), sprite->y() + sprite->height());
        if (a.x < 0 || a.y < 0 || b.x > 1023 || b.y > 767 || covered(a) || covered(b))
            continue;
        figures.push_back({army, {a.x, a.y, b.x - 1, b.y - 1}});
    }
    ASSERT_FALSE(figures.empty()) << "no army in the view";

    const MapPoint corner = node->screenPosition();
    const SDL_Point on = windowPixelOf(corner.x + layers->toCameraX(37), corner.y + layers->toCameraY(32));
    // The pointer rests on the city until its card shows, as a player's does, then right-clicks.
    ASSERT_TRUE(pointer->moveTo(on.x, on.y));
    ASSERT_TRUE(pointer->until([&] { return map->panels()->nodeInfo().kind() != CampaignNodeInfo::KindNone; }))
        << "no hover card";
    act("click 3");
    ContextMenuManager* menus = ContextMenuManager::instance();
    ASSERT_TRUE(pointer->until([&] { return menus->isOpen() && menus->topLevel()->row(0); })) << "no city menu";
    // Frames of one run: after its first, drawn whole, the map's still layers come from the picture
    // kept of them while the menu's highlight pulses over them.
    const TestSupport::Frame open = frames(12);
    open.savePng("screenshots/map-menu-open.png");
    // The menu's rows and the pointer over the city: figures under them are not looked at.
    const ContextMenuLevel& level = *menus->topLevel();
    const SpritePanel& row = *level.row(0)->background();
    const SDL_Point menuTop = windowPixelOf(row.x(), level.y);
    const SDL_Point menuEnd = windowPixelOf(row.x() + row.width(), level.y + menus->rowHeight() * float(level.rowCount()));
    const TestSupport::Box menuBox{menuTop.x - 8, menuTop.y - 8, menuEnd.x + 8, menuEnd.y + 8};
    const auto overlaps = [](const TestSupport::Box& a, const TestSupport::Box& b) {
        return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
    };
    int compared = 0;
    for (const Figure& figure : figures) {
        if (overlaps(figure.box, menuBox) || overlaps(figure.box, {sentinel.x - 40, sentinel.y - 40, sentinel.x + 40, sentinel.y + 40}))
            continue;
        ++compared;
        int differing = 0, all = 0;
        for (int y = figure.box.top; y <= figure.box.bottom; ++y)
            for (int x = figure.box.left; x <= figure.box.right; ++x) {
                ++all;
                differing += TestSupport::near(open.at(x, y), before.at(x, y), 12) ? 0 : 1;
            }
        EXPECT_LT(differing * 10, all) << "the army at hex " << figure.army->position() << " " << figure.box
                                       << " is not drawn as before while the menu is open "
                                       << TestSupport::saveFailedFrame(open);
    }
    EXPECT_GE(compared, 1) << "every army in the view stands under the menu";
}

// The cards about the map stand over it, the map dimmed under their grey veil, not on the splash
// picture: the question once every army has moved, and the card that says the game is saved, on
// a map the player came back to from a screen over it (the options) as after a battle.
TEST_F(MapClicks, CardsAboutTheMapStandOverTheMap)
{
    const SpriteHandle& panel = *map->panels()->menu().panel();
    const SDL_Point aside = windowPixelOf(panel.x() + panel.width() / 2, panel.y() + LayersManager::instance()->toCameraY(60));
    CampaignMenu& menu = map->panels()->menu();
    struct Way {
        const char* name;
        std::function<void()> show;
    };
    const Way ways[] = {
        {"every army has moved", [&] { map->turns().showAllDoneNotice(); }},
        {"the game is saved, back from the options",
         [&] {
             pressAt(centreOf(menu.button(7)));
             ASSERT_NE(GameStateStack::instance()->current(), map) << "the options did not open";
             key("Escape");
             ASSERT_EQ(GameStateStack::instance()->current(), map);
             pressAt(centreOf(menu.button(8)));
             ContextMenuManager* menus = ContextMenuManager::instance();
             ASSERT_TRUE(menus->isOpen()) << "the slots' menu";
             const ContextMenuLevel& level = *menus->topLevel();
             const SpritePanel& row = *level.row(0)->background();
             pressAt(windowPixelOf(row.x() + row.width() / 2, level.y + menus->rowHeight() * 0.5f));
         }},
    };
    // Points of the map well outside any card's box, at the left edge, over the map's ground.
    const SDL_Point points[] = {{6, 300}, {6, 420}, {20, 360}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(pointer->moveTo(aside.x, aside.y));
        frames(2);
        const TestSupport::Frame before = frames(1);
        way.show();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(pointer->until([] { return RUSureDialog::instance()->shown; })) << "no card";
        frames(2);
        const TestSupport::Frame card = frames(1);
        card.savePng(std::string("screenshots/map-card-") + (way.name[0] == 'e' ? "all-moved" : "saved") + ".png");
        for (const SDL_Point point : points)
            EXPECT_TRUE(TestSupport::pixelIs(card, point.x, point.y, underTheVeil(before.at(point.x, point.y)), 6))
                << "the card does not stand over the map at (" << point.x << ", " << point.y << ")";
        RUSureDialog::instance()->withdraw(map);
        frames(2);
    }
}

}  // namespace
