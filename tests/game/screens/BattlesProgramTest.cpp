// Battles from the campaign map in the real game, driven by xdotool under an X server of the
// test's own, over two slots this test writes with the game's own code (armies placed next to
// their enemies, so that the run does not wait on marches). "First Steps" from slot 0: the
// player's army attacks Assyria's Raiders, the battle board shows, the battle is resolved to its
// banner and the map comes back without them; a second army takes Kar-Ninurta through a battle and
// the capture is announced; the turn ends and its autosave is read back from the slot; then the
// last Assyrian army falls and the campaign is won, back to the main menu, which answers keys.
// "Rise of Assyria" from slot 1, years on, at war with Babylon and down to Kalhu: left by the map's
// Exit and continued again from the main menu, then Babylon's army attacks Kalhu, the notice comes
// and the battle is the player's to fight; the city falls, the campaign is lost (its slot keeps the
// autosave of the player's last turn), and the main menu answers keys and the click on its Exit. The window is saved as a PNG at every step (battles/).
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/CityAIManager.h"
#include "game/app/Game.h"
#include "game/campaign/CampaignLoad.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/GameModeSettings.h"
#include "game/saves/SavesManager.h"
#include "game/framework/TuningParams.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/battle/BattleGroundsManager.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/City.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"
#include "tests/game/screens/ProgramKit.h"
#include "tests/support/LauncherIni.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

using namespace ProgramKit;

namespace {

// "First Steps": Babylon (the player) against Assyria, on a 14 x 10 map of open land.
constexpr int kFirstSteps = 28;
constexpr int kPlayer = 8, kAssyria = 12;
constexpr uint8_t kSlot = 0;
// Unit types: Levy (light foot), Spearmen and Lancers (heavy foot).
constexpr int kLevy = 1, kSpearmen = 0, kLancers = 10;

uint16_t hex(int column, int row) { return uint16_t(column | (row << 8)); }

// Where the hexes lie in the window with the map scrolled to its top left corner.
struct Point {
    int x, y;
};
Point onScreen(int column, int row) { return {36 + 76 * column + 38 * (row & 1), 44 + 66 * row}; }

// First Steps as written into slot 0: Babylon (1, 1) and the player's army beside it (2, 1), next
// to Assyria's Raiders (3, 1) and to Assyria's host (2, 2); a second army of the player's (9, 3)
// beside Kar-Ninurta (10, 3). Both cities keep one unit of Levy.
const uint16_t kGuard = hex(2, 1), kRaiders = hex(3, 1), kHost = hex(2, 2), kSecond = hex(9, 3),
               kKarNinurta = hex(10, 3);
// Rise of Assyria as written into slot 1: fifteen years on (past the computers' quiet years),
// Assyria (the player) at war with Babylon, whose army of six Lancers stands beside Kalhu, held
// by one unit of Levy: Assyria's last city (Ashur and Nineveh are Babylon's, and Assyria has no
// army).
constexpr int kRiseOfAssyria = 0;
constexpr uint8_t kSecondSlot = 1;
constexpr uint16_t kYearsOn = 15;
const uint16_t kKalhu = hex(3, 5);

// The campaign's world in this process over the game's archives and the run's data folder: for
// writing the slot the game continues, and for reading back what the game saved.
class WorldInProcess {
public:
    explicit WorldInProcess(const fs::path& dataFolder)
    {
        previous = Kestra::getBase()->filesystem;
        Kestra::getBase()->filesystem = &files;
        files.setArchiveFolder(RUN_DIR);
        ::setenv("XDG_DATA_HOME", dataFolder.c_str(), 1);
        loaded = game.loadGameData();
        TuningParams::setDefaults();
        SavesManager::instance()->init();
    }
    ~WorldInProcess()
    {
        unloadCampaignWorld(CampaignServices::fromSingletons(), world);
        for (auto destroy : {&SavesManager::destroy, &TutorialHintsManager::destroy, &GameModeSettings::destroy,
                             &AIManager::destroy, &ArmiesManager::destroy, &CitiesManager::destroy,
                             &PlayersManager::destroy, &BattleGroundsManager::destroy})
            destroy();
        Kestra::getBase()->filesystem = previous;
    }

    // A new campaign's world with the first playable nation human, arranged, saved into the slot
    // with hints off and the autosave on. False with the reason when a step fails.
    bool writeSlot(int type, uint8_t slot, uint16_t yearsOn, const std::function<bool(std::string&)>& arrange,
                   std::string& error)
    {
        GameModeSettings* settings = GameModeSettings::instance();
        settings->setSessionKind(0);
        settings->setCampaignId(uint8_t(type));
        settings->setCampaignMode(1);
        settings->setDifficulty(0);
        settings->setCurrentSlot(slot);
        settings->setAutoSave(true);
        settings->disableHotSeat();
        settings->setHumanPlayers(0, 0);
        settings->setYear(yearsOn);
        TutorialHintsManager::instance()->setEnabled(false);
        if (!loaded ||
            !loadCampaignWorld(CampaignServices::fromSingletons(), GameData::campaignName(type), {}, world, error))
            return false;
        PlayersManager* players = PlayersManager::instance();
        if (players->playablePlayers().empty()) {
            error = "no playable nation";
            return false;
        }
        Player* human = players->playablePlayers().front();
        players->makeHuman(human);
        if (!arrange(error))
            return false;
        // The computer players' records hold a planner for each of their cities.
        for (AIPlayer* computer : players->aiPlayers()) {
            computer->cityAI().deleteAllPlanners();
            for (City* city : CitiesManager::instance()->playerCities(computer->tribeKey()).cities)
                computer->cityAI().addRestoredPlanner(city, {});
        }
        if (!SavesManager::instance()->saveGame(slot, human->id())) {
            error = "the slot could not be written";
            return false;
        }
        return true;
    }

    // The army's units replaced by `count` fresh units of the type, its turn started.
    static void refill(Army& army, int type, int count)
    {
        army.releaseUnits();
        for (int i = 0; i < count; ++i)
            army.addUnit(std::make_unique<UnitLite>(army.owner(), type, 0, 10), true);
        army.startTurn();
    }

    // First Steps' layout (above), Babylon and Assyria at peace.
    static bool arrangeFirstSteps(std::string& error)
    {
        PlayersManager* players = PlayersManager::instance();
        ArmiesManager* armies = ArmiesManager::instance();
        if (!players->playerByKey(GameData::TribeKey(kPlayer)) || !players->playerByKey(GameData::TribeKey(kAssyria)) || armies->armiesOf(kPlayer).empty() ||
            armies->armiesOf(kAssyria).empty()) {
            error = "First Steps lacks Babylon, Assyria or their armies";
            return false;
        }
        Army* guard = armies->armiesOf(kPlayer).front();
        Army* raiders = armies->armiesOf(kAssyria).front();
        armies->moveArmy(guard, kGuard);
        armies->moveArmy(raiders, kRaiders);
        refill(*guard, kLancers, 6);
        refill(*raiders, kLevy, 1);
        refill(*armies->addArmy(std::make_unique<Army>(kPlayer, false, 0), kSecond), kLancers, 6);
        refill(*armies->addArmy(std::make_unique<Army>(kAssyria, false, 0), kHost), kSpearmen, 2);
        for (City* city : CitiesManager::instance()->allCities()) {
            city->garrison().releaseUnits();
            city->garrison().addUnit(std::make_unique<UnitLite>(city->ownerKey(), kLevy, 0, 10), true);
        }
        if (AIManager::instance()->relationState(players->playerByKey(GameData::TribeKey(kPlayer))->id(),
                                                  players->playerByKey(GameData::TribeKey(kAssyria))->id()) == 1) {
            error = "Babylon and Assyria start at war";
            return false;
        }
        return true;
    }

    // Rise of Assyria's layout (above): Kalhu Assyria's last city and Babylon's army beside it,
    // the two nations at war and hostile.
    static bool arrangeRiseOfAssyria(std::string& error)
    {
        PlayersManager* players = PlayersManager::instance();
        ArmiesManager* armies = ArmiesManager::instance();
        CitiesManager* cities = CitiesManager::instance();
        City* kalhu = cities->cityAtHex(kKalhu, kAssyria);
        for (City* city : std::vector<City*>(cities->allCities()))
            if (city->ownerKey() == kAssyria && city != kalhu)
                cities->transferCity(kPlayer, city);
        for (Army* army : std::vector<Army*>(armies->armiesOf(kAssyria)))
            armies->removeArmy(army);
        HexMap* map = armies->hexMap();
        if (!kalhu || !map || !players->playerByKey(GameData::TribeKey(kPlayer)) || armies->armiesOf(kPlayer).empty()) {
            error = "Rise of Assyria lacks Kalhu or Babylon's army";
            return false;
        }
        Army* babylonian = armies->armiesOf(kPlayer).front();
        for (uint16_t position : map->neighbours(kKalhu)) {
            const HexNode* node = map->nodeAtPos(position);
            if (node && node->terrain() < 5 && node->isOpen() && !node->army() && !node->city()) {
                armies->moveArmy(babylonian, position);
                break;
            }
        }
        if (!map->areAdjacent(map->nodeAtPos(babylonian->position()), map->nodeAtPos(kKalhu))) {
            error = "no free hex beside Kalhu";
            return false;
        }
        refill(*babylonian, kLancers, 6);
        kalhu->garrison().releaseUnits();
        kalhu->garrison().addUnit(std::make_unique<UnitLite>(kAssyria, kLevy, 0, 10), true);
        AIManager* ai = AIManager::instance();
        const uint8_t assyria = players->playerByKey(GameData::TribeKey(kAssyria))->id(), babylon = players->playerByKey(GameData::TribeKey(kPlayer))->id();
        ai->setRelationState(assyria, babylon, 1);
        ai->setRelationState(babylon, assyria, 1);
        ai->setAttitude(assyria, babylon, -90.0f);
        ai->setAttitude(babylon, assyria, -90.0f);
        return true;
    }

    // The slot as the game left it, loaded as the campaign map loads it. False with the reason.
    bool readSlot(int type, uint8_t slot, std::string& error)
    {
        GameModeSettings* settings = GameModeSettings::instance();
        if (settings->slotCampaignId(slot) != type) {
            error = "the slot holds another campaign";
            return false;
        }
        settings->loadSlot(slot, true);
        settings->setCampaignId(uint8_t(type));
        settings->setCurrentSlot(slot);
        settings->setLoadingSave(true);
        CampaignLoadSetup setup;
        setup.loadSave = [slot] {
            return SavesManager::instance()->loadGame(slot,
                                                      [](Player* first, Player* second, SavesManager::SavedHumans) {
                                                          PlayersManager::instance()->makeHuman(first);
                                                          PlayersManager::instance()->makeHuman(second);
                                                      }) == SavesManager::LoadResult::Ok;
        };
        const bool read =
            loaded &&
            loadCampaignWorld(CampaignServices::fromSingletons(), GameData::campaignName(type), setup, world, error) &&
            SavesManager::instance()->finishLoad();
        settings->setLoadingSave(false);
        if (!read && error.empty())
            error = "the slot did not load";
        return read;
    }

    CampaignWorld world;

private:
    Kestra::CompressedFilesystemManager files;
    Kestra::FilesystemManager* previous = nullptr;
    Game game;
    bool loaded = false;
};

// The screens as the probes know them beside those all the runs share: the campaign map's menu
// panel and two of its buttons, undimmed; the battle's sky above the board, plain or dimmed; the
// bar's second button, which offers the battle's automatic resolution, lit when the bar takes
// input and greyed while the game locks it (the computer's turn, a unit's move).
const std::vector<Probe> kMap = {{1000, 130, {58, 48, 38}}, {870, 384, {63, 141, 68}}, {870, 568, {63, 141, 68}}};
const TestSupport::Rgb kSky = {109, 121, 126}, kDimmedSky = {104, 109, 111};
const std::vector<Probe> kAutoResolve = {{512, 30, kSky}, {940, 698, {63, 141, 68}}};
const std::vector<Probe> kAutoResolveGreyed = {{512, 30, kSky}, {940, 698, {27, 61, 29}}};
// The deployment's board taking keys: its bar's Ready lit, the ground above it where the battle's
// automatic resolution comes.
const std::vector<Probe> kDeployment = {{512, 30, kSky}, {940, 698, {30, 32, 20}}, {940, 744, {63, 141, 68}}};
// Assyria's army figures stand on a red base a little below the hex's centre.
const TestSupport::Rgb kAssyrianBase = {200, 52, 46};

enum class Shown { Other, MainMenu, Map, Battle, OkCard, TwoButtonCard };

// A card's buttons, or Other without a card (the busy banner, a screen on its way).
Shown cardOrOther(const TestSupport::Frame& frame)
{
    switch (cardButtons(frame)) {
    case CardButtons::Ok:
        return Shown::OkCard;
    case CardButtons::OkAndCancel:
        return Shown::TwoButtonCard;
    case CardButtons::NoCard:
        break;
    }
    return Shown::Other;
}

Shown classify(const TestSupport::Frame& frame)
{
    if (frame.pixels.empty())
        return Shown::Other;
    if (GameWindow::matches(frame, kMainMenu))
        return Shown::MainMenu;
    if (GameWindow::matches(frame, kMap))
        return Shown::Map;
    if (GameWindow::near(frame.at(512, 30), kSky))
        return Shown::Battle;
    return cardOrOther(frame);
}

// Waits up to `seconds` for one of the wanted screens; the one found, or Other. Saves the window.
Shown waitForShown(const GameWindow& game, std::initializer_list<Shown> wanted, const std::string& step, int seconds)
{
    const auto start = Clock::now();
    TestSupport::Frame frame;
    Shown shown = Shown::Other;
    do {
        frame = game.capture();
        shown = classify(frame);
        if (std::find(wanted.begin(), wanted.end(), shown) != wanted.end()) {
            game.save(frame, step);
            return shown;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    } while (Clock::now() - start < std::chrono::seconds(seconds));
    game.save(frame, step);
    return Shown::Other;
}

// The bar's automatic resolution lit under the pointer: its button, left of the pointer's own
// picture, changed from `unlit`, the window with the pointer away.
bool autoResolveLit(const TestSupport::Frame& unlit, const TestSupport::Frame& now)
{
    if (now.pixels.size() != unlit.pixels.size() || !GameWindow::near(now.at(512, 30), kSky))
        return false;
    int changed = 0;
    for (int y = 682; y < 716; ++y)
        for (int x = 868; x < 934; ++x)
            changed += !GameWindow::near(now.at(x, y), unlit.at(x, y), 12);
    return changed > 40;
}

// The battle's banner over the middle of the board's left half, where the turn's name was: most of
// that band changed from `board`, the window before the battle was resolved.
bool showsBanner(const TestSupport::Frame& board, const TestSupport::Frame& now)
{
    if (now.pixels.size() != board.pixels.size())
        return false;
    int changed = 0, looked = 0;
    for (int y = 362; y < 410; y += 4)
        for (int x = 170; x < 430; x += 4, ++looked)
            changed += !GameWindow::near(now.at(x, y), board.at(x, y), 30);
    return changed * 2 > looked;
}

// The result's lines lit white, once a key or click leaves it (grey until then): white text in the
// band under the banner.
bool resultTakesInput(const TestSupport::Frame& now)
{
    if (now.pixels.empty() || !GameWindow::near(now.at(512, 30), kSky))
        return false;
    int white = 0;
    for (int y = 420; y < 520; ++y)
        for (int x = 60; x < 560; ++x) {
            const TestSupport::Rgb c = now.at(x, y);
            white += c.r > 235 && c.g > 235 && c.b > 235;
        }
    return white > 100;
}

// Pixels near the colour in a box around a point.
int pixelsNear(const TestSupport::Frame& frame, Point at, const TestSupport::Rgb& colour, int half = 30)
{
    int count = 0;
    for (int y = at.y - half; y < at.y + half; ++y)
        for (int x = at.x - half; x < at.x + half; ++x)
            count += x >= 0 && y >= 0 && x < frame.width && y < frame.height &&
                     GameWindow::near(frame.at(x, y), colour, 30);
    return count;
}

// The map scrolled back to its top left corner, where onScreen places the hexes.
void scrollHome(const GameWindow& game)
{
    for (int i = 0; i < 8; ++i) {
        game.key("Left");
        game.key("Up");
    }
    game.park();
    // A view still scrolling would pass for a selection in attack().
    game.waitForStill();
}

// A battle on its board, played to its end: OK on its cards, Return ends the deployment, then
// the bar's automatic resolution; the banner is saved and clicked away until the map (or a card
// over it) comes back. False with the step that failed.
bool fightToTheEnd(const GameWindow& game, const std::string& step, std::string& failed)
{
    const auto start = Clock::now();
    bool deploymentEnded = false;
    for (;;) {
        TestSupport::Frame before;
        if (game.waitForAny({kAutoResolve, kAutoResolveGreyed}, step + "-3-battle-started", 1, &before) >= 0)
            break;
        if (Clock::now() - start > std::chrono::seconds(kStartSeconds)) {
            failed = step + ": waited " + std::to_string(kStartSeconds) + " s for the bar's automatic resolution";
            return false;
        }
        // A card over the board (a war notice, "Begin the battle?") is answered OK; the deployment's
        // board, its Ready lit, is ended by Return once. The next key waits until the window shows
        // this one's effect (the card changed, the deployment's bar gone). Read from the last frame
        // looked at; any other board (the battle's bar on its way) waits: a Return there would
        // reach the player's turn and ask to end it.
        const Shown shown = classify(before);
        if (shown == Shown::OkCard || shown == Shown::TwoButtonCard) {
            game.key("Return");
            game.waitForCardChange(before);
        } else if (!deploymentEnded && GameWindow::matches(before, kDeployment)) {
            game.key("Return");
            deploymentEnded = game.waitForSign(
                "the deployment's bar gone", [](const TestSupport::Frame& now) { return !GameWindow::matches(now, kDeployment); },
                step + "-3-deployment-ended");
        }
    }
    // The bar answers only in the player's own turn (the computer's locks the input, and the bar
    // is greyed then): the pointer over the automatic resolution lights it once the bar takes
    // input again. Its click resolves the battle to its banner over the board,
    // and a click then leaves the battle.
    const TestSupport::Frame unlit = game.capture();
    game.pointAt(940, 698);
    const auto lit = [&](const TestSupport::Frame& now) { return autoResolveLit(unlit, now); };
    if (!game.waitForSign("the bar's automatic resolution lit", lit, step + "-4-bar-answers", kStartSeconds)) {
        failed = step + ": waited " + std::to_string(kStartSeconds) + " s for the bar to take input (its button lit)";
        return false;
    }
    const TestSupport::Frame board = game.capture();
    game.click(940, 698);
    game.park();
    if (!game.waitForSign("the battle's banner", [&](const TestSupport::Frame& now) { return showsBanner(board, now); },
                          step + "-4-result")) {
        failed = step + ": waited " + std::to_string(kStepSeconds) + " s for the battle's banner";
        return false;
    }
    if (!game.waitForSign("the result's lines lit", resultTakesInput, step + "-4-result-lit")) {
        failed = step + ": waited " + std::to_string(kStepSeconds) + " s for the result's lines to be lit";
        return false;
    }
    game.click(300, 720);
    game.park();
    if (waitForShown(game, {Shown::Map, Shown::OkCard, Shown::TwoButtonCard, Shown::MainMenu}, step + "-5-back",
                     kStepSeconds) == Shown::Other) {
        failed = step + ": the map did not come back";
        return false;
    }
    return true;
}

// The army selected by input, the enemy's hex clicked, every question answered OK until the battle
// board shows.
bool toTheBoard(const GameWindow& game, Point army, Point enemy, const std::string& step, std::string& failed)
{
    scrollHome(game);
    // Selected, the army marks the hexes it can reach, the one west or the one east of it among
    // them (one of them may have been tinted already, as the hex selected when the turn began).
    bool selected = false;
    for (int tries = 0; tries < 3 && !selected; ++tries) {
        const TestSupport::Frame before = game.capture();
        game.click(army.x, army.y);
        TestSupport::Frame after;
        const auto changedBeside = [&](int side) {
            int changed = 0;
            for (int y = army.y - 15; y < army.y + 15; ++y)
                for (int x = army.x + 60 * side; x != army.x + 90 * side; x += side)
                    changed += !GameWindow::near(before.at(x, y), after.at(x, y), 12);
            return changed;
        };
        selected = TestSupport::waitUntil(
            [&] {
                after = game.capture();
                return changedBeside(-1) > 100 || changedBeside(1) > 100;
            },
            kStepSeconds * 1000 / 3, 200);
        game.save(after, step + "-1-selected");
    }
    if (!selected) {
        failed = step + ": waited " + std::to_string(kStepSeconds) + " s for the army's reachable hexes to be marked";
        return false;
    }
    game.click(enemy.x, enemy.y);
    game.park();
    // The war declaration (the first attack on a nation) and "Attack ...?": OK until the board.
    for (int card = 0; card < 4; ++card) {
        const Shown shown =
            waitForShown(game, {Shown::Battle, Shown::OkCard, Shown::TwoButtonCard}, step + "-2-" + std::to_string(card), kStepSeconds);
        if (shown == Shown::Other) {
            failed = step + ": waited " + std::to_string(kStepSeconds) + " s for the battle board or a card before it";
            return false;
        }
        const bool board = GameWindow::near(game.capture().at(512, 30), kSky) ||
                           GameWindow::near(game.capture().at(512, 30), kDimmedSky);
        if (board)
            break;
        const TestSupport::Frame before = game.capture();
        game.key("Return");
        game.park();
        game.waitForCardChange(before);
    }
    return true;
}

// One attack by input, to the board, then the battle fought to its end.
bool attack(const GameWindow& game, Point army, Point enemy, const std::string& step, std::string& failed)
{
    return toTheBoard(game, army, enemy, step, failed) && fightToTheEnd(game, step, failed);
}

// Answers the cards over the map (OK; Cancel on a question, such as an offer of peace) until the
// map, the main menu or a battle shows; which one, or Other.
Shown answerCards(const GameWindow& game, const std::string& step, int seconds)
{
    const auto start = Clock::now();
    for (int card = 0; Clock::now() - start < std::chrono::seconds(seconds); ++card) {
        const Shown shown = waitForShown(game, {Shown::Map, Shown::MainMenu, Shown::Battle, Shown::OkCard, Shown::TwoButtonCard},
                                         step + "-" + std::to_string(card), seconds);
        const TestSupport::Frame before = game.capture();
        if (shown == Shown::OkCard) {
            game.key("Return");
        } else if (shown == Shown::TwoButtonCard) {
            game.key("Escape");
        } else {
            // A screen that stays (a card may follow the map's first frame): at rest, still itself.
            if (game.waitForStill() && classify(game.capture()) == shown)
                return shown;
            continue;
        }
        game.park();
        // The next key waits until the card has gone or changed.
        game.waitForCardChange(before);
    }
    return Shown::Other;
}

// From the main menu, Campaign and slot 1 (chosen by the first click, played by the second),
// its opening cards answered: the map. A failure says which step did not come.
::testing::AssertionResult playSecondSlot(const GameWindow& game, const std::string& step)
{
    game.click(710, 171);
    if (::testing::AssertionResult slots = game.waitFor(kSlots, step + "-slots"); !slots)
        return slots;
    if (::testing::AssertionResult played = playUsedSlot(game, kSecondSlot, step); !played)
        return played;
    if (answerCards(game, step + "-intro-card", kStartSeconds) != Shown::Map)
        return ::testing::AssertionFailure() << step << ": the slot's campaign did not come to its map";
    return ::testing::AssertionSuccess();
}

// The main menu answers keys: the activation key (Return or space) on Campaign, the focus since it
// was clicked, opens the slots, and Escape comes back.
::testing::AssertionResult menuAnswersKeys(const GameWindow& game, const std::string& activate, const std::string& step)
{
    game.park();
    game.key(activate);
    if (::testing::AssertionResult opened = game.waitFor(kSlots, step + "-slots-by-keys"); !opened)
        return opened << " (" << activate << " on the main menu's Campaign)";
    game.key("Escape");
    if (::testing::AssertionResult back = game.waitFor(kMainMenu, step + "-main-menu-by-keys"); !back)
        return back << " (Escape on the slots)";
    return ::testing::AssertionSuccess();
}

// The campaign map's Exit button, in the menu panel at the right.
constexpr Point kMapExit = {952, 568};

}  // namespace

// The real game under an X server of the test's own, over First Steps written into slot 0.
class BattlesProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (TestSupport::commandOutput("command -v xdotool").empty())
            GTEST_SKIP() << "needs xdotool";
        ASSERT_TRUE(display.ok()) << "no X server";
        WorldInProcess world(session.dataFolder());
        std::string error;
        ASSERT_TRUE(world.writeSlot(kFirstSteps, kSlot, 0, WorldInProcess::arrangeFirstSteps, error)) << error;
    }

    // The game started past its logos, Campaign and slot 0 (marked from the start: the first click
    // chooses it, the second continues it), the intro card's OK: the map, its frames under `folder`.
    void startAtTheMap(const std::string& folder)
    {
        bool created = false;
        ASSERT_TRUE(TestSupport::writeLauncherIni(session.gameFolder().string(), created,
                                                  TestSupport::launcherIniText(false, false)));
        pid = session.startGame();
        const std::string window = GameRun::gameWindow();
        ASSERT_FALSE(window.empty()) << GameRun::noGameWindow("the game was started");
        game = std::make_unique<GameWindow>(window, fs::path(OUTPUT_DIR) / folder);
        ASSERT_TRUE(game->waitFor(kLogo, "01-logo"));
        ASSERT_TRUE(game->skipLogos());
        ASSERT_TRUE(game->waitFor(kMainMenu, "02-main-menu"));
        game->click(710, 171);
        ASSERT_TRUE(game->waitFor(kSlots, "03-slots"));
        ASSERT_TRUE(playUsedSlot(*game, kSlot, "03"));
        ASSERT_EQ(answerCards(*game, "04-intro-card", kStartSeconds), Shown::Map);
    }

    LauncherTest::PrivateDisplay display;
    GameRun session{RUN_DIR};
    pid_t pid = 0;
    std::unique_ptr<GameWindow> game;
};

TEST_F(BattlesProgram, BattlesACityTakenAWonALeftAndALostCampaignAndTheMenuAfterEachByInput)
{
    {
        WorldInProcess world(session.dataFolder());
        std::string error;
        ASSERT_TRUE(world.writeSlot(kRiseOfAssyria, kSecondSlot, kYearsOn, WorldInProcess::arrangeRiseOfAssyria, error))
            << error;
    }
    ASSERT_NO_FATAL_FAILURE(startAtTheMap("battles"));
    const GameWindow& game = *this->game;
    scrollHome(game);
    const TestSupport::Frame before = game.capture();
    game.save(before, "05-map");
    ASSERT_GT(pixelsNear(before, onScreen(3, 1), kAssyrianBase), 20) << "the Raiders beside the player's army";
    ASSERT_GT(pixelsNear(before, onScreen(2, 2), kAssyrianBase), 20) << "Assyria's host beside Babylon";

    // The army beside Babylon attacks the Raiders: war is declared, the battle fought, and the
    // Raiders are gone from the map.
    std::string failed;
    ASSERT_TRUE(attack(game, onScreen(2, 1), onScreen(3, 1), "10-raiders", failed)) << failed;
    ASSERT_EQ(answerCards(game, "11-cards", 2 * kStepSeconds), Shown::Map);
    scrollHome(game);
    const TestSupport::Frame afterBattle = game.capture();
    game.save(afterBattle, "12-map-after-the-battle");
    EXPECT_LT(pixelsNear(afterBattle, onScreen(3, 1), kAssyrianBase), 5) << "the Raiders' figure is gone";

    // The second army attacks Kar-Ninurta, wins it through a battle and is told so. The city's hex
    // stands at the menu's panel: it is clicked on its left part, in the view.
    const Point karNinurta{onScreen(10, 3).x - 24, onScreen(10, 3).y};
    ASSERT_TRUE(attack(game, onScreen(9, 3), karNinurta, "20-kar-ninurta", failed)) << failed;
    ASSERT_EQ(waitForShown(game, {Shown::OkCard}, "21-city-taken-card", kStepSeconds), Shown::OkCard) << "the capture is announced";
    ASSERT_EQ(answerCards(game, "22-cards", 2 * kStepSeconds), Shown::Map);

    // The turn ends with its autosave; Assyria's turn passes (in First Steps the computer never
    // attacks the player), and the next turn opens on its cards.
    game.key("Return");
    ASSERT_TRUE(game.waitForCardLit(kEndTurnCard, "30-end-turn-card"));
    game.key("Return");
    game.park();
    ASSERT_EQ(answerCards(game, "31-next-turn", 180), Shown::Map);
    {
        // The autosave of the turn that ended: the Raiders gone, Kar-Ninurta the player's.
        WorldInProcess saved(session.dataFolder());
        std::string error;
        ASSERT_TRUE(saved.readSlot(kFirstSteps, kSlot, error)) << error;
        EXPECT_NE(CitiesManager::instance()->cityAtHex(kKarNinurta, kPlayer), nullptr) << "Kar-Ninurta in the slot";
        EXPECT_EQ(ArmiesManager::instance()->armyAt(kRaiders, kAssyria), nullptr) << "no Raiders in the slot";
        EXPECT_NE(ArmiesManager::instance()->armyAt(kHost, kAssyria), nullptr) << "Assyria's host in the slot";
    }

    // The last of Assyria falls: the campaign is won, and the verdict's OK leaves for the menu,
    // which answers keys.
    ASSERT_TRUE(attack(game, onScreen(2, 1), onScreen(2, 2), "32-last-of-assyria", failed)) << failed;
    ASSERT_EQ(answerCards(game, "33-verdict", 2 * kStepSeconds), Shown::MainMenu) << "the campaign was not won";
    ASSERT_TRUE(menuAnswersKeys(game, "Return", "34-after-the-victory"));

    // Slot 1 (a second click plays it): Rise of Assyria, left at once by the map's Exit (OK on
    // "Leave now?"): the main menu answers keys again.
    ASSERT_TRUE(playSecondSlot(game, "40"));
    game.click(kMapExit.x, kMapExit.y);
    game.park();
    ASSERT_EQ(waitForShown(game, {Shown::TwoButtonCard}, "42-leave-card", kStepSeconds), Shown::TwoButtonCard);
    game.key("Return");
    ASSERT_TRUE(game.waitFor(kMainMenu, "43-main-menu-after-leaving"));
    ASSERT_TRUE(menuAnswersKeys(game, "Return", "44-after-leaving"));

    // Slot 1 again. The turn ends; Babylon's army attacks Kalhu, its notice comes, and the battle
    // is the player's. Kalhu falls with it, and the campaign is lost: its verdict's OK leaves for
    // the main menu.
    ASSERT_TRUE(playSecondSlot(game, "45"));
    bool fought = false;
    for (int round = 0; round < 3 && !fought; ++round) {
        const std::string step = "47-round-" + std::to_string(round);
        game.key("Return");
        ASSERT_TRUE(game.waitForCardLit(kEndTurnCard, step + "-end-turn-card"));
        game.key("Return");
        game.park();
        const Shown shown = answerCards(game, step + "-computers", 240);
        if (shown == Shown::Battle) {
            fought = true;
            ASSERT_TRUE(fightToTheEnd(game, "48-kalhu", failed)) << failed;
            ASSERT_EQ(answerCards(game, "49-the-campaign-lost", 180), Shown::MainMenu) << "the campaign was not lost";
        } else {
            ASSERT_EQ(shown, Shown::Map) << "the computers' turns showed neither a battle nor the map";
        }
    }
    ASSERT_TRUE(fought) << "Babylon never attacked Kalhu";
    {
        // The lost campaign's slot keeps what its last autosave wrote at the end of the player's
        // last turn, before the computers moved: Kalhu still Assyria's, the turn to play again.
        WorldInProcess saved(session.dataFolder());
        std::string error;
        ASSERT_TRUE(saved.readSlot(kRiseOfAssyria, kSecondSlot, error)) << error;
        EXPECT_NE(CitiesManager::instance()->cityAtHex(kKalhu, kAssyria), nullptr) << "Kalhu Assyria's in the slot";
    }

    // The main menu answers keys (space this time) and the click on its Exit, which ends the game.
    ASSERT_TRUE(menuAnswersKeys(game, "space", "50-after-the-defeat"));
    game.click(710, 612);
    EXPECT_EQ(waitForExit(pid), 0) << "Exit ends the game with status 0";
}

// A battle's card or result takes no key or click made within a person's reaction interval after
// it came: Return and a second Return 60 ms later in the deployment leave "Your troops are in
// place. Begin the battle?" standing, the same 250 ms apart in the player's turn "End Turn?", and
// a double click on Auto-resolve (80 ms) brings the result, which the second click does not leave.
// Each card came after the first press, whatever the machine's pace.
TEST_F(BattlesProgram, ASecondPressWithinAPersonsReactionIntervalAnswersNoBattleCardNorItsResult)
{
    ASSERT_NO_FATAL_FAILURE(startAtTheMap("battle-cards"));
    const GameWindow& game = *this->game;
    std::string failed;
    ASSERT_TRUE(toTheBoard(game, onScreen(2, 1), onScreen(3, 1), "10-raiders", failed)) << failed;

    // The card of a double Return stands, lit once it takes keys, after the pointer shown since
    // (the game has read the second Return), and Escape takes it away.
    const auto doubleReturnLeavesTheCard = [&](int gapMs, const std::string& step) {
        game.doubleKey("Return", gapMs);
        ASSERT_TRUE(game.waitForCardLit(step + "-card-lit"));
        ASSERT_TRUE(hoverShown(game, 512, 300, step + "-pointer-on-the-card"));
        ASSERT_EQ(classify(game.capture()), Shown::TwoButtonCard)
            << "a second Return " << gapMs << " ms after the first answered the card " << step;
        game.key("Escape");
        game.park();
        ASSERT_EQ(waitForShown(game, {Shown::Battle}, step + "-board-again", kStepSeconds), Shown::Battle);
    };
    ASSERT_EQ(waitForShown(game, {Shown::Battle}, "20-deployment", kStartSeconds), Shown::Battle);
    ASSERT_NO_FATAL_FAILURE(doubleReturnLeavesTheCard(60, "21-begin-the-battle"));
    game.key("Return");
    ASSERT_TRUE(game.waitForCardLit("22-begin-the-battle-lit"));
    game.key("Return");
    // The player's turn: the bar's automatic resolution lit again after the computer's.
    ASSERT_TRUE(game.waitFor(kAutoResolve, "23-players-turn", kStartSeconds));
    ASSERT_NO_FATAL_FAILURE(doubleReturnLeavesTheCard(250, "24-end-turn"));
    ASSERT_TRUE(game.waitFor(kAutoResolve, "25-players-turn-again"));

    const TestSupport::Frame board = game.capture();
    game.hoverAt(940, 698);
    TestSupport::commandOutput("xdotool click --repeat 2 --delay 80 1");
    const auto banner = [&](const TestSupport::Frame& now) {
        return showsBanner(board, now) && GameWindow::near(now.at(512, 30), kSky);
    };
    ASSERT_TRUE(game.waitForSign("the battle's banner", banner, "26-result"))
        << "a double click on Auto-resolve left the battle before its result could be read";
    ASSERT_TRUE(hoverShown(game, 300, 720, "27-pointer-under-the-result"));
    ASSERT_TRUE(game.waitForSign("the battle's banner", banner, "28-result-still-there", 0))
        << "the second click of a double click on Auto-resolve left the result unread";
    ASSERT_TRUE(game.waitForSign("the result's lines lit", resultTakesInput, "28-result-lit"));
    game.click(300, 720);
    game.park();
    EXPECT_EQ(answerCards(game, "29-back", 2 * kStepSeconds), Shown::Map);
}
