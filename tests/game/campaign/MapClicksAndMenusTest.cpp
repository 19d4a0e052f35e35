// The campaign map through the X server as a player meets it, on Four Crowns as Hatti: every hex
// the view shows outside the panels takes a click, wherever the map is scrolled, below the menu at
// the right too, with the bottom bar as the screens before the map leave it. Screenshots in
// build/tests/game/campaign/screenshots.
#include "game/campaign/ArmyFigure.h"
#include "game/campaign/CampaignMapPanels.h"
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

}  // namespace
