// The diplomacy screen over real players in the game's window: the rows it lists, the attitudes
// they show, the panel and its war icon following the hovered row without rebuilding for the same
// one, the net change line, a campaign where no other nation lives, the ways out, and screenshots.
#include "game/ai/AIManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/screens/DiplomacyScreen.h"
#include "game/screens/Relation.h"
#include "game/screens/ScreenRenders.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/List.h"
#include "game/world/CampaignRules.h"
#include "game/world/Player.h"
#include "tests/game/screens/ArmyScreensKit.h"

namespace {

using TestSupport::Rgb;

class Diplomacy : public ArmyScreens::Fixture {
protected:
    void SetUp() override
    {
        ArmyScreens::Fixture::SetUp();
        if (HasFatalFailure())
            return;
        // Key 3 (the viewer) and 5 hold cities, 9 a field army, 7 nothing: 7 is dead.
        players().addPlayer(7, true);
        players().addPlayer(9, true);
        CitiesManager::instance()->addCity(5, std::make_unique<City>("Ossa", 5), 0x0807);
        ArmiesManager::instance()->addArmy(army({1}, 9), 0x0909);
        viewer = players().playerByKey(GameData::TribeKey(kKey));
        rules.setYears(500, 300);
        AIManager::instance()->resetRelationTables();
    }
    static PlayersManager& players() { return *PlayersManager::instance(); }
    DiplomacyScreen* openDiplomacy()
    {
        auto* screen = open(new DiplomacyScreen(services(), viewer, &rules, nullptr));
        for (int i = 0; i < 5 && !RUSureDialog::instance()->requests().empty(); ++i)
            answer(true);
        return screen;
    }

    Player* viewer = nullptr;
    CampaignRules rules;
};

TEST_F(Diplomacy, RowsListTheLivingOthersInRegistryOrderWithTheirAttitudes)
{
    AIManager::instance()->setAttitude(players().idOfKey(GameData::TribeKey(5)), viewer->id(), -0.5f);
    AIManager::instance()->setAttitude(players().idOfKey(GameData::TribeKey(9)), viewer->id(), 12.9f);
    auto* screen = openDiplomacy();
    ASSERT_EQ(screen->rows().size(), 2u);
    EXPECT_EQ(screen->rows()[0]->player()->tribeKey(), 5);
    EXPECT_EQ(screen->rows()[1]->player()->tribeKey(), 9);
    EXPECT_EQ(screen->rows()[0]->attitudeText()->text(), L"-1");
    EXPECT_EQ(screen->rows()[1]->attitudeText()->text(), L"12");
    EXPECT_EQ(screen->panel()->shownPlayer(), screen->rows()[0]->player()) << "the first row is selected";
    EXPECT_EQ(screen->panel()->text(0)->text(), TextsManager::instance()->nationName(5));
    EXPECT_EQ(screen->panel()->text(15)->text(), L"500 B.C.");

    // A change of attitude shows after a refresh.
    AIManager::instance()->setAttitude(players().idOfKey(GameData::TribeKey(9)), viewer->id(), -40.0f);
    screen->refreshPanels();
    EXPECT_EQ(screen->rows()[1]->attitudeText()->text(), L"-40");
}

TEST_F(Diplomacy, ANationOutOfTheRankingsShowsADashForItsRanks)
{
    // No ranking lists the nations yet: a dash, not a place after the last.
    auto* screen = openDiplomacy();
    ASSERT_NE(screen->panel()->shownPlayer(), nullptr);
    EXPECT_EQ(screen->panel()->text(13)->text(), L"-") << "strength";
    EXPECT_EQ(screen->panel()->text(14)->text(), L"-") << "wealth";

    // Ranked, the nation shows its places.
    ArmiesManager::instance()->initStrengthRanking();
    CitiesManager::instance()->initWealthRanking();
    screen->refreshPanels();
    const Player* shown = screen->panel()->shownPlayer();
    EXPECT_EQ(screen->panel()->text(13)->text(), std::to_wstring(ArmiesManager::instance()->strengthRank(shown) + 1));
    EXPECT_EQ(screen->panel()->text(14)->text(), L"1") << "every treasury alike: all share the first place";
}

// The wealth rank is a place by the wealth figure shown beside it, however the treasuries changed
// since the ranking was last looked at (a tribute paid, a spy bought); equal figures share a place,
// and a dead nation, listed nowhere, takes none.
TEST_F(Diplomacy, TheWealthRankFollowsTheWealthShownBesideIt)
{
    CitiesManager& cities = *CitiesManager::instance();
    cities.initWealthRanking();
    const struct {
        const char* what;
        int gold3, gold5, gold9;
        const wchar_t* rank5;
        const wchar_t* rank9;
    } cases[] = {
        {"5 the richest", 100, 300, 0, L"1", L"3"},
        {"9 paid a tribute of 500", 100, 300, 500, L"2", L"1"},
        {"5 spent all it had", 100, 0, 500, L"3", L"1"},
        {"351 and 391 gold are both 3 hundreds", 100, 351, 391, L"1", L"1"},
    };
    auto* screen = openDiplomacy();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto [key, gold] : {std::pair{kKey, c.gold3}, std::pair{5, c.gold5}, std::pair{9, c.gold9}}) {
            const int change = gold - cities.playerCities(key).gold;
            cities.addGold(key, int16_t(change), true);
            ASSERT_EQ(cities.playerCities(key).gold, gold);
        }
        screen->refreshPanels();
        for (const auto& [row, rank] : {std::pair{0, c.rank5}, std::pair{1, c.rank9}}) {
            const Relation& relation = *screen->rows()[size_t(row)];
            pointTo(relation.x + relation.w / 2, relation.y + relation.h / 2);
            moveFrame();
            ASSERT_EQ(screen->panel()->shownPlayer(), relation.player());
            EXPECT_EQ(screen->panel()->text(14)->text(), rank)
                << "wealth " << std::string(screen->panel()->text(6)->text().begin(), screen->panel()->text(6)->text().end());
        }
    }
}

TEST_F(Diplomacy, TheHoveredRowTurnsThePanelOnceAndStays)
{
    AIManager::instance()->declareWar(players().idOfKey(GameData::TribeKey(9)), viewer->id(), false);
    auto* screen = openDiplomacy();
    const int before = screen->viewingChanges();
    EXPECT_FALSE(screen->panel()->showsWar());
    const Relation& second = *screen->rows()[1];
    pointTo(second.x + second.w / 2, second.y + second.h / 2);
    for (int i = 0; i < 5; ++i)
        moveFrame();
    EXPECT_EQ(screen->list()->selectedIndex(), 1);
    EXPECT_EQ(screen->panel()->shownPlayer(), second.player());
    EXPECT_EQ(screen->viewingChanges(), before + 1) << "one change, not one a frame";
    // The peace icon's memory may be reused for the war icon: what it shows is what counts.
    EXPECT_TRUE(screen->panel()->showsWar());
    SpriteHandle* warIcon = screen->panel()->warIcon();
    moveFrame();
    EXPECT_EQ(screen->panel()->warIcon(), warIcon) << "the icon is not made again";
    EXPECT_EQ(screen->panel()->text(0)->text(), TextsManager::instance()->nationName(9));
}

// A row is marked only by what the player does: a pointer left resting over a row when the screen
// comes up marks nothing (the first row stays marked) until it moves, so the first click on a row
// marks it, as the README says, and the second opens its actions.
TEST_F(Diplomacy, APointerRestingOverARowWhenTheScreenComesUpMarksNothing)
{
    const Relation& second = *openDiplomacy()->rows()[1];
    const float x = second.x + second.w / 2, y = second.y + second.h / 2;
    pointTo(x, y);
    moveFrame();
    auto* screen = openDiplomacy();
    for (int i = 0; i < 5; ++i)
        moveFrame();
    EXPECT_EQ(screen->list()->selectedIndex(), 0) << "the resting pointer marked the row under it";
    pointTo(x, second.y + second.h / 4);
    moveFrame();
    EXPECT_EQ(screen->list()->selectedIndex(), 1) << "the moved pointer marks the row under it";
}

// The panel's figures follow their own rules (the strength counts garrisons, the army count does
// not; the wealth is buildings and gold in hundreds): the tooltip over each figure, its rank and the
// header's people and gold, says what it counts.
TEST_F(Diplomacy, TheTooltipOverEachFigureSaysWhatItCounts)
{
    auto* screen = openDiplomacy();
    const struct {
        size_t text;
        const wchar_t* says;
    } cases[] = {{3, L"garrisons are not counted"}, {5, L"garrisons"}, {5, L"rank 1"}, {6, L"buildings and gold"},
                 {13, L"rank 1 is the strongest"}, {14, L"rank 1 is the richest"}, {1, L"people"}, {2, L"gold in its treasury"},
                 {5, L"Your own strength"}, {13, L"Your own strength"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Kestra::Graphics2D::String2D& figure = *screen->panel()->text(c.text);
        pointTo(figure.position().x + layers().toCameraX(4), figure.position().y + layers().toCameraY(6));
        moveFrame();
        const std::wstring tip = GInputManager::instance()->tooltip()->text();
        EXPECT_NE(tip.find(c.says), std::wstring::npos) << std::string(tip.begin(), tip.end());
    }
}

// The strength's tooltip gives the viewer's own beside it, to compare; the olive branch and the
// crossed swords say under the pointer what they show: peace with the nation, or war.
TEST_F(Diplomacy, TheStrengthAndTheWarOrPeaceIconSayWhatTheyAre)
{
    viewer->restoreArmyStrengths(55.0f, 30.0f);
    auto* screen = openDiplomacy();
    const TextsManager& texts = *TextsManager::instance();
    const auto tooltipAt = [&](float x, float y) {
        pointTo(x, y);
        moveFrame();
        return GInputManager::instance()->tooltip()->text();
    };
    const Kestra::Graphics2D::String2D& strength = *screen->panel()->text(5);
    const std::wstring tip = tooltipAt(strength.position().x + layers().toCameraX(4), strength.position().y + layers().toCameraY(6));
    const std::wstring own = L"55";
    EXPECT_NE(tip.find(std::wstring(texts.labelText(DiplomacyPlayerPanel::kOwnStrengthLabel)) + L" " + own), std::wstring::npos)
        << std::string(tip.begin(), tip.end());

    Player* shown = screen->panel()->shownPlayer();
    for (bool war : {false, true}) {
        SCOPED_TRACE(war);
        if (war) {
            AIManager::instance()->declareWar(viewer->id(), shown->id(), false);
            screen->panel()->showPlayer(shown);
        }
        ASSERT_EQ(screen->panel()->showsWar(), war);
        const SpriteHandle& icon = *screen->panel()->warIcon();
        // Off the panel's other areas first, so that the tooltip is the icon's own.
        tooltipAt(layers().leftEdge() + layers().toCameraX(5), layers().bottomEdge() - layers().toCameraY(5));
        EXPECT_EQ(tooltipAt(icon.x() + icon.width() / 2, icon.y() + icon.height() / 2),
                  texts.labelText(war ? DiplomacyPlayerPanel::kWarLabel : DiplomacyPlayerPanel::kPeaceLabel));
        keep(shot(), war ? "diplomacy-icon-war" : "diplomacy-icon-peace");
    }
}

TEST_F(Diplomacy, AClickHeldOnTheDownArrowStepsTheRowsOnce)
{
    // Enough living nations for the rows to scroll.
    for (int key = 10; key < 20; ++key) {
        players().addPlayer(key, true);
        CitiesManager::instance()->addCity(key, std::make_unique<City>("Row", key), uint16_t(0x0100 | key));
    }
    List& list = *openDiplomacy()->list();
    const TexButton& down = *list.downButton();
    ASSERT_TRUE(down.isVisible()) << "the rows scroll";
    // Half a second of frames: the arrows take a click again.
    screen().setFrameDelta(16.0f);
    screen().run(game, 30);
    // The arrow's top, where it reaches into the bar; a player's click holds the button a few frames.
    const int row = layers().toPixelsY(down.y()) + 2;
    pointTo(down.x() + down.width() / 2, layers().toCameraY(row));
    ASSERT_LE(row, layers().toPixelsY(list.track()->y() + list.track()->height())) << "the arrow's top lies on the bar";
    pressFrame();
    for (int frame = 0; frame < 5; ++frame)
        holdFrame();
    releaseFrame();
    EXPECT_EQ(list.first(), 1) << "the hold dragged the bar";
}

TEST_F(Diplomacy, TheGoldLineSignsTheNetChange)
{
    const struct {
        int16_t net;
        std::wstring line;
    } cases[] = {{-5, L"120\n  -5"}, {0, L"120\n+ 0"}, {12, L"120\n+ 12"}};
    for (const auto& c : cases)
        EXPECT_EQ(DiplomacyPlayerPanel::goldLine(120, c.net), c.line) << c.net;
}

TEST_F(Diplomacy, WithNoOtherLivingNationTheListIsEmptyAndTheViewerShows)
{
    CitiesManager::instance()->playerCities(kKey).gold = 77;
    PlayersManager::instance()->clear();
    PlayersManager::instance()->addPlayer(kKey, true);
    viewer = players().playerByKey(GameData::TribeKey(kKey));
    auto* screen = openDiplomacy();
    EXPECT_TRUE(screen->rows().empty());
    EXPECT_EQ(screen->panel()->shownPlayer(), nullptr);
    EXPECT_EQ(screen->panel()->warIcon(), nullptr);
    EXPECT_EQ(screen->panel()->text(16)->text().substr(0, 3), L"77\n");
    pointTo(layers().leftEdge() + ScreenLayout::dx(60), ScreenLayout::referenceLine() + ScreenLayout::dy(90));
    pressFrame(), releaseFrame();
    EXPECT_EQ(top(), screen);
    EXPECT_FALSE(ContextMenuManager::instance()->isOpen());
    keyFrame(12);
    EXPECT_NE(top(), screen) << "Esc leaves";
}

TEST_F(Diplomacy, TheTurnTimerCloses)
{
    auto* screen = openDiplomacy();
    GameModeSettings::instance()->setTurnTimeLimit(60);
    GameModeSettings::instance()->setTurnTimeLeft(0.0f);
    moveFrame();
    GameModeSettings::instance()->setTurnTimeLimit(0);
    EXPECT_NE(top(), screen);
}

TEST_F(Diplomacy, ScreenshotsAtBothHeights)
{
    AIManager::instance()->setAttitude(players().idOfKey(GameData::TribeKey(5)), viewer->id(), 100.0f);
    AIManager::instance()->setAttitude(players().idOfKey(GameData::TribeKey(9)), viewer->id(), -100.0f);
    for (int height : {768, 600}) {
        SCOPED_TRACE(height);
        useHeight(height);
        auto* screen = openDiplomacy();
        const TestSupport::Frame frame = shot();
        keep(frame, "diplomacy-" + std::to_string(height));
        // The first row's full bar in pure green, 94 design units long.
        const SpriteHandle& bar = *screen->rows()[0]->bar();
        const auto green = [](const Rgb& c) { return c.r < 6 && c.g > 248 && c.b < 6; };
        const auto box = frame.boundingBox(green, {pixelX(bar.x()) - 3, pixelY(bar.y()) - 3,
                                                   pixelX(bar.x() + bar.width()) + 3, pixelY(bar.y() + bar.height()) + 3});
        ASSERT_TRUE(box) << TestSupport::saveFailedFrame(frame);
        EXPECT_NEAR(box->right - box->left + 1, 94 * 2.1333, 2);
        // The panel's nation name in white.
        const auto& name = *screen->panel()->text(0);
        const auto white = [](const Rgb& c) { return c.r > 230 && c.g > 230 && c.b > 230; };
        EXPECT_TRUE(frame.boundingBox(white, {pixelX(name.position().x), pixelY(name.position().y),
                                              pixelX(name.position().x) + 150, pixelY(name.position().y) + 30}))
            << TestSupport::saveFailedFrame(frame);
        GameStateStack::instance()->pop(1);
    }
}

TEST_F(Diplomacy, TheAttitudeFigureStandsAt240PixelsClearOfTheBarAndTheHeart)
{
    const auto white = [](const Rgb& c) { return c.r > 230 && c.g > 230 && c.b > 230; };
    const auto heart = [](const Rgb& c) { return c.r > 180 && c.g < 120 && c.b > 60 && c.b < 140; };
    for (int height : {768, 600}) {
        useHeight(height);
        auto* screen = openDiplomacy();
        // The second row: the first is selected, and its pulsing highlight may be as white as a figure.
        const Relation& row = *screen->rows()[1];
        for (float attitude : {100.0f, -100.0f, 5.0f}) {
            SCOPED_TRACE(testing::Message() << height << " rows, attitude " << attitude);
            AIManager::instance()->setAttitude(players().idOfKey(GameData::TribeKey(9)), viewer->id(), attitude);
            screen->refreshAttitudes();
            const TestSupport::Frame frame = shot();
            const SpriteHandle& bar = *row.bar();
            const SpriteHandle& background = *row.background();
            const int barEnd = pixelX(bar.x() + layers().designX(float(Relation::kBarLength)));
            const int inner = pixelX(background.x() + background.width()) - 2;
            const auto figure = frame.boundingBox(white, {pixelX(bar.x()), pixelY(bar.y()) - 10, inner + 40,
                                                          pixelY(bar.y() + bar.height()) + 4});
            ASSERT_TRUE(figure) << TestSupport::saveFailedFrame(frame);
            // The first glyph's ink starts a pixel or two into its cell.
            const int start = pixelX(row.x) + 240;
            EXPECT_GE(figure->left, start) << TestSupport::saveFailedFrame(frame);
            EXPECT_LE(figure->left, start + 4) << "the figure starts 240 pixels into the row";
            EXPECT_GT(figure->left, barEnd) << "past the longest bar";
            EXPECT_LE(figure->right, inner) << "and ends inside the row" << TestSupport::saveFailedFrame(frame);
            // The row's heart stands clear of the figure: none of its red within three pixels of it.
            const auto touching = frame.boundingBox(heart, {figure->left - 3, figure->top - 2, figure->right + 3,
                                                            figure->bottom + 3});
            EXPECT_FALSE(touching) << "the heart runs into the figure" << TestSupport::saveFailedFrame(frame);
            const auto drawn = frame.boundingBox(heart, {pixelX(row.x), pixelY(bar.y()) - 20, inner,
                                                         pixelY(bar.y() + bar.height()) + 10});
            EXPECT_TRUE(drawn) << "the row still shows its heart" << TestSupport::saveFailedFrame(frame);
        }
        GameStateStack::instance()->pop(1);
    }
}

}  // namespace
