// The campaign map's menu panel and the cards over the map as the engine's window shows them, at
// both display heights: the panel and its buttons whole inside the window with the arrows pointing
// out; a card's ground hiding what lies under it; the game's name on the cards' backdrop clear of a
// narrow card; the nation list's arrows inside the card's rims; an army card's name at its top.
// Screenshots in build/tests/game/campaign/screenshots.
#include "engine/render/RendererWin.h"
#include "game/campaign/CampaignMapPanels.h"
#include "game/campaign/CampaignMenu.h"
#include "game/campaign/CampaignNodeInfo.h"
#include "game/campaign/ChooseHumanPlayerCard.h"
#include "game/campaign/MapScroller.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/SpriteHandle.h"
#include "game/ui/PagedTextCard.h"
#include "game/world/Army.h"
#include "game/world/ArmiesManager.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/Player.h"
#include "tests/game/campaign/CampaignWindowKit.h"

#include <string>

namespace {

bool edgesWhite(TestSupport::Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }

// The card dialog's box as drawn, in the window's pixels.
TestSupport::Box edgesCardBox() { return CampaignMapInWindow::boxOf(*RUSureDialog::instance()->boxPanel()); }

// The white pixels of the left half and of the right half of a box: a triangle pointing left has
// its broad end, and most of its pixels, on the right.
std::pair<int, int> whiteHalves(const TestSupport::Frame& frame, TestSupport::Box box)
{
    const int middle = (box.left + box.right) / 2;
    std::pair<int, int> halves{0, 0};
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x)
            if (edgesWhite(frame.at(x, y)))
                ++(x < middle ? halves.first : halves.second);
    return halves;
}

}  // namespace

class CardsAndEdges : public ::testing::TestWithParam<int> {
protected:
    std::string shot(const std::string& name) const { return "screenshots/" + name + "-" + std::to_string(GetParam()) + ".png"; }
};

// The menu's panel ends at the window's right edge with its rim drawn on the last column, every
// action button ends inside the window with the panel's ground beside it, and the arrows beside
// CITY and ARMY point out of the panel: the left one left, the right one right.
TEST_P(CardsAndEdges, TheMenuPanelAndItsButtonsStandWholeInsideTheWindow)
{
    CampaignMapInWindow map(GetParam(), 9, 12);
    ASSERT_TRUE(map.ok) << map.screen->loadError();
    pointAtCamera(layers().leftEdge() + layers().toCameraX(300), 0.0f);
    const TestSupport::Frame frame = map.framesWithCards(3);
    frame.savePng(shot("campaign-menu-panel"));
    CampaignMenu& menu = map.screen->panels()->menu();
    const TestSupport::Rgb rim{120, 82, 40};
    std::vector<int> noRim;
    for (int y = 12; y < 590 && y < frame.height - 4; y += 20)
        if (!TestSupport::near(frame.at(frame.width - 1, y), rim, 16))
            noRim.push_back(y);
    EXPECT_TRUE(noRim.empty()) << noRim.size() << " rows, the first " << noRim.front()
                               << ", where the window's last column shows no rim of the panel "
                               << TestSupport::saveFailedFrame(frame);
    for (size_t i = CampaignMenu::kFirstActionButton; i < CampaignMenu::kButtonCount; ++i) {
        const TexButton* button = &menu.button(i);
        if (!button->isVisible())
            continue;
        const TestSupport::Box face = CampaignMapInWindow::boxOf(*button->face());
        EXPECT_LE(face.right, frame.width - 6) << "button " << i << " " << face << " reaches the window's edge "
                                               << TestSupport::saveFailedFrame(frame);
    }
    const TestSupport::Box next = CampaignMapInWindow::boxOf(*menu.button(1).face());
    const TestSupport::Box previous = CampaignMapInWindow::boxOf(*menu.button(0).face());
    ASSERT_LT(next.left, previous.left);
    const auto [leftOfLeft, rightOfLeft] = whiteHalves(frame, next);
    const auto [leftOfRight, rightOfRight] = whiteHalves(frame, previous);
    EXPECT_GT(rightOfLeft, leftOfLeft) << "the left arrow points left " << TestSupport::saveFailedFrame(frame);
    EXPECT_GT(leftOfRight, rightOfRight) << "the right arrow points right " << TestSupport::saveFailedFrame(frame);
}

// A hint's card over the map hides the map under its text: its ground inside the rims is the same
// whatever the map shows under it.
TEST_P(CardsAndEdges, ACardsGroundHidesTheScreenUnderIt)
{
    CampaignMapInWindow map(GetParam(), 9, 12);
    ASSERT_TRUE(map.ok) << map.screen->loadError();
    pointAtCamera(layers().leftEdge() + layers().toCameraX(300), 0.0f);
    static const wchar_t* page = L"";
    RUSureDialog::instance()->showCard({.card = std::make_unique<PagedTextCard>(GameServices::fromSingletons(), L"",
                                                                              std::vector<const wchar_t*>{page})});
    const TestSupport::Frame over = map.framesWithCards(2);
    over.savePng(shot("card-over-map"));
    const TestSupport::Box box = edgesCardBox();
    // The same card over the map with every layer of the map hidden: the window's black clear.
    map.screen->leave();
    const TestSupport::Frame bare = map.window.run(
        [&] {
            if (Kestra::Renderer* renderer = Kestra::getBase()->renderer)
                renderer->clear();
            RUSureDialog::instance()->render();
        },
        2);
    map.screen->enter();
    int through = 0;
    TestSupport::Rgb first{};
    for (int y = box.top + 14; y <= box.bottom - 14; y += 2)
        for (int x = box.left + 14; x <= box.right - 14; x += 2)
            if (!TestSupport::near(over.at(x, y), bare.at(x, y), 1) && through++ == 0)
                first = {over.at(x, y).r - bare.at(x, y).r, over.at(x, y).g - bare.at(x, y).g, over.at(x, y).b - bare.at(x, y).b};
    EXPECT_EQ(through, 0) << "pixels of the card's ground show the map under it, the first by " << first << " "
                          << TestSupport::saveFailedFrame(over);
}

// The narrow card of the objectives over the cards' backdrop: left and right of it, between the
// friezes, the backdrop shows its plain blue, no letters of the game's name sticking out.
TEST_P(CardsAndEdges, NothingOfTheBackdropsTitleSticksOutBesideANarrowCard)
{
    CampaignMapInWindow map(GetParam(), 9, 12);
    ASSERT_TRUE(map.ok) << map.screen->loadError();
    // As the campaign's start shows the nation and its objectives: framed, few and short lines.
    RUSureDialog::instance()->showCard({.text = L"Your nation: Assyria\nCities: Kalhu\n\nObjectives:\nHold out until 600 B.C.",
                                        .opaqueBackdrop = true});
    const TestSupport::Frame frame = map.framesWithCards(2);
    frame.savePng(shot("objectives-card"));
    const TestSupport::Box box = edgesCardBox();
    ASSERT_GT(box.left, 200) << "a narrow card";
    int warm = 0;
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = 0; x < frame.width; ++x) {
            if (x >= box.left - 2 && x <= box.right + 2)
                continue;
            const TestSupport::Rgb c = frame.at(x, y);
            warm += c.r > c.b + 8;
        }
    EXPECT_EQ(warm, 0) << "warm pixels of the backdrop's picture beside the card " << box << " "
                       << TestSupport::saveFailedFrame(frame);
}

// Four Crowns' nation card lists four nations, more than its window: the list's arrows stand
// inside the card, clear of its rims, which stay unbroken above them.
TEST_P(CardsAndEdges, TheNationListsArrowsStandInsideTheCardsRims)
{
    CampaignMapInWindow map(GetParam(), 4, 12, false);
    ASSERT_TRUE(map.ok) << map.screen->loadError();
    const auto& requests = RUSureDialog::instance()->requests();
    ASSERT_FALSE(requests.empty());
    const auto* card = dynamic_cast<const ChooseHumanPlayerCard*>(requests.front().card.get());
    ASSERT_NE(card, nullptr);
    pointAtCamera(0.0f, layers().topEdge() + layers().toCameraY(2));
    const TestSupport::Frame frame = map.framesWithCards(3);
    frame.savePng(shot("nation-card"));
    const TestSupport::Box box = edgesCardBox();
    const TexButton* up = card->nationList().list().upButton();
    ASSERT_NE(up, nullptr);
    ASSERT_TRUE(up->isVisible()) << "four nations scroll";
    const TestSupport::Box arrow = CampaignMapInWindow::boxOf(*up->face());
    EXPECT_GT(arrow.top, box.top + 11) << "the up arrow " << arrow << " over the card's rims from " << box.top << " "
                                       << TestSupport::saveFailedFrame(frame);
    // The gold line 5 pixels in from the card's top edge, where the arrow stands over it.
    const TestSupport::Rgb gold{222, 178, 72};
    int broken = 0;
    for (int x = arrow.left; x <= arrow.right; ++x)
        broken += !TestSupport::near(frame.at(x, box.top + 5), gold, 40) && !TestSupport::near(frame.at(x, box.top + 6), gold, 40);
    EXPECT_EQ(broken, 0) << "the card's gold rim is covered above the arrow " << TestSupport::saveFailedFrame(frame);
}

// A city's hover card, and an army's with the same header, begins with its name: from the card's
// drawn top to the name's first letters there is no more than a rim's and a margin's room.
TEST_P(CardsAndEdges, AHoverCardBeginsWithItsName)
{
    CampaignMapInWindow map(GetParam(), 9, 12);
    ASSERT_TRUE(map.ok) << map.screen->loadError();
    CampaignNodeInfo& card = map.screen->panels()->nodeInfo();
    City* mine = nullptr;
    for (City* c : CitiesManager::instance()->allCities())
        if (!mine && c->ownerKey() == map.screen->turns().currentPlayer()->tribeKey())
            mine = c;
    ASSERT_NE(mine, nullptr);
    HexNode& node = *map.screen->hexMap()->nodeAtPos(mine->position());
    map.screen->scroller()->scrollTo(node.x() * 76 - 300, node.y() * 66 - 420);
    for (int i = 0; i < 300 && map.screen->scroller()->mode()->isScrolling(); ++i)
        map.framesWithCards(1);
    const MapPoint at = node.screenPosition();
    pointAtCamera(at.x + layers().toCameraX(38), at.y + layers().toCameraY(33));
    const TestSupport::Frame frame = map.framesWithCards(3);
    frame.savePng(shot("city-card"));
    ASSERT_EQ(card.shownCity(), mine) << TestSupport::saveFailedFrame(frame);
    const TestSupport::Box header = CampaignMapInWindow::boxOf(*card.header());
    // The card's drawn top: the first row across which the header's rim runs.
    const TestSupport::Rgb rim{120, 82, 40};
    int drawnTop = -1;
    for (int y = std::max(0, header.top); y <= header.bottom && drawnTop < 0; ++y) {
        int rimPixels = 0;
        for (int x = header.left + 8; x <= header.right - 8; ++x)
            rimPixels += TestSupport::near(frame.at(x, y), rim, 12);
        if (rimPixels > (header.right - header.left) * 8 / 10)
            drawnTop = y;
    }
    ASSERT_GE(drawnTop, 0) << "no rim across the card's header " << header << " " << TestSupport::saveFailedFrame(frame);
    int letters = -1;
    for (int y = drawnTop; y <= header.bottom + 20 && letters < 0; ++y)
        for (int x = header.left + 10; x <= header.right - 10 && letters < 0; ++x)
            if (edgesWhite(frame.at(x, y)))
                letters = y;
    ASSERT_GE(letters, 0) << "no name on the card " << TestSupport::saveFailedFrame(frame);
    EXPECT_LE(letters - drawnTop, 14) << "an empty strip from the card's top at " << drawnTop << " to its name at "
                                      << letters << " " << TestSupport::saveFailedFrame(frame);
}

INSTANTIATE_TEST_SUITE_P(Heights, CardsAndEdges, ::testing::Values(768, 600));
