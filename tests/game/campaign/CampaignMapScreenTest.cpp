// The campaign map screen in the engine's window on VictoryofDefeated: tiles, hexes, figures and
// markers after enter; an own army clicked marks where it can go and a marked hex clicked makes it
// walk there; Enter's card ended with OK hands the turn to the computers under the busy banner, and
// is asked over the map (not its framed backdrop) after a battle; the
// game saved is continued; a save or autosave that fails (full disk, read-only folder) is shown; a
// verdict card names its nation and lists the objectives. On First Steps and Rise of Assyria the
// picture under every hex shown is its terrain.
#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/render/RendererWin.h"
#include "game/ai/AIPlayer.h"
#include "game/app/Game.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/MapScroller.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/saves/SavesManager.h"
#include "game/ui/BasicTextCard.h"
#include "tests/game/campaign/AnswerPlayerCard.h"
#include "tests/game/campaign/CampaignWindowKit.h"
#include "tests/game/ai/AIWorldFixture.h"
#include "game/framework/TextsManager.h"
#include "game/data/TextCatalogue.h"
#include "tests/support/DiskFaults.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screen.h"
#include "tests/support/TempFolder.h"
#include "tests/support/SavesPeer.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The background's colour of each kind of hex, terrains 0 to 5 and then the closed hexes' lakes,
// as the source of its painting gives them.
std::array<std::array<int, 3>, 7> kindColours()
{
    std::array<std::array<int, 3>, 7> colours{};
    std::ifstream in(std::string(MERIDAN_DATA_DIR) + "/maps/background.tiles");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word;
        int kind = 6;
        if (!(words >> word) || (word != "terrain" && word != "closed") || (word == "terrain" && !(words >> kind)) ||
            kind < 0 || kind > 6)
            continue;
        words >> colours[size_t(kind)][0] >> colours[size_t(kind)][1] >> colours[size_t(kind)][2];
    }
    return colours;
}

// Starts a new campaign of the type for the nation, shows its map for half a second, saves the
// frame as the screenshot and checks, at the middle of every hex with nothing on it whose middle the
// map's view shows, that the picture's mean colour is nearest the colour of the hex's terrain (or
// of a lake where the hex is closed).
void expectEachHexShowsItsTerrain(uint8_t type, int nation, const std::string& screenshot)
{
    CampaignWindow ground;
    ASSERT_TRUE(ground.open(/*texts=*/false));
    TestSupport::Screen& window = ground.window;
    setNewCampaign(type);
    CampaignMapScreen screen(CampaignServices::fromSingletons(), GameData::campaignName(type), false);
    screen.create();
    ASSERT_TRUE(screen.isLoaded()) << screen.loadError();
    screen.enter();
    ASSERT_TRUE(answerPlayerCard(nation));
    window.setFrameDelta(16.0f);
    const TestSupport::Frame shown = window.run(
        [&] {
            screen.update();
            screen.render();
        },
        30);
    fs::create_directories("screenshots");
    shown.savePng("screenshots/" + screenshot);

    const auto colours = kindColours();
    LayersManager* layers = LayersManager::instance();
    HexMap* map = screen.hexMap();
    int checked = 0;
    for (int y = 0; y < map->height(); ++y)
        for (int x = 0; x + (y & 1) < map->width(); ++x) {
            const HexNode* node = map->nodeAt(uint8_t(x), uint8_t(y));
            if (!node || node->army() || node->city())
                continue;
            const MapPoint at = node->screenPosition();
            const int px = layers->toPixelsX(at.x + layers->toCameraX(38) - layers->leftEdge());
            const int py = layers->toPixelsY(at.y + layers->toCameraY(44) - layers->topEdge());
            // The map's view: clear of the screen's edges, the campaign menu on the right and the
            // minimap at the bottom left.
            if (px < 10 || py < 10 || px > 830 || py > 630)
                continue;
            std::array<double, 3> mean{};
            int count = 0;
            for (int dy = -8; dy <= 8; ++dy)
                for (int dx = -8; dx <= 8; ++dx)
                    if (dx * dx + dy * dy <= 64) {
                        const TestSupport::Rgb c = shown.at(px + dx, py + dy);
                        mean[0] += c.r, mean[1] += c.g, mean[2] += c.b;
                        ++count;
                    }
            int nearest = -1;
            double best = 1e18;
            for (int kind = 0; kind < 7; ++kind) {
                double d = 0;
                for (size_t k = 0; k < 3; ++k) {
                    const double e = mean[k] / count - colours[size_t(kind)][k];
                    d += e * e;
                }
                if (d < best)
                    best = d, nearest = kind;
            }
            EXPECT_EQ(nearest, node->isOpen() ? node->terrain() : 6)
                << GameData::campaignName(type) << " hex (" << x << ", " << y << ") at " << px << "," << py;
            ++checked;
        }
    EXPECT_GT(checked, 50);
    screen.leave();
    screen.destroy();
    GameStateStack::instance()->lockInput(false);
}

}  // namespace

TEST(CampaignMapScreen, FirstStepsShowsEachHexsTerrainUnderIt)
{
    expectEachHexShowsItsTerrain(28, 8, "campaign-map-first-steps.png");
}

TEST(CampaignMapScreen, RiseOfAssyriaShowsEachHexsTerrainUnderIt)
{
    expectEachHexShowsItsTerrain(0, 12, "campaign-map-rise-of-assyria.png");
}

TEST(CampaignMapScreen, ACampaignIsShownAnArmyWalksAndTheTurnPassesToTheComputers)
{
    CampaignWindow ground;
    ASSERT_TRUE(ground.open(/*texts=*/false));
    TestSupport::Screen& window = ground.window;
    setNewCampaign(9);

    CampaignMapScreen screen(CampaignServices::fromSingletons(), GameData::campaignName(9), false);
    screen.create();
    ASSERT_TRUE(screen.isLoaded()) << screen.loadError();
    screen.enter();
    // A new campaign starts only once the player-choice card names the human nation.
    EXPECT_TRUE(GameStateStack::instance()->inputLocked());
    EXPECT_FALSE(screen.turns().currentPlayer() &&
                 PlayersManager::instance()->isHumanKey(screen.turns().currentPlayer()->tribeKey()));
    ASSERT_TRUE(answerPlayerCard(12));
    ASSERT_NE(screen.turns().currentPlayer(), nullptr);
    EXPECT_EQ(screen.turns().currentPlayer()->tribeKey(), 12);
    EXPECT_TRUE(PlayersManager::instance()->isHumanKey(screen.turns().currentPlayer()->tribeKey()));
    EXPECT_FALSE(GameStateStack::instance()->inputLocked());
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
    screen.interaction().clickNode(home, true);
    ASSERT_EQ(screen.interaction().selectedArmy(), army);
    ASSERT_GT(map->markedRecords().size(), 2u);
    frames(2).savePng("screenshots/campaign-map-army-selected.png");
    uint16_t target = HexMap::kNoHex;
    for (const auto& record : map->markedRecords())
        if (record->position != army->position() && map->isFreeForArmy(record->position))
            target = record->position;
    ASSERT_NE(target, HexMap::kNoHex);
    screen.interaction().clickNode(map->nodeAtPos(target), true);
    EXPECT_TRUE(map->markedRecords().empty());
    frames(240).savePng("screenshots/campaign-map-army-walked.png");
    EXPECT_EQ(army->position(), target);

    // Enter's card, OK: the computers' turns under the banner, then the human's again.
    screen.turns().confirmEndTurn();
    const RUSureDialogRequest& card = RUSureDialog::instance()->requests().back();
    EXPECT_EQ(static_cast<const BasicTextCard&>(*card.card).text(), L"End Turn?");
    card.okCallback();
    frames(1).savePng("screenshots/campaign-map-computers-turn.png");
    EXPECT_EQ(screen.turns().bannerText(), L"Processing AI (1/2)...");
    EXPECT_TRUE(GameStateStack::instance()->inputLocked());
    for (int i = 0; i < 200 && screen.turns().currentPlayer()->tribeKey() != 12; ++i)
        frames(1);
    EXPECT_EQ(screen.turns().currentPlayer()->tribeKey(), 12);
    EXPECT_EQ(screen.turns().yearsClosed(), 1u);
    EXPECT_FALSE(GameStateStack::instance()->inputLocked());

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
    ASSERT_EQ(SavesPeer::checkSlotFile(*SavesManager::instance(), 0), SavesManager::LoadResult::Ok) << ground.log().error;
    screen.leave();
    screen.destroy();
    {
        CampaignMapScreen continued(CampaignServices::fromSingletons(), GameData::campaignName(9), true);
        continued.create();
        ASSERT_TRUE(continued.isLoaded()) << continued.loadError() << ground.log().error;
        continued.enter();
        ASSERT_NE(continued.turns().currentPlayer(), nullptr);
        EXPECT_EQ(continued.turns().currentPlayer()->tribeKey(), 12);
        EXPECT_FALSE(GameStateStack::instance()->inputLocked());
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
    GameStateStack::instance()->lockInput(false);
}

TEST(CampaignMapScreen, AFailedSaveOrAutosaveShowsItsCardAndTheGameGoesOn)
{
    CampaignWindow ground;
    ASSERT_TRUE(ground.open());
    TestSupport::Screen& window = ground.window;
    TestSupport::TempFolder folder;
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string previous = old ? old : "";
    ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    SavesManager::instance()->init();
    const fs::path saves = folder.path() / "My Games/MERIDAN Velmo Dunmarrow Demo";
    fs::create_directories(saves);
    setNewCampaign(9);

    CampaignMapScreen screen(CampaignServices::fromSingletons(), GameData::campaignName(9), false);
    screen.create();
    ASSERT_TRUE(screen.isLoaded()) << screen.loadError();
    screen.enter();
    ASSERT_TRUE(answerPlayerCard(12));
    for (AIPlayer* computer : PlayersManager::instance()->aiPlayers()) {
        computer->cityAI().deleteAllPlanners();
        for (City* city : CitiesManager::instance()->playerCities(computer->tribeKey()).cities)
            computer->cityAI().addRestoredPlanner(city, {});
    }
    auto frames = [&](int n) {
        return window.run(
            [&] {
                screen.update();
                screen.render();
            },
            n);
    };
    auto lastCard = [] {
        const auto& requests = RUSureDialog::instance()->requests();
        return requests.empty() ? std::wstring() : static_cast<const BasicTextCard&>(*requests.back().card).text();
    };
    const wchar_t* savedText = TextsManager::instance()->text(GameData::kMessages, 50);
    ASSERT_TRUE(savedText);
    const std::wstring saved = savedText;
    // The card names the file and the reason.
    auto failedBecause = [](TextId::Message reason) {
        wchar_t because[256];
        wchar_t card[256];
        TextsManager::instance()->formatMessage(because, 256, reason, L"slot0.sav");
        TextsManager::instance()->formatMessage(card, 256, TextId::Message::SaveFailed, static_cast<const wchar_t*>(because));
        return std::wstring(card);
    };
    const std::wstring failed = failedBecause(TextId::Message::SaveDiskFull);
    EXPECT_NE(failed.find(L"slot0.sav: the disk is full"), std::wstring::npos) << failed;

    // The map's Save on a full disk, then in a folder nothing can be written to: the card says so.
    RUSureDialog::instance()->withdraw(&screen);
    {
        TestSupport::FileSizeLimit full(0);
        screen.saveInto(0);
    }
    EXPECT_EQ(lastCard(), failed);
    EXPECT_FALSE(fs::exists(saves / "slot0.sav"));
    // The card over the map, as the game's frame draws it.
    const TestSupport::Frame shown = window.run(
        [&] {
            screen.update();
            RUSureDialog::instance()->update();
            screen.render();
            RUSureDialog::instance()->render();
        },
        2);
    shown.savePng("screenshots/campaign-map-save-failed.png");
    RUSureDialog::instance()->withdraw(&screen);
    {
        TestSupport::ReadOnlyFolder readOnly(saves);
        if (readOnly.ok()) {
            screen.saveInto(0);
            EXPECT_EQ(lastCard(), failedBecause(TextId::Message::SaveNotAllowed));
            RUSureDialog::instance()->withdraw(&screen);
        } else {
            ADD_FAILURE() << "the save folder could not be made read-only here";
        }
    }
    EXPECT_FALSE(fs::exists(saves / "slot0.sav"));
    screen.saveInto(0);
    EXPECT_EQ(lastCard(), saved);
    const std::vector<uint8_t> firstSave = TestSupport::readBytes(saves / "slot0.sav");
    RUSureDialog::instance()->withdraw(&screen);

    // The end-of-turn autosave on a full disk: the card, the turn passes all the same, the save
    // before it stays whole.
    GameModeSettings::instance()->setAutoSave(true);
    screen.turns().confirmEndTurn();
    const RUSureDialogRequest& endTurn = RUSureDialog::instance()->requests().back();
    {
        TestSupport::FileSizeLimit full(0);
        endTurn.okCallback();
        for (int i = 0; i < 10 && lastCard() != failed; ++i)
            frames(1);
    }
    EXPECT_EQ(lastCard(), failed);
    EXPECT_EQ(TestSupport::readBytes(saves / "slot0.sav"), firstSave);
    RUSureDialog::instance()->withdraw(&screen);
    for (int i = 0; i < 600 && (screen.turns().yearsClosed() < 1 || screen.turns().currentPlayer()->tribeKey() != 12);
         ++i)
        frames(1);
    EXPECT_EQ(screen.turns().currentPlayer()->tribeKey(), 12);
    EXPECT_EQ(screen.turns().yearsClosed(), 1u);

    screen.leave();
    screen.destroy();
    GameModeSettings::instance()->setAutoSave(false);
    previous.empty() ? ::unsetenv("XDG_DATA_HOME") : ::setenv("XDG_DATA_HOME", previous.c_str(), 1);
    GameStateStack::instance()->lockInput(false);
}

// The lines of white text drawn in the middle of the frame (the OK button's own letters left out):
// how many bands of rows carry them.
static int whiteTextLines(const TestSupport::Frame& frame)
{
    const auto green = [](const TestSupport::Rgb& c) { return c.g > 100 && c.r < 80 && c.b < 80; };
    const std::optional<TestSupport::Box> button = frame.boundingBox(green, {200, 150, 824, 620});
    int lines = 0;
    bool previous = false;
    for (int y = 150; y < 620; ++y) {
        bool white = false;
        for (int x = 200; x < 824 && !white; ++x) {
            const TestSupport::Rgb c = frame.at(x, y);
            const bool onButton = button && x >= button->left && x <= button->right && y >= button->top &&
                                  y <= button->bottom;
            white = !onButton && c.r > 200 && c.g > 200 && c.b > 200;
        }
        lines += white && !previous;
        previous = white;
    }
    return lines;
}

TEST(CampaignMapScreen, AVerdictCardNamesTheNationAndListsTheObjectivesUnderTheVerdict)
{
    CampaignWindow ground;
    ASSERT_TRUE(ground.open());
    TestSupport::Screen& window = ground.window;
    setNewCampaign(9);
    CampaignMapScreen screen(CampaignServices::fromSingletons(), GameData::campaignName(9), false);
    ASSERT_TRUE(beginAs(screen, 12));
    window.setFrameDelta(16.0f);
    const auto shown = [&] {
        return window.run(
            [&] {
                screen.update();
                RUSureDialog::instance()->update();
                screen.render();
                RUSureDialog::instance()->render();
            },
            2);
    };
    // Two players at one machine, the other still alive: Assyria's defeat, and the game goes on.
    GameModeSettings::instance()->enableHotSeat();
    screen.turns().showCampaignResult({.victory = false, .tribeKey = 12});
    const TestSupport::Frame verdict = shown();
    fs::create_directories("screenshots");
    verdict.savePng("screenshots/campaign-map-verdict.png");
    wchar_t line[256] = {};
    TextsManager::instance()->formatMessage(line, 256, TextId::Message::NationDefeated,
                                            TextsManager::instance()->nationName(12));
    const auto& requests = RUSureDialog::instance()->requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::wstring text = static_cast<const BasicTextCard&>(*requests.front().card).text();
    EXPECT_EQ(text.substr(0, text.find(L'\n')), L"Assyria has been defeated.");
    EXPECT_EQ(std::wstring(line), L"Assyria has been defeated.");
    // The same card with the verdict alone: the objectives' title and each objective are drawn under it.
    RUSureDialog::instance()->withdraw(&screen);
    RUSureDialog::instance()->showCard({.text = line, .owner = &screen, .opaqueBackdrop = true});
    const TestSupport::Frame alone = shown();
    EXPECT_EQ(whiteTextLines(alone), 1);
    EXPECT_EQ(whiteTextLines(verdict), 2 + int(screen.rules()->objectiveCount()))
        << TestSupport::saveFailedFrame(verdict);
    RUSureDialog::instance()->withdraw(&screen);
    GameModeSettings::instance()->disableHotSeat();
    screen.leave();
    screen.destroy();
    GameStateStack::instance()->lockInput(false);
}

// Back on the map from a battle (the screen left and entered again), "End Turn?" is asked over the
// map under the grey veil: every pixel of the screen's edge, outside the card's box, is the map's
// own pixel of the frame before, blended with the veil.
TEST(CampaignMapScreen, EndTurnIsAskedOverTheMapAfterABattle)
{
    CampaignWindow ground;
    ASSERT_TRUE(ground.open(/*texts=*/false));
    TestSupport::Screen& window = ground.window;
    setNewCampaign(9);
    CampaignMapScreen screen(CampaignServices::fromSingletons(), GameData::campaignName(9), false);
    ASSERT_TRUE(beginAs(screen, 12));
    window.setFrameDelta(16.0f);
    // The map as the battle left it, then the screen entered again as after the battle.
    screen.leave();
    screen.enter();
    RUSureDialog::instance()->withdraw(&screen);
    window.run([&] { screen.update(); }, 1);
    const auto drawn = [&] {
        return window.run(
            [&] {
                screen.render();
                RUSureDialog::instance()->render();
            },
            1);
    };
    const TestSupport::Frame map = drawn();
    screen.turns().confirmEndTurn();
    ASSERT_FALSE(RUSureDialog::instance()->requests().empty());
    const TestSupport::Frame asked = drawn();
    fs::create_directories("screenshots");
    asked.savePng("screenshots/campaign-map-end-turn-after-battle.png");
    int edge = 0, over = 0;
    const auto look = [&](int x, int y) {
        ++edge;
        over += TestSupport::near(asked.at(x, y), underTheVeil(map.at(x, y)), 8);
    };
    for (int x = 4; x < 1020; x += 8)
        for (int y : {4, 763})
            look(x, y);
    for (int y = 4; y < 764; y += 8)
        for (int x : {4, 1019})
            look(x, y);
    EXPECT_GT(over, edge * 9 / 10) << TestSupport::saveFailedFrame(asked);
    RUSureDialog::instance()->withdraw(&screen);
    screen.leave();
    screen.destroy();
    GameStateStack::instance()->lockInput(false);
}
