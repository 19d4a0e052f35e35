// The campaign map through the X server as a player meets it, on Four Crowns as Hatti: every hex
// the view shows outside the panels takes a click, wherever the map is scrolled, below the menu at
// the right too, with the bottom bar as the screens before the map leave it; nothing on the map
// gone while a menu is open; the cards about the map standing over it; and every way of
// attacking a nation at peace asking first for war. Screenshots in
// build/tests/game/campaign/screenshots.
#include "game/ai/AIManager.h"
#include "game/campaign/ArmyFigure.h"
#include "game/campaign/CampaignInteractionModes.h"
#include "game/framework/SpritePanel.h"
#include "game/campaign/CampaignMapPanels.h"
#include "game/campaign/CampaignMenu.h"
#include "game/campaign/CityFigure.h"
#include "game/campaign/CityMapView.h"
#include "game/campaign/MapScroller.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextsManager.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BottomMenu.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/CostAlgorithm.h"
#include "game/world/PlayersManager.h"
#include "tests/game/campaign/MapOnXServerKit.h"
#include "tests/support/FramePieces.h"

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
    // The node's hex brought to the pixel of the window, as near as the map scrolls.
    void bringTo(const HexNode& node, SDL_Point pixel)
    {
        for (int step = 0; step < 2; ++step) {
            const SDL_Point middle = middleOf(node);
            scrollTo(map->scroller()->x() + middle.x - pixel.x, map->scroller()->y() + middle.y - pixel.y);
        }
    }
    // The window pixel in the middle of the node's hex.
    static SDL_Point middleOf(const HexNode& node)
    {
        const LayersManager* layers = LayersManager::instance();
        const MapPoint corner = node.screenPosition();
        return windowPixelOf(corner.x + layers->toCameraX(37), corner.y + layers->toCameraY(32));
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
        bringTo(*node, below);
        const SDL_Point pixel = middleOf(*node);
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

// Nothing on the map goes while a menu is open over it: every army's and city's figure the menu
// does not cover is drawn as it was before the menu opened, in every frame of a run (after its
// first, drawn whole, the map's still layers come from the picture kept of them while the menu's
// highlight pulses over them). The menus of a city of the player's and of a foreign one, of an
// army of the player's and of a foreign army (spying), and the city's again once the map was left
// for another screen and entered again, as after a battle.
TEST_F(MapClicks, NothingOnTheMapGoesWhileAMenuIsOpen)
{
    const LayersManager* layers = LayersManager::instance();
    HexMap& hexes = *map->hexMap();
    const HexNode* ownCity = nullptr;
    const HexNode* foreignCity = nullptr;
    const HexNode* ownArmy = nullptr;
    const HexNode* foreignArmy = nullptr;
    for (City* city : CitiesManager::instance()->allCities()) {
        const HexNode*& kept = city->ownerKey() == kPlayer ? ownCity : foreignCity;
        if (!kept)
            kept = hexes.nodeAtPos(city->position());
    }
    for (Army* army : ArmiesManager::instance()->allArmies()) {
        const HexNode*& kept = army->owner() == kPlayer ? ownArmy : foreignArmy;
        if (!kept && !army->isGarrison())
            kept = hexes.nodeAtPos(army->position());
    }
    ASSERT_NE(ownCity, nullptr);
    ASSERT_NE(foreignCity, nullptr);
    ASSERT_NE(ownArmy, nullptr);
    ASSERT_NE(foreignArmy, nullptr);
    const SpriteHandle& panel = *map->panels()->menu().panel();
    const SDL_Point aside = windowPixelOf(panel.x() + panel.width() / 2, panel.y() + layers->toCameraY(60));
    CampaignMenu& menu = map->panels()->menu();
    // The pointer comes to rest on the hex, as a player's does, then right-clicks.
    const auto rightClick = [&](const HexNode& node) {
        const SDL_Point on = middleOf(node);
        ASSERT_TRUE(pointer->moveTo(on.x, on.y));
        frames(2);
        act("click 3");
    };
    struct Case {
        const char* name;
        const HexNode* node;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"a city of the player's", ownCity, nullptr},
        {"a foreign city", foreignCity, nullptr},
        {"an army of the player's, selected", ownArmy, [&] { pressAt(middleOf(*ownArmy)); }},
        {"a foreign army", foreignArmy, nullptr},
        {"a city of the player's, the map left for the options and entered again", ownCity,
         [&] {
             pressAt(centreOf(menu.button(7)));
             ASSERT_NE(GameStateStack::instance()->current(), map) << "the options did not open";
             key("Escape");
             ASSERT_EQ(GameStateStack::instance()->current(), map);
         }},
    };
    ContextMenuManager* menus = ContextMenuManager::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int index = int(&c - cases);
        // The hex in the view's middle, the pointer resting on the menu's arrows (no hover card).
        scrollTo(0, 0);
        bringTo(*c.node, {400, 330});
        if (c.before)
            ASSERT_NO_FATAL_FAILURE(c.before());
        ASSERT_TRUE(pointer->moveTo(aside.x, aside.y));
        frames(2);
        const TestSupport::Frame before = frames(1);
        before.savePng("screenshots/map-menu-before-" + std::to_string(index) + ".png");
        // Each army's and city's figure in the view, away from the hex clicked and the one selected
        // before (the selection's frame goes from one to the other): its picture's box in window
        // pixels.
        const HexNode* selected = map->interaction().selectedNode();
        struct Figure {
            uint16_t hex;
            TestSupport::Box box;
        };
        std::vector<Figure> figures;
        const auto take = [&](const SpriteHandle* sprite, uint16_t hex) {
            const HexNode* at = hexes.nodeAtPos(hex);
            if (!sprite || !at || !(at->flags() & HexNode::FlagShown) || at == c.node || at == selected)
                return;
            const SDL_Point a = windowPixelOf(sprite->x(), sprite->y());
            const SDL_Point b = windowPixelOf(sprite->x() + sprite->width(), sprite->y() + sprite->height());
            if (a.x < 0 || a.y < 0 || b.x > 1023 || b.y > 767 || covered(a) || covered(b))
                return;
            figures.push_back({hex, {a.x, a.y, b.x - 1, b.y - 1}});
        };
        for (Army* army : ArmiesManager::instance()->allArmies())
            if (const ArmyFigure* figure = ArmyFigure::existing(*army); figure && !army->isGarrison())
                take(figure->mapSprite(), army->position());
        for (City* city : CitiesManager::instance()->allCities())
            if (const CityFigure* figure = map->cityMapView().figureOf(*city))
                take(figure->mapFigure(), city->position());
        ASSERT_GE(figures.size(), 2u) << "too few figures in the view";

        ASSERT_NO_FATAL_FAILURE(rightClick(*c.node));
        ASSERT_TRUE(pointer->until([&] { return menus->isOpen() && menus->topLevel()->row(0); })) << "no menu";
        std::vector<TestSupport::Frame> drawn;
        screen().run(*game, 12, &drawn);
        ASSERT_FALSE(drawn.empty());
        drawn.back().savePng("screenshots/map-menu-open-" + std::to_string(index) + ".png");
        // The menu's rows and the pointer: figures under them are not looked at.
        const ContextMenuLevel& level = *menus->topLevel();
        const SpritePanel& row = *level.row(0)->background();
        const SDL_Point menuTop = windowPixelOf(row.x(), level.y);
        const SDL_Point menuEnd = windowPixelOf(row.x() + row.width(), level.y + menus->rowHeight() * float(level.rowCount()));
        const TestSupport::Box menuBox{menuTop.x - 8, menuTop.y - 8, menuEnd.x + 8, menuEnd.y + 8};
        int compared = 0;
        for (const Figure& figure : figures) {
            if (TestSupport::overlaps(figure.box, menuBox) ||
                TestSupport::overlaps(figure.box, {sentinel.x - 40, sentinel.y - 40, sentinel.x + 40, sentinel.y + 40}))
                continue;
            ++compared;
            for (const TestSupport::Frame& open : drawn) {
                const bool kept = TestSupport::differingPixels(open, before, figure.box) * 10 < TestSupport::pixelCount(figure.box);
                EXPECT_TRUE(kept) << "the figure at hex " << figure.hex << " " << figure.box
                                  << " is not drawn as before while the menu is open " << TestSupport::saveFailedFrame(open);
                if (!kept)
                    break;
            }
        }
        EXPECT_GE(compared, 1) << "every figure in the view stands under the menu";
        menus->closeAll();
        map->interaction().backToPlain();
        frames(2);
    }
}

// An army that has not moved, right-clicked: its menu's Reinforce row says beside it that it costs no
// gold, and highlighted, its tooltip says what it does and what it costs (the army's turn);
// chosen, every unit has its 10 men and the treasury is as it was.
TEST_F(MapClicks, TheReinforceRowSaysWhatItCosts)
{
    Army* army = nullptr;
    for (Army* a : ArmiesManager::instance()->armiesOf(kPlayer))
        if (!army && !a->isGarrison() && a->unitCount() > 0)
            army = a;
    ASSERT_NE(army, nullptr) << "Hatti has no field army";
    army->startTurn();
    army->units()[0]->men = 4;
    HexNode* node = map->hexMap()->nodeAtPos(army->position());
    ASSERT_NE(node, nullptr);
    bringTo(*node, {400, 330});
    const SDL_Point on = middleOf(*node);
    ASSERT_TRUE(pointer->moveTo(on.x, on.y));
    TestSupport::commandOutput("xdotool click 3");
    ContextMenuManager* menus = ContextMenuManager::instance();
    ASSERT_TRUE(pointer->until([&] { return menus->isOpen() && menus->topLevel()->rowCount() > 1; })) << "no army menu";
    const ContextMenuLevel& level = *menus->topLevel();
    const TextsManager& texts = *TextsManager::instance();
    ContextMenuOption* reinforce = nullptr;
    for (size_t i = 0; i < level.rowCount(); ++i)
        if (level.row(i)->text()->text() == texts.uiText(ArmyInteractionMode::kReinforceText))
            reinforce = level.row(i);
    ASSERT_NE(reinforce, nullptr) << "no Reinforce row";
    ASSERT_NE(reinforce->secondText(), nullptr) << "nothing beside Reinforce";
    EXPECT_EQ(reinforce->secondText()->text(), texts.uiText(ArmyInteractionMode::kReinforceCostText));
    // The pointer onto the row: highlighted, its tooltip says what reinforcing costs.
    const SpritePanel& row = *reinforce->background();
    const SDL_Point onRow = windowPixelOf(row.x() + row.width() / 2, row.y() + menus->rowHeight() / 2);
    ASSERT_TRUE(pointer->moveTo(onRow.x, onRow.y));
    ASSERT_TRUE(pointer->until([&] { return (reinforce->flags & ContextMenuOption::Highlighted) != 0; }));
    const TestSupport::Frame shown = frames(2);
    shown.savePng("screenshots/map-reinforce-row.png");
    const std::wstring tip = GInputManager::instance()->tooltip()->text();
    EXPECT_EQ(tip, texts.labelText(ArmyInteractionMode::kReinforceLabel));
    EXPECT_NE(tip.find(L"no gold"), std::wstring::npos);
    // The row's second caption drawn, right of its caption: light letters there.
    const Kestra::Graphics2D::String2D& cost = *reinforce->secondText();
    const SDL_Point costAt = windowPixelOf(cost.position().x, cost.position().y);
    int letters = 0;
    for (int y = costAt.y; y < costAt.y + 20; ++y)
        for (int x = costAt.x; x < costAt.x + 50; ++x) {
            const TestSupport::Rgb c = shown.at(x, y);
            letters += c.r > 200 && c.g > 200 && c.b > 200;
        }
    EXPECT_GT(letters, 10) << "no cost beside Reinforce " << TestSupport::saveFailedFrame(shown);

    // Chosen: every unit at 10 men, the gold as it was.
    const int gold = CitiesManager::instance()->playerCities(kPlayer).gold;
    TestSupport::commandOutput("xdotool click 1");
    ASSERT_TRUE(pointer->until([&] { return !menus->isOpen(); }));
    for (const auto& unit : army->units())
        EXPECT_EQ(unit->men, 10);
    EXPECT_EQ(CitiesManager::instance()->playerCities(kPlayer).gold, gold);
    EXPECT_EQ(army->movementLeft(), 0) << "the army rests this turn";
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

// Every way of attacking a nation the player is at peace with asks first whether to declare war on
// it, over the map: a click on its army or city beside the selected army, the army's menu there,
// and, after a march to a hex beside it, the follow-up's click and the follow-up's menu. Escape
// answers Cancel: no war, no battle, the army where it stood.
TEST_F(MapClicks, EveryAttackOnANationAtPeaceAsksForWarFirst)
{
    HexMap& hexes = *map->hexMap();
    AIManager* ai = AIManager::instance();
    Army* own = nullptr;
    for (Army* army : ArmiesManager::instance()->armiesOf(kPlayer))
        if (!own && !army->isGarrison())
            own = army;
    ASSERT_NE(own, nullptr);
    const uint16_t home = own->position();
    const auto indexOf = [](int key) { return uint8_t(PlayersManager::instance()->idOfKey(GameData::TribeKey(key))); };
    const auto atPeace = [&](int key) { return key != kPlayer && !ai->atWar(own->ownerIndex(), indexOf(key)); };
    // A foreign army in the open and a foreign city, each of a nation at peace with the player.
    const HexNode* foreignArmy = nullptr;
    const HexNode* foreignCity = nullptr;
    for (Army* army : ArmiesManager::instance()->allArmies())
        if (!foreignArmy && !army->isGarrison() && atPeace(army->owner()))
            foreignArmy = hexes.nodeAtPos(army->position());
    for (City* city : CitiesManager::instance()->allCities())
        if (!foreignCity && atPeace(city->ownerKey()))
            foreignCity = hexes.nodeAtPos(city->position());
    ASSERT_NE(foreignArmy, nullptr);
    ASSERT_NE(foreignCity, nullptr);
    // A free hex the army may stand on and walk into.
    const std::unique_ptr<CostAlgorithm> costs = hexes.createMovementCostAlg(*own);
    const auto free = [&](uint16_t position) {
        const HexNode* node = hexes.nodeAtPos(position);
        return node && !node->army() && !node->city() && position != home &&
               costs->costAt(position & 0xFF, position >> 8) <= own->movementAllowance();
    };
    enum Way { Click, Menu, FollowUpClick, FollowUpMenu };
    struct Case {
        const char* name;
        const HexNode* target;
        Way way;
    };
    const Case cases[] = {
        {"a click on the army beside it", foreignArmy, Click},
        {"the army's menu on the army beside it", foreignArmy, Menu},
        {"the follow-up's click on the army after a march", foreignArmy, FollowUpClick},
        {"the follow-up's menu on the army after a march", foreignArmy, FollowUpMenu},
        {"a click on the city beside it", foreignCity, Click},
        {"the follow-up's click on the city after a march", foreignCity, FollowUpClick},
        {"the follow-up's menu on the city after a march", foreignCity, FollowUpMenu},
    };
    ContextMenuManager* menus = ContextMenuManager::instance();
    RUSureDialog* dialog = RUSureDialog::instance();
    const auto chooseRow = [&] {
        ASSERT_TRUE(pointer->until([&] { return menus->isOpen() && menus->topLevel()->row(0); })) << "no menu";
        const ContextMenuLevel& level = *menus->topLevel();
        const SpritePanel& row = *level.row(0)->background();
        pressAt(windowPixelOf(row.x() + row.width() / 2, level.y + menus->rowHeight() * 0.5f));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t target = c.target->position();
        const int defender = c.target->army() ? c.target->army()->owner() : c.target->city()->ownerKey();
        // Where the army stands, and for a follow-up the free hex beside the target it marches to.
        uint16_t stand = 0, march = 0;
        for (uint16_t beside : hexes.neighbours(target)) {
            if (!free(beside) || stand)
                continue;
            if (c.way == Click || c.way == Menu) {
                stand = beside;
                continue;
            }
            for (uint16_t from : hexes.neighbours(beside))
                if (!stand && from != target && free(from) && !hexes.areAdjacent(hexes.nodeAtPos(from), c.target)) {
                    stand = from;
                    march = beside;
                }
        }
        ASSERT_NE(stand, 0) << "no free hex for the army near hex " << target;
        // The army set down there (its hexes told, as a jump does), with its whole march.
        HexNode* from = hexes.nodeAtPos(own->position());
        ArmiesManager::instance()->moveArmy(own, stand);
        if (from && from->army() == own)
            from->setArmy(nullptr);
        hexes.nodeAtPos(stand)->setArmy(own);
        own->startTurn();
        HexNode* standing = hexes.nodeAtPos(stand);
        bringTo(*standing, {400, 380});
        frames(2);
        pressAt(middleOf(*standing));
        ASSERT_EQ(map->interaction().selectedArmy(), own) << "the army was not selected";
        if (march) {
            pressAt(middleOf(*hexes.nodeAtPos(march)));
            ASSERT_TRUE(pointer->until([&] {
                return map->interaction().currentInteraction() == &map->interaction().actionPositionInteraction();
            })) << "no follow-up after the march";
        }
        const TestSupport::Frame before = frames(1);
        const SDL_Point at = middleOf(*c.target);
        if (c.way == Click || c.way == FollowUpClick) {
            pressAt(at);
        } else {
            act("mousemove --window " + pointer->window() + " " + MapOnXServer::at(at) + " click 3");
            ASSERT_NO_FATAL_FAILURE(chooseRow());
        }
        ASSERT_TRUE(pointer->until([&] { return dialog->shown && !dialog->requests().empty(); })) << "no question";
        frames(2);
        const TestSupport::Frame card = frames(1);
        card.savePng(std::string("screenshots/map-war-question-") + std::to_string(&c - cases) + ".png");
        const auto& question = static_cast<const BasicTextCard&>(*dialog->requests().front().card);
        const std::wstring war = std::wstring(L"Declare war on ") + TextsManager::instance()->nationName(uint8_t(defender)) + L"?";
        EXPECT_EQ(question.text().substr(0, war.size()), war)
            << "the first question was \"" << std::string(question.text().begin(), question.text().end()) << "\" "
            << TestSupport::saveFailedFrame(card);
        EXPECT_TRUE(TestSupport::pixelIs(card, 6, 300, underTheVeil(before.at(6, 300)), 6)) << "the question stands over the map";
        for (int i = 0; i < 20 && !dialog->requests().empty(); ++i)
            key("Escape");
        EXPECT_TRUE(dialog->requests().empty()) << "Escape left a card standing";
        EXPECT_FALSE(ai->atWar(own->ownerIndex(), indexOf(defender)))
            << "Cancel went to war";
        EXPECT_EQ(GameStateStack::instance()->current(), map) << "Cancel opened a battle";
        EXPECT_EQ(own->position(), march ? march : stand);
        menus->closeAll();
        map->enterDefaultMode();
        map->interaction().backToPlain();
        frames(2);
    }
}

}  // namespace
