// The campaign map's panels in the engine's window on VictoryofDefeated: the minimap in the lower
// left corner with its markers and view rectangle, a press on it scrolling the map; the campaign
// menu whose one press clicks one button, with its status bar; the hover card of an own army and
// of a foreign city, clear of the menu's panel near the right edge and gone under a question; the
// hot-seat card's two nation lists side by side inside the card; an own army beside one that walked
// drawn as no target, its pin over it. Screenshots in
// build/tests/game/campaign/screenshots.
#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/render/RendererWin.h"
#include "engine/text/WideString.h"
#include "game/app/Game.h"
#include "game/campaign/ArmyFigure.h"
#include "game/campaign/CampaignMapMarkers.h"
#include "game/campaign/CampaignMapPanels.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/CityFigure.h"
#include "game/campaign/CityMapView.h"
#include "game/campaign/ChooseHumanPlayerCard.h"
#include "game/campaign/MapScroller.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SpriteHandle.h"
#include "game/framework/TextsManager.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"
#include "tests/game/campaign/AnswerPlayerCard.h"
#include "tests/game/campaign/CampaignWindowKit.h"
#include "tests/game/framework/PlayerPointerKit.h"
#include "tests/game/ai/AIWorldFixture.h"
#include "tests/support/FigureIcons.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screen.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace {

// VictoryofDefeated begun as Assyria in the engine's window, with the frames of the screen's
// update and render.
class MapOnScreen : public CampaignMapInWindow {
public:
    explicit MapOnScreen(int height = 768) : CampaignMapInWindow(height, 9, 12) {}
    // The map scrolled so that the hex stands about (x, y) pixels into the view, and at rest.
    void show(const HexNode& node, int x, int y)
    {
        screen->scroller()->scrollTo(node.x() * 76 - x, node.y() * 66 - y);
        for (int i = 0; i < 300 && screen->scroller()->mode()->isScrolling(); ++i)
            frames(1);
    }
    // The pointer on the campaign menu's arrows: no hover card, no tooltip, no edge scrolling.
    void pointerOnMenu()
    {
        const SpriteHandle& panel = *screen->panels()->menu().panel();
        pointAtCamera(panel.x() + panel.width() / 2, panel.y() + layers().toCameraY(60));
    }
    const Player* player() const { return screen->turns().currentPlayer(); }
    // The first city of the player's, or null.
    City* ownCity() const
    {
        for (City* c : CitiesManager::instance()->allCities())
            if (c->ownerKey() == player()->tribeKey())
                return c;
        return nullptr;
    }
};

// The pixels of the box within tolerance of the colour.
int pixelsOf(const TestSupport::Frame& frame, TestSupport::Box box, TestSupport::Rgb colour, int tolerance)
{
    int count = 0;
    for (int y = std::max(0, box.top); y <= std::min(frame.height - 1, box.bottom); ++y)
        for (int x = std::max(0, box.left); x <= std::min(frame.width - 1, box.right); ++x) {
            const TestSupport::Rgb c = frame.at(x, y);
            count += std::abs(c.r - colour.r) <= tolerance && std::abs(c.g - colour.g) <= tolerance &&
                     std::abs(c.b - colour.b) <= tolerance;
        }
    return count;
}

// The largest difference of a channel between two frames inside the box.
int largestDifference(const TestSupport::Frame& a, const TestSupport::Frame& b, TestSupport::Box box)
{
    int most = 0;
    for (int y = std::max(0, box.top); y <= std::min(a.height - 1, box.bottom); ++y)
        for (int x = std::max(0, box.left); x <= std::min(a.width - 1, box.right); ++x) {
            const TestSupport::Rgb p = a.at(x, y), q = b.at(x, y);
            most = std::max({most, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
        }
    return most;
}

// The rows at the top of the hover card's header that its picture leaves clear, above the name's
// plate (34), and the plate's first row, which the filtering blends with the clear row above it.
constexpr int kHeaderClearRows = 35;

// A colour that red cannot be mistaken for.
bool farFromRed(const TribeColour& c) { return c.g > 120 || c.b > 120; }

}  // namespace

TEST(CampaignPanelsScreen, MinimapMenuAndHoverCardOnTheMap)
{
    // The status texts: a net change of 0 with "+", a loss after three blanks, and the cut of a
    // text that would not fit the 20-character buffer.
    EXPECT_EQ(CampaignMenu::yearText(853), L"853 B.C.");
    EXPECT_EQ(CampaignMenu::treasuryText(120, 300, 0), L"120/300\n + 0");
    EXPECT_EQ(CampaignMenu::treasuryText(50, 120, -7), L"50/120\n   -7");
    EXPECT_EQ(CampaignMenu::treasuryText(65535, 65535, -32768), L"65535/65535\n   -327");
    EXPECT_EQ(NodeInfoUnitSlot::barPixels(5), 16.5f);

    CampaignWindow ground;
    ASSERT_TRUE(ground.open());
    TestSupport::Screen& window = ground.window;
    setNewCampaign(9);
    // A sandbox game: no diplomacy, so the menu's button 5 stays hidden.
    GameModeSettings* settings = GameModeSettings::instance();
    GameModeSettings::Slot sandbox = settings->slot(5);
    sandbox.record.sandbox = true;
    settings->setSlot(5, sandbox);
    settings->loadSlot(5, false);
    ASSERT_TRUE(settings->isSandboxMode());

    CampaignMapScreen screen(CampaignServices::fromSingletons(), GameData::campaignName(9), false);
    ASSERT_TRUE(beginAs(screen, 12));
    ASSERT_NE(screen.panels(), nullptr);
    CampaignMapPanels& panels = *screen.panels();
    GInputManager* input = GInputManager::instance();
    auto frames = [&](int n) {
        return window.run(
            [&] {
                screen.update();
                screen.render();
            },
            n);
    };
    window.setFrameDelta(16.0f);
    fs::create_directories("screenshots");

    // The minimap: picture 60 at 0.3 in the lower left corner, a marker per city and army.
    Minimap& minimap = panels.minimap();
    ASSERT_TRUE(minimap.isBuilt());
    EXPECT_EQ(minimap.pictureAtlas(), 60);
    pointAtCamera(0, 0);
    TestSupport::Frame shown = frames(10);
    shown.savePng("screenshots/campaign-panels-minimap-menu.png");
    EXPECT_EQ(minimap.cityMarkers().size(), CitiesManager::instance()->allCities().size());
    EXPECT_EQ(minimap.armyMarkers().size(), ArmiesManager::instance()->allArmies().size());
    // The picture's middle is painted land, not the map beneath at full strength; a city marker's
    // middle shows its owner's colour.
    const LayersManager* layers = LayersManager::instance();
    auto pixelOf = [&](float x, float y) {
        return shown.at(layers->toPixelsX(x - layers->leftEdge()), layers->toPixelsY(y - layers->topEdge()));
    };
    const SpriteHandle& marker = *minimap.cityMarkers().at(0);
    const City* firstCity = CitiesManager::instance()->allCities().at(0);
    const TribeColour colour = tribeColour(firstCity->ownerIndex());
    const TestSupport::Rgb seen = pixelOf(marker.x() + marker.width() / 2, marker.y() + marker.height() * 0.6f);
    EXPECT_LE(std::abs(seen.r - colour.r) + std::abs(seen.g - colour.g) + std::abs(seen.b - colour.b), 40) << seen;

    // A press on the minimap's lower right corner scrolls the view there.
    const MapPoint corner = minimap.picturePosition();
    const float right = corner.x + minimap.pictureWidth() * minimap.scaleX() - 0.001f;
    const float bottom = corner.y + minimap.pictureHeight() * minimap.scaleY() - 0.001f;
    input->clearFrameState();
    Kestra::PointerState p = pointAtCamera(right, bottom);
    input->onKeyDown(GInputManager::kLeftButton, p);
    screen.handleInput();
    EXPECT_EQ(screen.scroller()->mode()->targetX(), screen.scroller()->maxX());
    EXPECT_EQ(screen.scroller()->mode()->targetY(), screen.scroller()->maxY());
    input->clearFrameState();
    input->onKeyUp(GInputManager::kLeftButton, p);
    screen.handleInput();
    input->clearFrameState();
    frames(120);

    // The menu: a press outside the panel is not taken; a press on the end-turn button asks "End
    // Turn?" once; of two buttons under one press only the first is clicked; a hidden button
    // never is.
    CampaignMenu& menu = panels.menu();
    ASSERT_TRUE(menu.isAttached());
    EXPECT_EQ(menu.focusedButton(), CampaignMenu::kEndTurnButton);
    EXPECT_FALSE(menu.button(5).isVisible());
    p = pointAtCamera(0, 0);
    input->onKeyDown(GInputManager::kLeftButton, p);
    EXPECT_FALSE(menu.handleInput(0, 0));
    input->clearFrameState();
    TexButton& endTurn = menu.button(4);
    const float bx = endTurn.face()->x() + endTurn.width() / 2, by = endTurn.face()->y() + endTurn.height() / 2;
    const size_t cards = RUSureDialog::instance()->requests().size();
    p = pointAtCamera(bx, by);
    input->onKeyDown(GInputManager::kLeftButton, p);
    EXPECT_TRUE(menu.handleInput(bx, by));
    ASSERT_EQ(RUSureDialog::instance()->requests().size(), cards + 1);
    EXPECT_EQ(static_cast<const BasicTextCard&>(*RUSureDialog::instance()->requests().back().card).text(), L"End Turn?");
    input->clearFrameState();
    // Where hidden button 5 lies, a press is taken by the panel and clicks nothing.
    EXPECT_EQ(menu.button(4).caption()->text(), L"End turn");
    const float hiddenX = menu.button(5).face()->x() + 1.0f * layers->toCameraX(4);
    const float hiddenY = menu.button(5).face()->y() + menu.button(5).face()->height() / 2;
    p = pointAtCamera(hiddenX, hiddenY);
    input->onKeyDown(GInputManager::kLeftButton, p);
    EXPECT_TRUE(menu.handleInput(hiddenX, hiddenY));
    EXPECT_EQ(RUSureDialog::instance()->requests().size(), cards + 1);
    input->clearFrameState();
    int clicks[2] = {0, 0};
    menu.setButton6(L"6", [n = &clicks[0]] { ++*n; });
    menu.setButton7(L"7", [n = &clicks[1]] { ++*n; });
    menu.button(7).setPosition(menu.button(6).x(), menu.button(6).y());
    const float cx = menu.button(6).face()->x() + 1e-3f, cy = menu.button(6).face()->y() + 1e-3f;
    p = pointAtCamera(cx, cy);
    input->onKeyDown(GInputManager::kLeftButton, p);
    menu.handleInput(cx, cy);
    EXPECT_EQ(clicks[0] + clicks[1], 1);
    input->clearFrameState();
    menu.layout();
    // The focus follows the hover; it pulses between 0.1 and 0.6.
    const float hx = menu.button(6).face()->x() + menu.button(6).width() / 2;
    const float hy = menu.button(6).face()->y() + menu.button(6).height() / 2;
    std::vector<int> effects;
    menu.setEffectPlayer([&](int e) { effects.push_back(e); });
    pointAtCamera(hx, hy);
    for (int i = 0; i < 60; ++i) {
        frames(1);
        menu.handleInput(hx, hy);
        EXPECT_GE(menu.pulseAlpha(), CampaignMenu::kPulseLow);
        EXPECT_LE(menu.pulseAlpha(), CampaignMenu::kPulseHigh);
    }
    EXPECT_EQ(menu.focusedButton(), 6);
    // Entering the button sounded once; the focused button keeps pulsing after the pointer left.
    EXPECT_EQ(effects, std::vector<int>{CampaignMenu::HoverEffect});
    pointAtCamera(0, 0);
    frames(1);
    menu.handleInput(0, 0);
    EXPECT_TRUE(menu.button(6).isHighlighted());
    EXPECT_EQ(menu.focusedButton(), 6);
    EXPECT_FALSE(menu.yearLabel()->text().empty());
    EXPECT_NE(menu.treasuryLabel()->text().find(L'/'), std::wstring::npos);
    frames(1).savePng("screenshots/campaign-panels-menu-hover.png");

    // "End Turn?" answered: the map goes on under no card. The hover card: an own army's, then a
    // foreign city's.
    RUSureDialog::instance()->withdraw(&screen);
    HexMap* map = screen.hexMap();
    screen.scroller()->scrollTo(0, 0);
    for (int i = 0; i < 300 && screen.scroller()->mode()->isScrolling(); ++i)
        frames(1);
    HexNode* own = map->nodeAt(6, 4);
    ASSERT_TRUE(own && own->army());
    // The middle of a hex's cell.
    const float midX = layers->toCameraX(38), midY = layers->toCameraY(33);
    MapPoint at = own->screenPosition();
    pointAtCamera(at.x + midX, at.y + midY);
    frames(3);
    CampaignNodeInfo& card = panels.nodeInfo();
    EXPECT_EQ(card.kind(), CampaignNodeInfo::KindArmy);
    EXPECT_TRUE(card.isKnown());
    EXPECT_EQ(card.shownArmy(), own->army());
    const UnitLite& first = *own->army()->units().at(0);
    ASSERT_NE(card.slot(0).bar(), nullptr);
    EXPECT_NEAR(card.slot(0).bar()->width(), layers->toCameraX(1) * 3.3f * first.men, 1e-4f);
    const unsigned builds = card.buildCount();
    frames(5).savePng("screenshots/campaign-panels-card-army.png");
    EXPECT_EQ(card.buildCount(), builds);  // the same army: moved, not rebuilt
    HexNode* foreign = nullptr;
    for (City* city : CitiesManager::instance()->allCities())
        if (city->ownerKey() != screen.turns().currentPlayer()->tribeKey() &&
            !city->isKnownTo(screen.turns().currentPlayer()))
            if (HexNode* n = map->nodeAtPos(city->position()); n && !n->army())
                foreign = n;
    ASSERT_NE(foreign, nullptr);
    // Scrolled so that the city stands left of the middle, clear of the menu and the minimap.
    screen.scroller()->scrollTo(foreign->x() * 76 - 400, foreign->y() * 66 - 300);
    for (int i = 0; i < 300 && screen.scroller()->mode()->isScrolling(); ++i)
        frames(1);
    at = foreign->screenPosition();
    pointAtCamera(at.x + midX, at.y + midY);
    frames(3).savePng("screenshots/campaign-panels-card-city.png");
    EXPECT_EQ(card.kind(), CampaignNodeInfo::KindCity);
    EXPECT_FALSE(card.isKnown());
    EXPECT_EQ(card.figure(2)->text(), L"?");
    for (size_t i = 0; i < foreign->city()->garrison().unitCount(); ++i)
        EXPECT_TRUE(card.slot(i).isHiddenUnit());
    // Placed left of the pointer in the right half, right of it in the left half.
    EXPECT_EQ(card.cardX() < at.x + midX, at.x > 0);
    card.refresh(screen.turns().currentPlayer(), nullptr);
    EXPECT_EQ(card.kind(), CampaignNodeInfo::KindCity);

    screen.leave();
    EXPECT_FALSE(minimap.isBuilt());
    EXPECT_FALSE(menu.isAttached());
    screen.destroy();
    GameStateStack::instance()->lockInput(false);
}

TEST(CampaignPanelsScreen, TheStatusFiguresStandBesideTheirIconsAtBothHeights)
{
    TestSupport::Screen window;
    WindowSounds sounds;
    ASSERT_TRUE(window.ok()) << "no window or OpenGL context";
    TestSupport::LogCapture log;
    for (int height : {768, 600}) {
        SCOPED_TRACE(height);
        WorldTest::destroyServicesAndAI();
        useBuiltArchives(window);
        window.renderer().setDisplayMode(1024, height, false);
        LayersManager::instance()->createCamera();
        Game game;
        ASSERT_TRUE(game.loadGameData());
        TextsManager::instance()->loadSections();
        setNewCampaign(9);
        CampaignMapScreen screen(CampaignServices::fromSingletons(), GameData::campaignName(9), false);
        ASSERT_TRUE(beginAs(screen, 12));
        pointAtCamera(0, 0);
        const TestSupport::Frame frame = window.run(
            [&] {
                screen.update();
                screen.render();
            },
            3);
        fs::create_directories("screenshots");
        frame.savePng("screenshots/campaign-menu-icons-" + std::to_string(height) + ".png");
        // Each figure is centred in its box (population 100 x 28, treasury 100 x 56 on two lines,
        // year 120 x 28 pixels); its icon stands left of the box.
        const CampaignMenu& menu = screen.panels()->menu();
        const LayersManager* layers = LayersManager::instance();
        auto boxAt = [&](const Kestra::Graphics2D::String2D* label) {
            return std::pair<int, int>{layers->toPixelsX(label->position().x - layers->leftEdge()),
                                       layers->toPixelsY(label->position().y - layers->topEdge())};
        };
        const auto [populationX, populationY] = boxAt(menu.populationLabel());
        const auto [treasuryX, treasuryY] = boxAt(menu.treasuryLabel());
        const auto [yearX, yearY] = boxAt(menu.yearLabel());
        EXPECT_TRUE(TestSupport::iconIn(frame, TestSupport::kPeopleIcon, TestSupport::leftOf(populationX, populationY + 14)));
        EXPECT_TRUE(TestSupport::iconIn(frame, TestSupport::kCoinsIcon, TestSupport::leftOf(treasuryX, treasuryY + 20)))
            << "the gold, the treasury's first line";
        EXPECT_TRUE(TestSupport::iconIn(frame, TestSupport::kIncomeIcon, TestSupport::leftOf(treasuryX, treasuryY + 40)))
            << "the change each turn, its second line";
        EXPECT_TRUE(TestSupport::iconIn(frame, TestSupport::kCalendarIcon, TestSupport::leftOf(yearX, yearY + 14)));
        screen.leave();
        screen.destroy();
    }
    GameStateStack::instance()->lockInput(false);
}

TEST(CampaignPanelsScreen, TheHotSeatCardsNationListsStandApartInsideTheCardAtBothHeights)
{
    TestSupport::Screen window;
    WindowSounds sounds;
    ASSERT_TRUE(window.ok()) << "no window or OpenGL context";
    TestSupport::LogCapture log;
    for (int height : {768, 600}) {
        SCOPED_TRACE(height);
        WorldTest::destroyServicesAndAI();
        useBuiltArchives(window);
        window.renderer().setDisplayMode(1024, height, false);
        LayersManager::instance()->createCamera();
        Game game;
        ASSERT_TRUE(game.loadGameData());
        TextsManager::instance()->loadSections();
        // The toolkit's atlas, as the game holds it from its start.
        AtlasesManager::instance()->reset();
        // UPeace, two humans on one machine.
        setNewCampaign(13);
        GameModeSettings::instance()->setCampaignMode(3);
        GameModeSettings::instance()->enableHotSeat();
        CampaignMapScreen screen(CampaignServices::fromSingletons(), GameData::campaignName(13), false);
        screen.create();
        ASSERT_TRUE(screen.isLoaded()) << screen.loadError();
        screen.enter();
        const auto& requests = RUSureDialog::instance()->requests();
        ASSERT_FALSE(requests.empty());
        const auto* card = dynamic_cast<const ChooseMultiHumanPlayerCard*>(requests.front().card.get());
        ASSERT_NE(card, nullptr);
        pointAtCamera(0, 0);
        // The card over the map, as the game's frame draws it.
        const TestSupport::Frame frame = window.run(
            [&] {
                screen.update();
                RUSureDialog::instance()->update();
                screen.render();
                RUSureDialog::instance()->render();
            },
            3);
        fs::create_directories("screenshots");
        frame.savePng("screenshots/hot-seat-card-" + std::to_string(height) + ".png");

        // Where the card, the lists' rows and their bars are drawn, in pixels.
        const LayersManager* layers = LayersManager::instance();
        const auto pixelsX = [&](float x) { return layers->toPixelsX(x - layers->leftEdge()); };
        const auto pixelsY = [&](float y) { return layers->toPixelsY(y - layers->topEdge()); };
        const SpritePanel& box = *RUSureDialog::instance()->boxPanel();
        const int cardLeft = pixelsX(box.x()), cardRight = pixelsX(box.x() + box.width()) - 1;
        const int cardTop = pixelsY(box.y()), cardBottom = pixelsY(box.y() + box.height()) - 1;
        struct Drawn {
            int left, right, top, bottom;
        };
        const auto drawnOf = [&](const List& list) {
            const ListItem& row = *list.selectedItem();
            Drawn d{pixelsX(row.x), pixelsX(row.x + row.w) - 1, pixelsY(list.y()), pixelsY(list.y() + list.height()) - 1};
            if (const SpriteHandle* track = list.track(); track && track->isVisible())
                d.right = std::max(d.right, pixelsX(track->x() + track->width()) - 1);
            return d;
        };
        const List& firstList = card->firstList().list();
        const List& secondList = card->secondList().list();
        const Drawn first = drawnOf(firstList), second = drawnOf(secondList);
        EXPECT_LT(first.right, second.left) << "the first list ends before the second begins";
        for (const Drawn& d : {first, second}) {
            EXPECT_GT(d.left, cardLeft + 10) << "inside the card's rims";
            EXPECT_LT(d.right, cardRight - 10);
            EXPECT_GT(d.top, cardTop);
            EXPECT_LT(d.bottom, cardBottom);
        }
        // As drawn: on the middle line of a row that neither the focus nor the marker covers, the
        // banner's gold studs stand at both its ends, and the card's own ground shows from the
        // card's inner rim to the first list, between the lists and from the second to the rim.
        const auto& rows = const_cast<ChooseMultiHumanPlayerCard*>(card)->firstCollection().items();
        ASSERT_GE(rows.size(), 2u);
        const ListItem& plain = firstList.selectedItem() == rows[0] ? *rows[1] : *rows[0];
        const int mid = pixelsY(plain.y + plain.h / 2);
        const TestSupport::Rgb gold{222, 178, 72};
        EXPECT_TRUE(TestSupport::pixelIs(frame, pixelsX(plain.x) + 7, mid, gold, 30)) << "the left stud";
        EXPECT_TRUE(TestSupport::pixelIs(frame, pixelsX(plain.x + plain.w) - 8, mid, gold, 30)) << "the right stud";
        const TestSupport::Rgb ground = frame.at(cardLeft + 12, mid);
        std::vector<int> spilled;
        // A pixel at each edge is left to the rounding of camera units on the 600-row display.
        for (const auto& [from, to] : {std::pair{cardLeft + 12, first.left - 2}, std::pair{first.right + 2, second.left - 2},
                                       std::pair{second.right + 2, cardRight - 12}})
            for (int x = from; x <= to; ++x)
                if (!TestSupport::pixelIs(frame, x, mid, ground, 8))
                    spilled.push_back(x);
        EXPECT_TRUE(spilled.empty()) << spilled.size() << " pixels of the lists outside them on row " << mid
                                     << ", the first at x " << spilled.front() << " "
                                     << TestSupport::saveFailedFrame(frame);
        screen.leave();
        screen.destroy();
    }
    GameStateStack::instance()->lockInput(false);
}

// The target of an attack turns red, and red is a nation's colour too: a foreign army and a foreign
// city chosen for an attack still show their owner's colour (the owner's banner), while the army's
// figure takes the red. A marker bobbing behind a city's name leaves the name as it is without the
// marker. Written as "screenshots/campaign-map-attack-target-army.png", "...-city.png" and
// "screenshots/campaign-map-marker-behind-name.png".
TEST(CampaignPanelsScreen, AnAttackTargetKeepsItsOwnersColourAndAMarkerLeavesACityNameReadable)
{
    MapOnScreen map;
    ASSERT_TRUE(map.ok) << map.screen->loadError();
    HexMap& hexes = *map.screen->hexMap();
    const int me = map.player()->tribeKey();
    Army* army = nullptr;
    for (Army* a : ArmiesManager::instance()->allArmies())
        if (!army && a->owner() != me && !a->isGarrison() && farFromRed(tribeColour(a->ownerIndex())))
            army = a;
    City* city = nullptr;
    for (City* c : CitiesManager::instance()->allCities())
        if (!city && c->ownerKey() != me && farFromRed(tribeColour(c->ownerIndex())) &&
            !hexes.nodeAtPos(c->position())->army())
            city = c;
    ASSERT_TRUE(army && city);
    map.pointerOnMenu();
    // Each target's cell (its figure reaches 12 pixels above it), and its owner's colour in it.
    auto cellOf = [](const HexNode& node) {
        const MapPoint at = node.screenPosition();
        const int x = MapOnScreen::pixelX(at.x), y = MapOnScreen::pixelY(at.y);
        return TestSupport::Box{x, y - 12, x + 75, y + 76};
    };
    struct Target {
        const char* what;
        HexNode* node;
        TribeColour colour;
    };
    for (const Target& t : {Target{"army", hexes.nodeAtPos(army->position()), tribeColour(army->ownerIndex())},
                            Target{"city", hexes.nodeAtPos(city->position()), tribeColour(city->ownerIndex())}}) {
        SCOPED_TRACE(t.what);
        map.show(*t.node, 400, 300);
        const TestSupport::Rgb owner{t.colour.r, t.colour.g, t.colour.b};
        ASSERT_GT(pixelsOf(map.frames(2), cellOf(*t.node), owner, 20), 30) << "its owner's colour, before";
        t.node->setSelected({.selected = true, .forAttack = true});
        const TestSupport::Frame targeted = map.frames(2);
        targeted.savePng(std::string("screenshots/campaign-map-attack-target-") + t.what + ".png");
        EXPECT_GT(pixelsOf(targeted, cellOf(*t.node), owner, 20), 30)
            << "its owner's colour, chosen for an attack " << TestSupport::saveFailedFrame(targeted);
        t.node->setSelected({});
    }
    const Kestra::Material* figure = ArmyFigure::of(*army).mapSprite()->material();
    hexes.nodeAtPos(army->position())->setSelected({.selected = true, .forAttack = true});
    EXPECT_EQ(figure->colour.r, 155);
    EXPECT_EQ(figure->colour.g, 0) << "the army's figure itself takes the red";
    hexes.nodeAtPos(army->position())->setSelected({});

    // A city whose name an army's marker bobs behind: an own army on a free hex of the row below,
    // with nothing else near the name.
    City* named = nullptr;
    HexNode* below = nullptr;
    for (City* c : CitiesManager::instance()->allCities()) {
        const int x = c->position() & 0xFF, y = c->position() >> 8;
        bool alone = true;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (const HexNode* n = hexes.nodeAt(x + dx, y + dy); n && (n->army() || (n->city() && n->city() != c)))
                    alone = false;
        HexNode* free = hexes.nodeAt(x - 1 + (y & 1), y + 1);
        if (alone && free && !free->army() && !free->city() && (!named || c->name().size() > named->name().size())) {
            named = c;
            below = free;
        }
    }
    ASSERT_TRUE(named && below);
    map.show(*hexes.nodeAtPos(named->position()), 400, 300);
    const TestSupport::Frame without = map.frames(2);
    const CityFigure& figureOfCity = *map.screen->cityMapView().figureOf(*named);
    const Kestra::Graphics2D::String2D& name = *figureOfCity.nameLabel();
    const MapPoint at = hexes.nodeAtPos(named->position())->screenPosition();
    const float middle = at.x + figureOfCity.mapFigure()->width() / 2, top = name.position().y;
    const TestSupport::Box letters{MapOnScreen::pixelX(middle - name.width() / 2), MapOnScreen::pixelY(top),
                                   MapOnScreen::pixelX(middle + name.width() / 2), MapOnScreen::pixelY(top + name.height())};
    auto own = std::make_unique<Army>(me, false, 0);
    own->addUnit(std::make_unique<UnitLite>(me, 2, 0, 10), true);
    ArmiesManager::instance()->addArmy(std::move(own), below->position());
    map.screen->markers()->refreshMarker(*below);
    const SpriteHandle* marker = map.screen->markers()->markerAt(below->position());
    ASSERT_NE(marker, nullptr);
    // A bob of 100 ms a frame: a whole rise and fall in about 35 frames.
    map.window.setFrameDelta(100.0f);
    int behind = 0;
    for (int i = 0; i < 36; ++i) {
        const TestSupport::Frame with = map.frames(1);
        const TestSupport::Box pin{MapOnScreen::pixelX(marker->x()), MapOnScreen::pixelY(marker->y()),
                                   MapOnScreen::pixelX(marker->x() + marker->width()),
                                   MapOnScreen::pixelY(marker->y() + marker->height())};
        if (pin.right < letters.left || pin.left > letters.right || pin.bottom < letters.top || pin.top > letters.bottom)
            continue;
        ++behind;
        if (behind == 1)
            with.savePng("screenshots/campaign-map-marker-behind-name.png");
        EXPECT_LE(largestDifference(with, without, letters), 40)
            << "the name " << letters << " with the marker " << pin << " behind it "
            << TestSupport::saveFailedFrame(with);
    }
    EXPECT_GT(behind, 2) << "the marker came behind the name";
}

// Each of the status bar's four figures (population, gold and the treasury's cap, its change each
// turn, the year) has a tooltip of its own, the treasury's naming what raises the cap; the menu's
// panel and the hover card hide the map behind them whatever it shows. Written as
// "screenshots/campaign-opaque-panels-*.png".
TEST(CampaignPanelsScreen, EachStatusFigureHasItsOwnTooltipAndThePanelsHideTheMap)
{
    MapOnScreen map;
    ASSERT_TRUE(map.ok) << map.screen->loadError();
    // The cursor and its tooltip, as the game has them from its start.
    GInputManager::instance()->bindKeys();
    map.pointerOnMenu();
    map.frames(2);
    CampaignMenu& menu = map.screen->panels()->menu();
    const TextsManager& texts = *TextsManager::instance();
    // A line of a label's box, so many pixels from its top, in its middle.
    auto centreOf = [](const Kestra::Graphics2D::String2D& label, int row) {
        return Kestra::Vec2{label.position().x + layers().toCameraX(50), label.position().y + layers().toCameraY(row)};
    };
    struct Figure {
        const char* what;
        Kestra::Vec2 at;
        const wchar_t* tooltip;
    };
    const Figure figures[] = {
        {"population", centreOf(*menu.populationLabel(), 14), texts.labelText(TextId::Label::OwnNationPopulation)},
        {"gold", centreOf(*menu.treasuryLabel(), 14), texts.labelText(TextId::Label::Treasury)},
        {"change each turn", centreOf(*menu.treasuryLabel(), 42), texts.labelText(TextId::Label::TreasuryChange)},
        {"year", centreOf(*menu.yearLabel(), 14), texts.labelText(TextId::Label::CampaignYear)},
    };
    std::set<std::wstring> seen;
    for (const Figure& f : figures) {
        SCOPED_TRACE(f.what);
        pointAtCamera(f.at.x, f.at.y);
        menu.handleInput(f.at.x, f.at.y);
        const std::wstring shown = GInputManager::instance()->tooltip()->text();
        ASSERT_NE(f.tooltip, nullptr);
        EXPECT_EQ(shown, f.tooltip);
        seen.insert(shown);
    }
    EXPECT_EQ(seen.size(), 4u) << "four tooltips, one for each figure";
    const std::wstring vault = texts.buildingName(KindVault);
    EXPECT_NE(std::wstring(texts.labelText(TextId::Label::Treasury)).find(vault), std::wstring::npos)
        << "the treasury's tooltip says what raises its cap";

    // The same card at the same place over two pictures of the map; drawn without an update, which
    // would move or hide it.
    map.pointerOnMenu();
    map.frames(1);
    const City* mine = map.ownCity();
    ASSERT_NE(mine, nullptr);
    CampaignNodeInfo& card = map.screen->panels()->nodeInfo();
    auto drawn = [&](int scrollX, int scrollY, const char* name) {
        map.window.setFrameDelta(16.0f);
        map.screen->scroller()->scrollTo(scrollX, scrollY);
        for (int i = 0; i < 300 && map.screen->scroller()->mode()->isScrolling(); ++i)
            map.frames(1);
        // Held still: no pulse or bob between the two pictures.
        map.window.setFrameDelta(0.0f);
        map.frames(1);
        card.showKnownCity(*mine, layers().leftEdge() + layers().toCameraX(500), layers().topEdge() + layers().toCameraY(420));
        const TestSupport::Frame frame = map.window.run([&] { map.screen->render(); }, 2);
        frame.savePng(std::string("screenshots/campaign-opaque-panels-") + name + ".png");
        return frame;
    };
    const TestSupport::Frame first = drawn(0, 0, "first");
    const TestSupport::Frame second = drawn(152, 132, "second");
    ASSERT_EQ(card.kind(), CampaignNodeInfo::KindCity);
    const SpriteHandle& panel = *menu.panel();
    const TestSupport::Box panelBox{MapOnScreen::pixelX(panel.x()), MapOnScreen::pixelY(panel.y()),
                                    MapOnScreen::pixelX(panel.x() + panel.width()) - 1,
                                    MapOnScreen::pixelY(panel.y() + panel.height()) - 1};
    // The card as drawn: its header's picture is clear above the name's plate.
    const TestSupport::Box cardBox{MapOnScreen::pixelX(card.cardX()), MapOnScreen::pixelY(card.cardY()) + kHeaderClearRows,
                                   MapOnScreen::pixelX(card.cardX() + card.header()->width()) - 1,
                                   MapOnScreen::pixelY(card.cardY() + card.cardHeight()) - 1};
    EXPECT_LE(largestDifference(first, second, panelBox), 2) << "the menu's panel " << panelBox;
    EXPECT_LE(largestDifference(first, second, cardBox), 2) << "the hover card " << cardBox;
}

// The hover card's gold stars say what they are: the pointer moved from a city onto the card and onto
// a unit's star gets the tooltip that tells how a unit earns one and what it adds, in the frame's
// tooltip; onto a unit with no star, no such tooltip.
TEST(CampaignPanelsScreen, AStarOnTheHoverCardSaysWhatItIs)
{
    MapOnScreen map;
    ASSERT_TRUE(map.ok) << map.screen->loadError();
    // The cursor and its tooltip, as the game has them from its start.
    GInputManager::instance()->bindKeys();
    // The pointer to a pixel as the X server's pointer puts it there: moved through XTest, and
    // put there too for a window whose pointer the input no longer follows (a test before this
    // one, in this program, bound the keys to its own window).
    const PlayerPointer::Pointer pointer([&] { map.frames(1); });
    ASSERT_TRUE(pointer.ok());
    const auto pointAt = [&](float cx, float cy) {
        const int x = MapOnScreen::pixelX(cx), y = MapOnScreen::pixelY(cy);
        const Kestra::Vec2 wanted = {layers().toCameraX(float(x - 512)), layers().toCameraY(float(y - 384))};
        pointAtCamera(wanted.x, wanted.y);
        GInputManager::instance()->pointerPosition = wanted;
        EXPECT_TRUE(pointer.moveTo(x, y));
    };
    CampaignNodeInfo& card = map.screen->panels()->nodeInfo();
    City* mine = map.ownCity();
    ASSERT_NE(mine, nullptr);
    Army& garrison = mine->garrison();
    while (garrison.unitCount() < 2)
        garrison.addUnit(std::make_unique<UnitLite>(mine->ownerKey(), 2, 0, 10), true);
    garrison.units()[0]->experience = 5;
    garrison.units()[1]->experience = 0;
    HexNode& node = *map.screen->hexMap()->nodeAtPos(mine->position());
    map.show(node, 300, 420);
    const MapPoint at = node.screenPosition();
    pointAt(at.x + layers().toCameraX(38), at.y + layers().toCameraY(33));
    map.frames(3);
    ASSERT_EQ(card.shownCity(), mine);
    const std::wstring says = TextsManager::instance()->labelText(CampaignNodeInfo::kStarLabel);
    ASSERT_FALSE(says.empty());
    const auto tooltipOver = [&](const SpriteHandle& sprite) {
        pointAt(sprite.x() + sprite.width() / 2, sprite.y() + sprite.height() / 2);
        map.frames(2);
        return GInputManager::instance()->tooltip()->text();
    };
    for (int star : {0, 1}) {
        SCOPED_TRACE(star);
        ASSERT_TRUE(card.slot(0).marker(star)->isVisible());
        EXPECT_EQ(tooltipOver(*card.slot(0).marker(star)), says);
        ASSERT_EQ(card.shownCity(), mine) << "the card stays under the pointer";
        EXPECT_NE(tooltipOver(*card.slot(1).marker(star)), says) << "a star's tooltip where no star shows";
    }
    GInputManager::instance()->setTooltip(L" ");
}

// The hover card of an own city with a full garrison: a caption over each figure and both rows of
// the garrison whole, inside the card, no portrait under another slot; the card stays where it
// is while the pointer moves onto it, and goes once the pointer leaves it. An army the player does
// not know: a line at the card's foot (its note on spying). Written as
// "screenshots/campaign-card-*.png".
TEST(CampaignPanelsScreen, TheHoverCardIsCaptionedWholeAndStaysWhileThePointerMovesOntoIt)
{
    MapOnScreen map;
    ASSERT_TRUE(map.ok) << map.screen->loadError();
    HexMap& hexes = *map.screen->hexMap();
    CampaignNodeInfo& card = map.screen->panels()->nodeInfo();
    City* mine = map.ownCity();
    ASSERT_NE(mine, nullptr);
    while (mine->garrison().unitCount() < 6)
        mine->garrison().addUnit(std::make_unique<UnitLite>(mine->ownerKey(), 2, 3, 7), true);
    HexNode& node = *hexes.nodeAtPos(mine->position());
    // Left of the middle, low enough for the card to stand above the pointer.
    map.show(node, 300, 420);
    const MapPoint at = node.screenPosition();
    const Kestra::Vec2 start{at.x + layers().toCameraX(38), at.y + layers().toCameraY(33)};
    pointAtCamera(start.x, start.y);
    const TestSupport::Frame shown = map.frames(3);
    shown.savePng("screenshots/campaign-card-city.png");
    ASSERT_EQ(card.kind(), CampaignNodeInfo::KindCity);
    const TestSupport::Box cardBox{MapOnScreen::pixelX(card.cardX()), MapOnScreen::pixelY(card.cardY()),
                                   MapOnScreen::pixelX(card.cardX() + card.header()->width()) - 1,
                                   MapOnScreen::pixelY(card.cardY() + card.cardHeight()) - 1};
    auto boxOf = [](const SpriteHandle* s) {
        return TestSupport::Box{MapOnScreen::pixelX(s->x()), MapOnScreen::pixelY(s->y()),
                                MapOnScreen::pixelX(s->x() + s->width()) - 1, MapOnScreen::pixelY(s->y() + s->height()) - 1};
    };
    // Each slot: its portrait, frame and bar; all within the card, the rows one under the other.
    std::vector<TestSupport::Box> slots;
    for (size_t k = 0; k < CampaignNodeInfo::kSlots; ++k) {
        const NodeInfoUnitSlot& slot = card.slot(k);
        ASSERT_TRUE(slot.isShown());
        TestSupport::Box all = boxOf(slot.portrait());
        for (const SpriteHandle* s : {slot.frame(), slot.bar()}) {
            const TestSupport::Box b = boxOf(s);
            all = {std::min(all.left, b.left), std::min(all.top, b.top), std::max(all.right, b.right), std::max(all.bottom, b.bottom)};
        }
        EXPECT_TRUE(all.left > cardBox.left && all.right < cardBox.right && all.top > cardBox.top && all.bottom < cardBox.bottom)
            << "slot " << k << " " << all << " inside the card " << cardBox;
        // (The portraits of one row may touch with their clear margins.)
        for (size_t j = 0; j < slots.size(); ++j)
            if (j / 3 != k / 3) {
                EXPECT_TRUE(all.bottom < slots[j].top || all.top > slots[j].bottom)
                    << "slot " << k << " " << all << " clear of slot " << j << " " << slots[j];
            }
        slots.push_back(all);
    }
    // Where the figures and the garrison stand, as drawn: each figure's letters centred in its
    // 30 px box 111 px under the card's top; the first row of portraits 136 px under it, so its
    // strength bars 19 design units and 2 px lower.
    auto rowsOf = [&](TestSupport::Box box, TestSupport::Rgb colour, int tolerance, int least) {
        std::pair<int, int> found{-1, -1};
        for (int y = box.top; y <= box.bottom; ++y)
            if (pixelsOf(shown, {box.left, y, box.right, y}, colour, tolerance) >= least)
                found = {found.first < 0 ? y : found.first, y};
        return found;
    };
    for (int i = 0; i < 3; ++i) {
        const int left = MapOnScreen::pixelX(card.figure(i)->position().x);
        const auto [top, bottom] = rowsOf({left, cardBox.top + 64, left + 62, cardBox.top + 135}, {255, 255, 255}, 30, 1);
        ASSERT_GE(top, 0) << "figure " << i << " " << TestSupport::saveFailedFrame(shown);
        EXPECT_NEAR((top + bottom) / 2.0 - cardBox.top, 111 + 15, 2.5)
            << "figure " << i << ": letters on rows " << top << " to " << bottom << " under the card's top "
            << cardBox.top << " " << TestSupport::saveFailedFrame(shown);
    }
    const auto [barTop, barBottom] = rowsOf({cardBox.left, cardBox.top + 64, cardBox.right, cardBox.bottom}, {255, 0, 0}, 20, 10);
    ASSERT_GE(barTop, 0) << TestSupport::saveFailedFrame(shown);
    EXPECT_NEAR(barTop - cardBox.top, 136 + 19 * 1.875 + 2, 1.5)
        << "the first row's strength bars " << TestSupport::saveFailedFrame(shown);

    // A caption over each figure: light letters between the figure's icon and its box.
    for (int i = 0; i < 3; ++i) {
        const Kestra::Graphics2D::String2D& figure = *card.figure(i);
        const int left = MapOnScreen::pixelX(figure.position().x), top = MapOnScreen::pixelY(figure.position().y);
        const TestSupport::Box band{left, top - 15, left + 62, top - 1};
        const int letters = pixelsOf(shown, band, {222, 210, 180}, 40);
        EXPECT_GT(letters, 8) << "figure " << i << ": a caption in " << band << " " << TestSupport::saveFailedFrame(shown);
    }

    // The pointer goes from the city onto the card, in ten steps.
    const float cardX = card.cardX(), cardY = card.cardY();
    const Kestra::Vec2 onCard{card.cardX() + card.header()->width() / 2, card.cardY() + card.cardHeight() / 2};
    for (int step = 1; step <= 10; ++step) {
        pointAtCamera(start.x + (onCard.x - start.x) * float(step) / 10, start.y + (onCard.y - start.y) * float(step) / 10);
        map.frames(1);
        ASSERT_EQ(card.shownCity(), mine) << "step " << step;
        EXPECT_EQ(card.cardX(), cardX) << "step " << step;
        EXPECT_EQ(card.cardY(), cardY) << "step " << step;
    }
    map.frames(3).savePng("screenshots/campaign-card-pointer-on-it.png");
    pointAtCamera(layers().leftEdge() + layers().toCameraX(120), layers().topEdge() + layers().toCameraY(150));
    map.frames(2);
    EXPECT_EQ(card.shownCity(), nullptr) << "the card goes once the pointer has left it";

    // An army on the hex up and right of the city, which lies between the city and its card: the
    // pointer resting on it shows the army's card.
    const int cityX = mine->position() & 0xFF, cityY = mine->position() >> 8;
    HexNode& beside = *hexes.nodeAt(cityX + (cityY & 1), cityY - 1);
    ASSERT_EQ(beside.city(), nullptr);
    if (!beside.army()) {
        auto army = std::make_unique<Army>(mine->ownerKey(), false, 0);
        army->addUnit(std::make_unique<UnitLite>(mine->ownerKey(), 2, 0, 10), true);
        ArmiesManager::instance()->addArmy(std::move(army), beside.position());
    }
    pointAtCamera(start.x, start.y);
    map.frames(2);
    ASSERT_EQ(card.shownCity(), mine);
    const MapPoint near = beside.screenPosition();
    pointAtCamera(near.x + layers().toCameraX(25), near.y + layers().toCameraY(33));
    const TestSupport::Frame besideFrame = map.frames(2);
    besideFrame.savePng("screenshots/campaign-card-army-beside-city.png");
    ASSERT_NE(beside.army(), nullptr);
    EXPECT_EQ(card.shownArmy(), beside.army())
        << "the army beside the city shows its own card " << TestSupport::saveFailedFrame(besideFrame);
    pointAtCamera(layers().leftEdge() + layers().toCameraX(120), layers().topEdge() + layers().toCameraY(150));
    map.frames(2);

    // An army the player does not know: a line at the foot of its card.
    Army* unknown = nullptr;
    for (Army* a : ArmiesManager::instance()->allArmies())
        if (!unknown && a->owner() != map.player()->tribeKey() && !a->isGarrison() && !a->isKnownTo(map.player()))
            unknown = a;
    ASSERT_NE(unknown, nullptr);
    HexNode& other = *hexes.nodeAtPos(unknown->position());
    map.show(other, 300, 420);
    const MapPoint there = other.screenPosition();
    pointAtCamera(there.x + layers().toCameraX(38), there.y + layers().toCameraY(33));
    const TestSupport::Frame foreign = map.frames(3);
    foreign.savePng("screenshots/campaign-card-unknown-army.png");
    ASSERT_EQ(card.shownArmy(), unknown);
    float lowest = card.cardY();
    for (size_t k = 0; k < unknown->unitCount() && k < CampaignNodeInfo::kSlots; ++k)
        lowest = std::max(lowest, card.slot(k).portrait()->y() + card.slot(k).portrait()->height());
    const TestSupport::Box foot{MapOnScreen::pixelX(card.cardX()) + 4, MapOnScreen::pixelY(lowest) + 1,
                                MapOnScreen::pixelX(card.cardX() + card.header()->width()) - 5,
                                MapOnScreen::pixelY(card.cardY() + card.cardHeight()) - 4};
    EXPECT_GT(pixelsOf(foreign, foot, {222, 210, 180}, 40), 20)
        << "a line at the foot of the card " << foot << " " << TestSupport::saveFailedFrame(foreign);
}

// The change a turn counts an army raised from a garrison while it waits to be placed as the
// army it is about to be: the figure then is the one it will be once the army stands on the map,
// not one that leaves its units out (nothing the player does sends them nowhere).
TEST(CampaignPanelsScreen, TheChangeATurnCountsANewArmyWhileItWaitsToBePlaced)
{
    MapOnScreen map;
    ASSERT_TRUE(map.ok) << map.screen->loadError();
    City* mine = map.ownCity();
    ASSERT_NE(mine, nullptr);
    CampaignMenu& menu = map.screen->panels()->menu();
    const auto shown = [&] { return std::wstring(menu.treasuryLabel()->text()); };
    map.frames(2);
    const std::wstring before = shown();

    auto army = std::make_unique<Army>(mine->ownerKey(), false, 0);
    for (int i = 0; i < 3; ++i)
        army->addUnit(std::make_unique<UnitLite>(mine->ownerKey(), 2, 0, 10), true);
    ASSERT_TRUE(map.screen->enterArmyPositioningMode(std::move(army), mine->position()));
    map.frames(2);
    const std::wstring waiting = shown();
    EXPECT_NE(waiting, before) << "three units' upkeep left out while the army waits";
    ArmyPositioningMode& placing = map.screen->positioningMode();
    ASSERT_FALSE(placing.candidates().empty());
    placing.pressAt(placing.candidates().front());
    map.frames(2);
    EXPECT_EQ(shown(), waiting) << "the figure while it waited was not the one once placed";
}

// The hover card of an own city goes while a new army is being placed beside it and comes back
// once the placing is given up; the card made again after armies changed is the selected hex's,
// wherever the pointer is. Written as "screenshots/campaign-card-while-placing.png".
TEST(CampaignPanelsScreen, TheHoverCardHidesWhileANewArmyIsPlacedAndIsRemadeForTheSelectedHex)
{
    MapOnScreen map;
    ASSERT_TRUE(map.ok) << map.screen->loadError();
    HexMap& hexes = *map.screen->hexMap();
    CampaignNodeInfo& card = map.screen->panels()->nodeInfo();
    City* mine = map.ownCity();
    ASSERT_NE(mine, nullptr);
    HexNode& node = *hexes.nodeAtPos(mine->position());
    map.show(node, 300, 420);
    const MapPoint at = node.screenPosition();
    pointAtCamera(at.x + layers().toCameraX(38), at.y + layers().toCameraY(33));
    map.frames(3);
    ASSERT_EQ(card.kind(), CampaignNodeInfo::KindCity);

    auto army = std::make_unique<Army>(mine->ownerKey(), false, 0);
    army->addUnit(std::make_unique<UnitLite>(mine->ownerKey(), 2, 0, 10), true);
    ASSERT_TRUE(map.screen->enterArmyPositioningMode(std::move(army), mine->position()));
    const TestSupport::Frame placing = map.frames(2);
    placing.savePng("screenshots/campaign-card-while-placing.png");
    EXPECT_EQ(card.kind(), CampaignNodeInfo::KindNone) << "a card while the army is placed";
    EXPECT_FALSE(card.header()->isVisible());
    map.screen->positioningMode().cancel();
    map.frames(2);
    EXPECT_EQ(card.kind(), CampaignNodeInfo::KindCity);

    // The Royal Host selected, the pointer still on the city: the card made again names the host.
    HexNode& hostNode = *hexes.nodeAt(6, 4);
    Army* host = hostNode.army();
    ASSERT_TRUE(host && host->owner() == map.player()->tribeKey());
    map.screen->interaction().selectNodeAt(&hostNode);
    map.screen->refreshNodeInfo();
    EXPECT_EQ(card.shownArmy(), host);
    ASSERT_EQ(card.kind(), CampaignNodeInfo::KindArmy);
    EXPECT_EQ(card.title()->text().rfind(Kestra::wideFromUtf8(host->name()), 0), 0u) << "the title names the host";
}

// A city's name stays whole and readable wherever its city stands in the view: a city under the
// menu's left edge, at the view's right edge below the menu, behind the minimap or at the view's
// left edge has its name drawn whole inside the view and clear of the menu's panel and of the
// minimap, at both heights (each place is tried at the heights where a city of the map can be
// scrolled there). The name as drawn is what changes when it and its plate are hidden. Written
// as "screenshots/campaign-name-*.png".
TEST(CampaignPanelsScreen, ACityNameStaysWholeInsideTheViewAndClearOfTheMenuAndTheMinimap)
{
    std::set<std::string> tried;
    for (int height : {768, 600}) {
        SCOPED_TRACE(height);
        MapOnScreen map(height);
        ASSERT_TRUE(map.ok) << map.screen->loadError();
        HexMap& hexes = *map.screen->hexMap();
        MapScroller& scroller = *map.screen->scroller();
        map.pointerOnMenu();
        map.frames(2);
        const SpriteHandle& panel = *map.screen->panels()->menu().panel();
        const Minimap& minimap = map.screen->panels()->minimap();
        const TestSupport::Box menuBox{MapOnScreen::pixelX(panel.x()), MapOnScreen::pixelY(panel.y()),
                                       MapOnScreen::pixelX(panel.x() + panel.width()) - 1,
                                       MapOnScreen::pixelY(panel.y() + panel.height()) - 1};
        const MapPoint corner = minimap.picturePosition();
        const TestSupport::Box minimapBox{MapOnScreen::pixelX(corner.x), MapOnScreen::pixelY(corner.y),
                                          MapOnScreen::pixelX(corner.x + minimap.pictureWidth() * minimap.scaleX()) - 1,
                                          MapOnScreen::pixelY(corner.y + minimap.pictureHeight() * minimap.scaleY()) - 1};
        const auto overlap = [](const TestSupport::Box& a, const TestSupport::Box& b) {
            return !(a.right < b.left || a.left > b.right || a.bottom < b.top || a.top > b.bottom);
        };
        // Where the top left corner of the city's hex is brought, in pixels: x, and a row between
        // top and bottom, as near the wanted one as the scroll allows. The name, centred under the
        // figure 73 pixels lower, would reach under the panel, past an edge or over the minimap.
        struct Case {
            const char* where;
            int x, top, bottom, wanted;
        };
        const Case cases[] = {
            {"under-the-menu", menuBox.left - 38, 0, menuBox.bottom - 100, 200},
            {"right-edge-below-the-menu", 1024 - 46, menuBox.bottom - 71, height - 110, menuBox.bottom - 71},
            {"behind-the-minimap", minimapBox.left + 40, minimapBox.top - 83, minimapBox.bottom - 90, minimapBox.top - 60},
            {"left-edge", -30, 0, height - 200, 300},
        };
        const auto mapPixels = [&](const City& city) {
            const MapPoint at = hexes.nodeAtPos(city.position())->screenPosition();
            return std::pair<int, int>{MapOnScreen::pixelX(at.x) + scroller.x(), MapOnScreen::pixelY(at.y) + scroller.y()};
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.where);
            // The city with the longest name that the scroll can bring there.
            const City* city = nullptr;
            int row = 0;
            for (const City* candidate : CitiesManager::instance()->allCities()) {
                const auto [mx, my] = mapPixels(*candidate);
                const int y = std::clamp(c.wanted, my - scroller.maxY(), my);
                if (mx - c.x >= 0 && mx - c.x <= scroller.maxX() && y >= c.top && y <= c.bottom &&
                    (!city || candidate->name().size() > city->name().size())) {
                    city = candidate;
                    row = y;
                }
            }
            if (!city)
                continue;
            tried.insert(c.where);
            const auto [mx, my] = mapPixels(*city);
            map.window.setFrameDelta(16.0f);
            scroller.scrollTo(int16_t(mx - c.x), int16_t(my - row));
            for (int i = 0; i < 300 && scroller.mode()->isScrolling(); ++i)
                map.frames(1);
            map.frames(2);
            const MapPoint at = hexes.nodeAtPos(city->position())->screenPosition();
            ASSERT_NEAR(MapOnScreen::pixelX(at.x), c.x, 2);
            ASSERT_NEAR(MapOnScreen::pixelY(at.y), row, 2);
            // Held still: nothing bobs or pulses between the two pictures.
            map.window.setFrameDelta(0.0f);
            map.frames(1);
            const auto render = [&] { return map.window.run([&] { map.screen->render(); }, 2); };
            const TestSupport::Frame with = render();
            with.savePng(std::string("screenshots/campaign-name-") + c.where + "-" + std::to_string(height) + ".png");
            CityFigure& figure = *map.screen->cityMapView().figureOf(*city);
            ASSERT_NE(figure.nameLabel(), nullptr);
            ASSERT_NE(figure.namePlate(), nullptr);
            figure.nameLabel()->visible = false;
            figure.namePlate()->setVisible(false);
            const TestSupport::Frame without = render();
            figure.nameLabel()->visible = true;
            figure.namePlate()->setVisible(true);
            std::optional<TestSupport::Box> drawn;
            for (int y = 0; y < with.height; ++y)
                for (int x = 0; x < with.width; ++x) {
                    const TestSupport::Rgb p = with.at(x, y), q = without.at(x, y);
                    if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) <= 30)
                        continue;
                    if (!drawn)
                        drawn = TestSupport::Box{x, y, x, y};
                    drawn = TestSupport::Box{std::min(drawn->left, x), std::min(drawn->top, y), std::max(drawn->right, x),
                                             std::max(drawn->bottom, y)};
                }
            ASSERT_TRUE(drawn.has_value()) << "the name is drawn " << TestSupport::saveFailedFrame(with);
            const SpriteHandle& plate = *figure.namePlate();
            const TestSupport::Box plateBox{MapOnScreen::pixelX(plate.x()), MapOnScreen::pixelY(plate.y()),
                                            MapOnScreen::pixelX(plate.x() + plate.width()) - 1,
                                            MapOnScreen::pixelY(plate.y() + plate.height()) - 1};
            EXPECT_GE(drawn->right - drawn->left, plateBox.right - plateBox.left - 2)
                << "the name of " << city->name() << " drawn " << *drawn << " is cut: its plate is " << plateBox << " "
                << TestSupport::saveFailedFrame(with);
            EXPECT_TRUE(drawn->left > 0 && drawn->right < with.width - 1 && drawn->top > 0 &&
                        drawn->bottom < with.height - 1)
                << "the name " << *drawn << " reaches the view's edge " << TestSupport::saveFailedFrame(with);
            EXPECT_FALSE(overlap(*drawn, menuBox) || overlap(plateBox, menuBox))
                << "the name " << *drawn << " under the menu " << menuBox << " " << TestSupport::saveFailedFrame(with);
            EXPECT_FALSE(overlap(*drawn, minimapBox) || overlap(plateBox, minimapBox))
                << "the name " << *drawn << " over the minimap " << minimapBox << " "
                << TestSupport::saveFailedFrame(with);
        }
    }
    EXPECT_EQ(tried.size(), 4u) << "every place was tried at one height at least";
}

// The Save button's menu of slots opens where it covers none of the menu's buttons: every button's
// face looks the same with the menu open as closed; and its rows hide the map behind them
// whatever it shows. Written as "screenshots/campaign-save-menu-*.png".
TEST(CampaignPanelsScreen, TheSaveMenuCoversNoButtonAndHidesTheMapBehindIt)
{
    MapOnScreen map;
    ASSERT_TRUE(map.ok) << map.screen->loadError();
    CampaignMenu& menu = map.screen->panels()->menu();
    GInputManager* input = GInputManager::instance();
    map.pointerOnMenu();
    map.frames(2);
    TexButton& save = menu.button(8);
    ASSERT_TRUE(save.isVisible());
    const float sx = save.face()->x() + save.width() / 2, sy = save.face()->y() + save.height() / 2;
    input->clearFrameState();
    Kestra::PointerState p = pointAtCamera(sx, sy);
    input->onKeyDown(GInputManager::kLeftButton, p);
    menu.handleInput(sx, sy);
    input->clearFrameState();
    ContextMenuManager& menus = *ContextMenuManager::instance();
    ASSERT_TRUE(menus.isOpen()) << "the slots' menu opened";
    const ContextMenuLevel& level = *menus.topLevel();
    ASSERT_EQ(level.rowCount(), GameModeSettings::kSlotCount + 1u);
    map.window.setFrameDelta(0.0f);
    const auto render = [&] { return map.window.run([&] { map.screen->render(); }, 2); };
    const SpritePanel& rowArea = *level.row(0)->background();
    // From the first pixel whose centre the rows cover: the menu's edge need not fall on a whole pixel.
    const TestSupport::Box rows{MapOnScreen::pixelX(rowArea.x() + layers().toCameraX(1) / 2), MapOnScreen::pixelY(level.y),
                                MapOnScreen::pixelX(rowArea.x() + rowArea.width()) - 1,
                                MapOnScreen::pixelY(level.y + level.height()) - 1};
    const TestSupport::Frame open = render();
    open.savePng("screenshots/campaign-save-menu-open.png");
    // Over another picture of the map, drawn without an update.
    map.screen->scroller()->scrollTo(int16_t(map.screen->scroller()->x() + 152), int16_t(map.screen->scroller()->y() + 132));
    map.window.setFrameDelta(16.0f);
    for (int i = 0; i < 300 && map.screen->scroller()->mode()->isScrolling(); ++i)
        map.frames(1);
    map.window.setFrameDelta(0.0f);
    map.frames(1);
    const TestSupport::Frame scrolled = render();
    scrolled.savePng("screenshots/campaign-save-menu-scrolled.png");
    ASSERT_TRUE(menus.isOpen());
    EXPECT_LE(largestDifference(open, scrolled, rows), 2)
        << "the map shows through the rows " << rows << " " << TestSupport::saveFailedFrame(scrolled);
    menus.closeAll();
    const TestSupport::Frame closed = render();
    for (size_t i = 0; i < CampaignMenu::kButtonCount; ++i) {
        TexButton& button = menu.button(i);
        if (!button.isVisible())
            continue;
        const SpriteHandle& face = *button.face();
        const TestSupport::Box faceBox{MapOnScreen::pixelX(face.x()), MapOnScreen::pixelY(face.y()),
                                       MapOnScreen::pixelX(face.x() + face.width()) - 1,
                                       MapOnScreen::pixelY(face.y() + face.height()) - 1};
        EXPECT_LE(largestDifference(scrolled, closed, faceBox), 2)
            << "button " << i << " " << faceBox << " is covered by the menu " << rows << " "
            << TestSupport::saveFailedFrame(scrolled);
    }
}

// A turn ends and comes round again: the map stands still under the turn's first card (the finance
// card), and the status bar under it already shows the treasury and year that turn's pay and round
// left, not the figures from before the turn ended.
TEST(CampaignPanelsScreen, UnderTheTurnsFirstCardTheStatusBarShowsTheTreasuryAsPaid)
{
    MapOnScreen map;
    ASSERT_TRUE(map.ok) << map.screen->loadError();
    map.pointerOnMenu();
    map.frames(1);
    const CampaignMenu& menu = map.screen->panels()->menu();
    const Player* human = map.player();
    ASSERT_NE(human, nullptr);
    const std::wstring treasuryBefore = menu.treasuryLabel()->text(), yearBefore = menu.yearLabel()->text();
    map.screen->turns().endTurn();
    // Each frame runs the screen's update as the game does until the turn's first card is up: from
    // then on the game freezes the screen's update until the card's OK.
    bool backAndCardUp = false;
    for (int i = 0; i < 3000 && !backAndCardUp; ++i) {
        map.frames(1);
        backAndCardUp = map.player() == human && !map.screen->turns().isEndTurnPending() &&
                        !RUSureDialog::instance()->requests().empty();
    }
    ASSERT_TRUE(backAndCardUp) << "the turn came round to the player with its first card";
    const std::wstring underCard = menu.treasuryLabel()->text(), yearUnderCard = menu.yearLabel()->text();
    const PlayerCities& record = CitiesManager::instance()->playerCities(human->tribeKey());
    EXPECT_EQ(underCard.substr(0, underCard.find(L'\n')),
              std::to_wstring(record.gold) + L"/" + std::to_wstring(record.goldCap))
        << "before the turn: " << treasuryBefore;
    // After the card's OK the screen updates again and nothing changes.
    map.frames(1);
    EXPECT_EQ(menu.treasuryLabel()->text(), underCard);
    EXPECT_EQ(menu.yearLabel()->text(), yearUnderCard) << "before the turn: " << yearBefore;
}

// A city's hover card for a pointer near the right edge, below the campaign menu's panel: the card
// stands left of the pointer and above it, clear of the panel, so that its right edge is drawn and
// not hidden under the panel. Written as "screenshots/campaign-card-right-edge.png".
TEST(CampaignPanelsScreen, ACitysCardNearTheRightEdgeStandsClearOfTheMenusPanel)
{
    MapOnScreen map;
    ASSERT_TRUE(map.ok) << map.screen->loadError();
    HexMap& hexes = *map.screen->hexMap();
    CampaignNodeInfo& card = map.screen->panels()->nodeInfo();
    const SpriteHandle& panel = *map.screen->panels()->menu().panel();
    const TestSupport::Box panelBox{MapOnScreen::pixelX(panel.x()), MapOnScreen::pixelY(panel.y()),
                                    MapOnScreen::pixelX(panel.x() + panel.width()) - 1,
                                    MapOnScreen::pixelY(panel.y() + panel.height()) - 1};
    // A city in the right half of the view, clear of the panel, hovered: its card.
    City* city = nullptr;
    for (City* c : CitiesManager::instance()->allCities())
        if (!city || c->position() % 256 > city->position() % 256)
            city = c;
    ASSERT_NE(city, nullptr);
    const HexNode& node = *hexes.nodeAtPos(city->position());
    map.show(node, 700, 300);
    const MapPoint at = node.screenPosition();
    map.pointerOnMenu();
    const TestSupport::Frame without = map.frames(2);
    pointAtCamera(at.x + layers().toCameraX(38), at.y + layers().toCameraY(33));
    map.frames(2);
    ASSERT_EQ(card.kind(), CampaignNodeInfo::KindCity);
    // The pointer moved on to the lower right corner of the view, under the panel, where a city
    // of a wider map stands; the card follows it there. Drawn without an update, which would
    // hide it (no city under that point here).
    card.place(panel.x() + layers().toCameraX(60), panel.y() + panel.height() + layers().toCameraY(70));
    const TestSupport::Frame with = map.window.run([&] { map.screen->render(); }, 2);
    with.savePng("screenshots/campaign-card-right-edge.png");
    const TestSupport::Box cardBox{MapOnScreen::pixelX(card.cardX()), MapOnScreen::pixelY(card.cardY()),
                                   MapOnScreen::pixelX(card.cardX() + card.header()->width()) - 1,
                                   MapOnScreen::pixelY(card.cardY() + card.cardHeight()) - 1};
    // The card's right edge, a few pixels in: drawn on every row of the card from its name's plate
    // down (the header's picture is clear above it).
    int rows = 0, drawn = 0;
    for (int y = cardBox.top + kHeaderClearRows + 4; y < cardBox.bottom - 4; y += 2, ++rows)
        drawn += !TestSupport::near(with.at(cardBox.right - 3, y), without.at(cardBox.right - 3, y), 6);
    EXPECT_GT(drawn, rows * 9 / 10) << "card " << cardBox << ", panel " << panelBox << "; "
                                    << TestSupport::saveFailedFrame(with);
    EXPECT_TRUE(cardBox.right < panelBox.left || cardBox.top > panelBox.bottom)
        << "card " << cardBox << ", panel " << panelBox;
}

// A question comes up while the pointer rests on a city: the city's hover card goes, so that the
// grey veil shows only the map under the question; once the question is answered the card comes
// back for the city still under the pointer. Written as "screenshots/campaign-card-question.png".
TEST(CampaignPanelsScreen, AQuestionTakesTheHoverCardAwayUntilItIsAnswered)
{
    MapOnScreen map;
    ASSERT_TRUE(map.ok) << map.screen->loadError();
    CampaignNodeInfo& card = map.screen->panels()->nodeInfo();
    City* mine = map.ownCity();
    ASSERT_NE(mine, nullptr);
    const HexNode& node = *map.screen->hexMap()->nodeAtPos(mine->position());
    map.show(node, 120, 640);
    map.pointerOnMenu();
    const TestSupport::Frame without = map.frames(2);
    const MapPoint at = node.screenPosition();
    pointAtCamera(at.x + layers().toCameraX(38), at.y + layers().toCameraY(33));
    map.frames(2);
    ASSERT_EQ(card.kind(), CampaignNodeInfo::KindCity);
    const TestSupport::Box cardBox{MapOnScreen::pixelX(card.cardX()), MapOnScreen::pixelY(card.cardY()),
                                   MapOnScreen::pixelX(card.cardX() + card.header()->width()) - 1,
                                   MapOnScreen::pixelY(card.cardY() + card.cardHeight()) - 1};
    RUSureDialog& dialog = *RUSureDialog::instance();
    dialog.withdraw(map.screen.get());
    dialog.showCard({.text = L"End Turn?", .owner = map.screen.get()});
    // As the game draws a frame with a card shown: the screen (not updated), then the card.
    const TestSupport::Frame asked = map.window.run(
        [&] {
            map.screen->render();
            dialog.render();
        },
        2);
    asked.savePng("screenshots/campaign-card-question.png");
    // Inside the card's box: the map of the frame without the card, under the veil (the
    // question's own box may cover a corner of it).
    int looked = 0, map_ = 0;
    for (int y = cardBox.top + 2; y < cardBox.bottom - 2; y += 3)
        for (int x = cardBox.left + 2; x < cardBox.right - 2; x += 3, ++looked)
            map_ += TestSupport::near(asked.at(x, y), underTheVeil(without.at(x, y)), 8);
    EXPECT_GT(map_, looked * 6 / 10) << "card " << cardBox << "; " << TestSupport::saveFailedFrame(asked);
    dialog.withdraw(map.screen.get());
    map.frames(2);
    EXPECT_EQ(card.kind(), CampaignNodeInfo::KindCity) << "the card back once the question is answered";
}

// The map entered again in a computer's turn (after a battle it fought against the player): the
// status bar shows the player's population, treasury and year, as it does through the whole of a
// computer's turn, and not an empty panel. Written as "screenshots/campaign-status-computer-turn.png".
TEST(CampaignPanelsScreen, TheStatusBarKeepsThePlayersFiguresWhenTheMapComesBackInAComputersTurn)
{
    MapOnScreen map;
    ASSERT_TRUE(map.ok) << map.screen->loadError();
    map.pointerOnMenu();
    map.frames(2);
    CampaignMenu* menu = &map.screen->panels()->menu();
    const std::wstring year = menu->yearLabel()->text();
    ASSERT_FALSE(year.empty());
    const SpriteHandle& panel = *menu->panel();
    const TestSupport::Box bar{MapOnScreen::pixelX(panel.x()) + 40, MapOnScreen::pixelY(panel.y()) + 170,
                               MapOnScreen::pixelX(panel.x() + panel.width()) - 10, MapOnScreen::pixelY(panel.y()) + 315};
    // The status bar's white figures.
    const auto figurePixels = [&bar](const TestSupport::Frame& frame) {
        int n = 0;
        for (int y = bar.top; y <= bar.bottom; ++y)
            for (int x = bar.left; x <= bar.right; ++x) {
                const TestSupport::Rgb c = frame.at(x, y);
                n += c.r > 200 && c.g > 200 && c.b > 200;
            }
        return n;
    };
    const int before = figurePixels(map.frames(1));
    ASSERT_GT(before, 50);
    // The turn passed on; in the computer's turn the map is left (for a battle) and entered again.
    map.screen->turns().endTurn();
    for (int i = 0; i < 50 && map.screen->turns().humanPlays(); ++i)
        map.frames(1);
    ASSERT_FALSE(map.screen->turns().humanPlays());
    map.screen->leave();
    map.screen->enter();
    RUSureDialog::instance()->withdraw(map.screen.get());
    map.pointerOnMenu();
    const TestSupport::Frame back = map.frames(1);
    back.savePng("screenshots/campaign-status-computer-turn.png");
    ASSERT_FALSE(map.screen->turns().humanPlays()) << "still the computer's turn";
    menu = &map.screen->panels()->menu();
    // The player's own figures, as its turn's end left them (its cities paid and grew then).
    EXPECT_EQ(menu->yearLabel()->text(), year);
    EXPECT_FALSE(menu->treasuryLabel()->text().empty());
    EXPECT_FALSE(menu->populationLabel()->text().empty());
    EXPECT_GT(figurePixels(back), before * 8 / 10) << TestSupport::saveFailedFrame(back);
}

// An army of the player's walks beside another of the player's that was refilled this turn: the
// follow-up offers a merge with it, and the other is never drawn as an attack target (no red, no
// banner), while its "+" pin stands over its own hex, and the walker's over the walker's. Written
// as "screenshots/campaign-map-own-army-beside.png".
TEST(CampaignPanelsScreen, AnOwnArmyBesideAMovedOneIsNeverDrawnAsATargetAndKeepsItsPin)
{
    MapOnScreen map;
    ASSERT_TRUE(map.ok) << map.screen->loadError();
    HexMap& hexes = *map.screen->hexMap();
    const int me = map.player()->tribeKey();
    HexNode& hostNode = *hexes.nodeAt(6, 4);
    Army* host = hostNode.army();
    ASSERT_TRUE(host && host->owner() == me);
    // A free hex beside the host (where it walks), and a free hex beside that one but not beside the
    // host (where the other army stands).
    HexNode* step = nullptr;
    HexNode* beside = nullptr;
    const std::vector<uint16_t> nearHost = hexes.neighbours(hostNode.position());
    auto freeHex = [&](uint16_t p) {
        const HexNode* n = hexes.nodeAtPos(p);
        return n && !n->army() && !n->city() && n->terrain() != 5 && n->isOpen();
    };
    for (uint16_t s : nearHost)
        for (uint16_t b : hexes.neighbours(s))
            if (!step && freeHex(s) && freeHex(b) && b != hostNode.position() &&
                std::find(nearHost.begin(), nearHost.end(), b) == nearHost.end()) {
                step = hexes.nodeAtPos(s);
                beside = hexes.nodeAtPos(b);
            }
    ASSERT_TRUE(step && beside);
    auto made = std::make_unique<Army>(me, false, 0);
    made->addUnit(std::make_unique<UnitLite>(me, 2, 0, 10), true);
    ArmiesManager::instance()->addArmy(std::move(made), beside->position());
    Army* other = beside->army();
    ASSERT_NE(other, nullptr);
    ArmyFigure::of(*other).refreshMapSprite();
    other->refill(false);
    map.screen->markers()->refreshMarker(*beside);
    map.show(hostNode, 400, 300);
    map.pointerOnMenu();
    map.frames(2);

    map.screen->interaction().clickNode(&hostNode, true);
    map.frames(2);
    map.screen->interaction().clickNode(step, true);
    for (int i = 0; i < 400 && map.screen->interaction().currentInteraction() !=
                                   &map.screen->interaction().actionPositionInteraction(); ++i)
        map.frames(1);
    ASSERT_EQ(step->army(), host) << "the host walked beside the other";
    ASSERT_EQ(map.screen->interaction().currentInteraction(), &map.screen->interaction().actionPositionInteraction())
        << "a merge is offered";
    const TestSupport::Frame shown = map.frames(3);
    shown.savePng("screenshots/campaign-map-own-army-beside.png");
    const ArmyFigure& figure = ArmyFigure::of(*other);
    const Kestra::Material* material = figure.mapSprite()->material();
    EXPECT_EQ(figure.banner(), nullptr) << "the own army flies a banner " << TestSupport::saveFailedFrame(shown);
    EXPECT_EQ(material->colour.g, 255) << "the own army is drawn red " << TestSupport::saveFailedFrame(shown);
    EXPECT_FALSE(ArmyFigure::of(*host).banner()) << "the walker flies a banner";
    // The walker's figure, as its own pixels (the map with and without it, no pin drawn): the other's
    // pin, wherever it bobs, covers none of them, and stands centred over the other's figure.
    CampaignMapMarkers& markers = *map.screen->markers();
    SpriteHandle& pin = *markers.markerAt(beside->position());
    SpriteHandle& walkerPin = *markers.markerAt(step->position());
    SpriteHandle& walker = *ArmyFigure::of(*host).mapSprite();
    map.window.setFrameDelta(0.0f);
    pin.setVisible(false);
    walkerPin.setVisible(false);
    const TestSupport::Frame with = map.frames(2);
    walker.setVisible(false);
    const TestSupport::Frame without = map.frames(2);
    walker.setVisible(true);
    pin.setVisible(true);
    walkerPin.setVisible(true);
    const float highest = pin.y() + markers.bobOffset() - markers.bobAmplitude();
    const float lowest = pin.y() + markers.bobOffset() + pin.height();
    // The icon's round face, inside its square.
    const TestSupport::Box swept{MapOnScreen::pixelX(pin.x()) + 3, MapOnScreen::pixelY(highest) + 3,
                                 MapOnScreen::pixelX(pin.x() + pin.width()) - 4, MapOnScreen::pixelY(lowest) - 4};
    int covered = 0;
    for (int y = std::max(0, swept.top); y <= std::min(with.height - 1, swept.bottom); ++y)
        for (int x = std::max(0, swept.left); x <= std::min(with.width - 1, swept.right); ++x) {
            const TestSupport::Rgb a = with.at(x, y), b = without.at(x, y);
            covered += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60;
        }
    EXPECT_LE(covered, 8) << "the other's pin, bobbing through " << swept << ", covers the walker "
                          << TestSupport::saveFailedFrame(with);
    const SpriteHandle& otherFigure = *figure.mapSprite();
    EXPECT_NEAR(pin.x() + pin.width() / 2, otherFigure.x() + otherFigure.width() / 2, layers().toCameraX(2))
        << "the pin stands centred over its army";
}
