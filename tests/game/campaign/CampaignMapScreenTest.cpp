// The campaign map screen in the engine's window on VictoryofDefeated: tiles, hexes, figures and
// markers after enter; an own army clicked marks where it can go and a marked hex clicked makes it
// walk there; Enter's card ended with OK hands the turn to the computers under the busy banner; the
// game saved is continued.
#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/render/RendererWin.h"
#include "game/ai/AIPlayer.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/MapScroller.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/Game.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SavesManager.h"
#include "game/ui/BasicTextCard.h"
#include "tests/game/campaign/AnswerPlayerCard.h"
#include "tests/game/campaign/CampaignWindowKit.h"
#include "tests/game/world/WorldFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screen.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

TEST(CampaignMapScreen, ACampaignIsShownAnArmyWalksAndTheTurnPassesToTheComputers)
{
    WorldTest::destroyServices();
    TestSupport::Screen window;
    ASSERT_TRUE(window.ok()) << "no window or OpenGL context";
    useBuiltArchives(window);
    TestSupport::LogCapture log;
    LayersManager::instance()->createCamera();
    Game game;
    ASSERT_TRUE(game.loadGameData());
    setNewCampaign(9);

    CampaignMapScreen screen(GameData::campaignName(9), false);
    screen.create();
    ASSERT_TRUE(screen.isLoaded()) << screen.loadError();
    screen.enter();
    // A new campaign starts only once the player-choice card names the human nation.
    EXPECT_TRUE(inputLocked);
    EXPECT_FALSE(screen.currentPlayer() && PlayersManager::instance()->isHumanKey(screen.currentPlayer()->tribeKey()));
    ASSERT_TRUE(answerPlayerCard(12));
    ASSERT_NE(screen.currentPlayer(), nullptr);
    EXPECT_EQ(screen.currentPlayer()->tribeKey(), 12);
    EXPECT_TRUE(PlayersManager::instance()->isHumanKey(screen.currentPlayer()->tribeKey()));
    EXPECT_FALSE(inputLocked);
    auto frames = [&](int n) {
        return window.run(
            [&] {
                screen.update();
                screen.render();
            },
            n);
    };
    window.setFrameDelta(16.0f);
    TestSupport::Frame entered = frames(30);
    fs::create_directories("screenshots");
    entered.savePng("screenshots/campaign-map-entered.png");
    // The background's painted land fills the view: no pixel row of the map area is the clear colour.
    int painted = 0;
    for (int x = 10; x < 1014; x += 50)
        for (int y = 10; y < 700; y += 50) {
            const TestSupport::Rgb c = entered.at(x, y);
            painted += (c.r + c.g + c.b) > 90;
        }
    EXPECT_GT(painted, 200);

    // The own Royal Host at (6, 4): its reachable hexes are marked; one of them clicked, it walks.
    HexMap* map = screen.hexMap();
    HexNode* home = map->nodeAt(6, 4);
    ASSERT_TRUE(home && home->army());
    Army* army = home->army();
    screen.clickNode(home, true);
    ASSERT_EQ(screen.selectedArmy(), army);
    ASSERT_GT(map->markedRecords().size(), 2u);
    frames(2).savePng("screenshots/campaign-map-army-selected.png");
    uint16_t target = HexMap::kNoHex;
    for (const auto& record : map->markedRecords())
        if (record->position != army->position() && map->isFreeForArmy(record->position))
            target = record->position;
    ASSERT_NE(target, HexMap::kNoHex);
    screen.clickNode(map->nodeAtPos(target), true);
    EXPECT_TRUE(map->markedRecords().empty());
    frames(240).savePng("screenshots/campaign-map-army-walked.png");
    EXPECT_EQ(army->position(), target);

    // Enter's card, OK: the computers' turns under the banner, then the human's again.
    screen.confirmEndTurn();
    const RUSureDialogRequest& card = RUSureDialog::instance()->requests().back();
    EXPECT_EQ(static_cast<const BasicTextCard&>(*card.card).text(), L"End Turn?");
    card.okCallback(card.okUserData);
    frames(1).savePng("screenshots/campaign-map-computers-turn.png");
    EXPECT_EQ(screen.bannerText(), L"Processing AI (1/2)...");
    EXPECT_TRUE(inputLocked);
    for (int i = 0; i < 200 && screen.currentPlayer()->tribeKey() != 12; ++i)
        frames(1);
    EXPECT_EQ(screen.currentPlayer()->tribeKey(), 12);
    EXPECT_EQ(screen.yearsClosed(), 1u);
    EXPECT_FALSE(inputLocked);

    // Saved and continued: the same player, the army where it walked, the year as it was.
    TestSupport::TempFolder folder;
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string previous = old ? old : "";
    ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    SavesManager::instance()->init();
    const uint16_t year = screen.rules()->currentYear();
    // Until the computer players plan their cities, each gets a planner of default fields for
    // every city it owns (their save records hold one per city).
    for (AIPlayer* computer : PlayersManager::instance()->aiPlayers()) {
        computer->cityAI().deleteAllPlanners();
        for (City* city : CitiesManager::instance()->playerCities(computer->tribeKey()).cities)
            computer->cityAI().addRestoredPlanner(city, {});
    }
    screen.saveInto(0);
    ASSERT_EQ(SavesManager::instance()->checkSlotFile(0), SavesManager::LoadResult::Ok) << log.error;
    screen.leave();
    screen.destroy();
    {
        CampaignMapScreen continued(GameData::campaignName(9), true);
        continued.create();
        ASSERT_TRUE(continued.isLoaded()) << continued.loadError() << log.error;
        continued.enter();
        ASSERT_NE(continued.currentPlayer(), nullptr);
        EXPECT_EQ(continued.currentPlayer()->tribeKey(), 12);
        EXPECT_FALSE(inputLocked);
        EXPECT_EQ(continued.rules()->currentYear(), year);
        const HexNode* walked = continued.hexMap()->nodeAtPos(target);
        ASSERT_TRUE(walked && walked->army());
        EXPECT_EQ(walked->army()->owner(), 12);
        EXPECT_EQ(AIManager::instance()->relationInits(), 0u) << "a continued game keeps its relations";
        continued.leave();
        continued.destroy();
    }
    if (previous.empty())
        ::unsetenv("XDG_DATA_HOME");
    else
        ::setenv("XDG_DATA_HOME", previous.c_str(), 1);
    inputLocked = false;
}
