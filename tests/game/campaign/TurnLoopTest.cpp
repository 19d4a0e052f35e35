// The action queue and the turn loop without a window: the pump's frames and the AI's readiness,
// an end of turn through the computer players and back with the year closed once a round, one end
// of turn at a time, the autosave, a loaded game's relations, and the verdict cards.
#include "engine/files/CompressedFilesystemManager.h"
#include "game/ai/AIPlayer.h"
#include "game/app/Game.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/MapBackground.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameStateStack.h"
#include "game/saves/SaveFailureText.h"
#include "game/saves/SavesManager.h"
#include "engine/files/FolderLock.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BusyStateNotifier.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"
#include "tests/game/campaign/CampaignFixture.h"
#include "tests/support/SavesPeer.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>

using namespace CampaignTest;
using WorldTest::hex;

namespace {

// execute answers from its script (then true), isFinished likewise; every call is counted.
class ScriptedAction : public CampaignAction {
public:
    ScriptedAction(std::vector<bool> executes, std::vector<bool> finishes)
        : executes(std::move(executes)), finishes(std::move(finishes))
    {
    }
    bool execute() override { return next(executes, executeCalls); }
    bool isFinished() override { return next(finishes, finishCalls); }
    std::vector<bool> executes, finishes;
    int executeCalls = 0, finishCalls = 0;

private:
    static bool next(const std::vector<bool>& script, int& calls)
    {
        const size_t i = size_t(calls++);
        return i < script.size() ? script[i] : true;
    }
};

class TurnLoopTest : public CampaignFixture {
protected:
    TurnLoopTest()
    {
        GameStateStack::instance()->lockInput(false);
        makeMap(8, 6);
        // Computer 0, human 1, computer 2, each with an army.
        for (int key : {3, 8, 12})
            addPlayer(key);
        addArmy(3, hex(1, 1), {0});
        addArmy(8, hex(3, 3), {0});
        addArmy(12, hex(5, 4), {0});
        AIManager::instance()->resetRelationTables();
        openMapScreen(8, 6, rules, screen, background, scroller);
        GameModeSettings::instance()->setCurrentSlot(0);
    }
    ~TurnLoopTest() override
    {
        screen.reset();
        scroller.reset();
        GameStateStack::instance()->lockInput(false);
    }
    Player* player(uint8_t id) { return PlayersManager::instance()->playerById(GameData::PlayerId(id)); }
    // Frames until the human is current again (at most n).
    int framesUntilHuman(int n)
    {
        for (int i = 1; i <= n; ++i) {
            screen->stepFrame();
            if (screen->turns().currentPlayer() == player(1) && !screen->turns().isEndTurnPending())
                return i;
        }
        return -1;
    }
    const RUSureDialogRequest& lastCard() { return RUSureDialog::instance()->requests().back(); }
    // Campaign 9 begun by human 1 and saved in slot 0, every computer's army gone: a victory
    // shows the plain card, whose OK leaves.
    void saveCampaignWithoutComputers()
    {
        GameModeSettings* settings = GameModeSettings::instance();
        settings->setCampaignId(9);
        screen->turns().beginWithHumanPlayers(player(1), nullptr);
        screen->saveInto(0);
        ASSERT_EQ(settings->slotCampaignId(0), 9);
        settings->disableHotSeat();
        for (int key : {3, 12})
            for (Army* army : std::vector<Army*>(ArmiesManager::instance()->armiesOf(key)))
                ArmiesManager::instance()->removeArmy(army);
    }
    std::wstring lastCardText() { return static_cast<const BasicTextCard&>(*lastCard().card).text(); }

    CampaignRules rules;
    std::unique_ptr<CampaignMapScreen> screen;
    std::unique_ptr<MapBackground> background;
    std::unique_ptr<MapScroller> scroller;
};

TEST_F(TurnLoopTest, ThePumpStartsAndPopsOneActionAFrameAndDrainsOnlyOnTheEmptyingPop)
{
    AIManager* ai = AIManager::instance();
    ActionQueue queue(*AIManager::instance());
    auto first = std::make_unique<ScriptedAction>(std::vector<bool>{false, false, true}, std::vector<bool>{false, true});
    auto second = std::make_unique<ScriptedAction>(std::vector<bool>{}, std::vector<bool>{});
    ScriptedAction* a = first.get();
    ScriptedAction* b = second.get();
    queue.push(std::move(first));
    queue.push(std::move(second));
    struct Frame {
        int aExecutes, aPolls, size;
        uint8_t mask;
    };
    // Frames 1-3 execute a, 4 polls it (not finished), 5 pops it (b still queued: no bit), 6 starts
    // b, 7 pops it and the queue drains.
    const Frame frames[] = {{1, 0, 2, 0}, {2, 0, 2, 0}, {3, 0, 2, 0}, {3, 1, 2, 0}, {3, 2, 1, 0}, {3, 2, 1, 0}, {3, 2, 0, 1}};
    int n = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(++n);
        ai->setWorldIdle(true);
        queue.pump();
        EXPECT_FALSE(ai->isWorldIdle());
        if (f.size == 2) {
            EXPECT_EQ(a->executeCalls, f.aExecutes);
            EXPECT_EQ(a->finishCalls, f.aPolls);
        }
        EXPECT_EQ(queue.size(), size_t(f.size));
        EXPECT_EQ(ai->readyMask(), f.mask);
        if (n == 6) {
            EXPECT_EQ(b->finishCalls, 0);  // never polled in the frame it started
        }
    }
    ai->setWorldIdle(false);
    queue.pump();  // empty: nothing
    EXPECT_FALSE(ai->isWorldIdle());

    // Idle only at 5 or more, and the mask is cleared when idle is declared.
    const std::vector<std::vector<uint8_t>> sequences = {{1}, {2}, {1, 2}, {4}, {1, 4}, {2, 4}};
    const bool idle[] = {false, false, false, false, true, true};
    for (size_t i = 0; i < sequences.size(); ++i) {
        ai->setWorldIdle(false);
        ai->setWorldIdle(true);
        ai->setWorldIdle(false);
        for (uint8_t bit : sequences[i])
            ai->markReady(bit);
        EXPECT_EQ(ai->isWorldIdle(), idle[i]) << i;
        if (idle[i]) {
            EXPECT_EQ(ai->readyMask(), 0);
        }
    }
}

TEST_F(TurnLoopTest, AnEndedTurnPassesThroughTheComputersAndClosesTheYearOnceARound)
{
    const std::string texts = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<texts><textgroup id=\"12\" count=\"45\">"
                              "<text id=\"44\">The computer players are moving their armies, please wait</text>"
                              "</textgroup></texts>\n";
    ASSERT_TRUE(TextsManager::instance()->textStore().parse(texts.data(), texts.size()));
    screen->turns().beginWithHumanPlayers(player(1), nullptr);
    ASSERT_EQ(screen->turns().currentPlayer(), player(1));
    const uint16_t year = rules.currentYear();
    // The campaign opens with the human's intro card.
    ASSERT_EQ(RUSureDialog::instance()->requests().size(), 1u);
    screen->turns().confirmEndTurn();
    ASSERT_EQ(RUSureDialog::instance()->requests().size(), 2u);
    EXPECT_EQ(lastCardText(), L"End Turn?");
    EXPECT_EQ(lastCard().mode, RUSureDialogRequest::OkAndCancel);
    // OK, twice: one end of turn.
    lastCard().okCallback();
    lastCard().okCallback();
    EXPECT_TRUE(screen->turns().isEndTurnPending());
    ASSERT_EQ(screen->actionQueue().size(), 1u);
    EXPECT_TRUE(screen->actionQueue().at(0)->endsTurn());
    // The banner at once, before the queue runs, its label cut to 50 characters.
    EXPECT_EQ(screen->turns().bannerText(), L"The computer players are moving their armies, plea");

    // Frame 1 ends the human's turn: computer 2 is current, input locked, the banner counts it.
    screen->stepFrame();
    EXPECT_EQ(screen->turns().currentPlayer(), player(2));
    EXPECT_TRUE(GameStateStack::instance()->inputLocked());
    EXPECT_EQ(screen->defaultMode().aiPlayer(), PlayersManager::instance()->findAIPlayer(player(2)));
    EXPECT_EQ(screen->turns().bannerText(), L"Processing AI (1/2)...");
    // Computer 2 takes its turn phase by phase, then computer 0; the human is back and the year has closed once.
    bool sawSecond = false;
    for (int i = 0; i < 80 && screen->turns().currentPlayer() != player(1); ++i) {
        screen->stepFrame();
        sawSecond = sawSecond || screen->turns().bannerText() == L"Processing AI (2/2)...";
    }
    EXPECT_TRUE(sawSecond);
    EXPECT_EQ(screen->turns().currentPlayer(), player(1));
    EXPECT_FALSE(GameStateStack::instance()->inputLocked());
    EXPECT_FALSE(screen->turns().isEndTurnPending());
    EXPECT_EQ(screen->turns().yearsClosed(), 1u);
    EXPECT_EQ(rules.currentYear(), year - 1);
    EXPECT_TRUE(screen->turns().bannerText().empty());
    // A computer's end of turn queues no second one while one waits, and the human's turn takes none.
    const size_t queued = screen->actionQueue().size();
    screen->turns().endAITurn();
    EXPECT_EQ(screen->actionQueue().size(), queued);
    // A second round closes the year again, once.
    screen->turns().endTurn();
    EXPECT_GT(framesUntilHuman(120), 0);
    EXPECT_EQ(screen->turns().yearsClosed(), 2u);
}

TEST_F(TurnLoopTest, TheAutosaveRunsBeforeTheTurnChangesAndOnlyForAHuman)
{
    TestSupport::TempFolder folder;
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string previous = old ? old : "";
    ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    Kestra::CompressedFilesystemManager files;
    Kestra::FilesystemManager* previousFiles = Kestra::getBase()->filesystem;
    Kestra::getBase()->filesystem = &files;
    SavesManager::instance()->init();
    GameModeSettings::instance()->setAutoSave(true);
    screen->turns().beginWithHumanPlayers(player(1), nullptr);
    screen->turns().endTurn();
    ASSERT_EQ(screen->actionQueue().size(), 2u);
    EXPECT_FALSE(screen->actionQueue().at(0)->endsTurn());
    EXPECT_TRUE(screen->actionQueue().at(1)->endsTurn());
    screen->stepFrame();  // the autosave, with the human still current
    EXPECT_EQ(screen->turns().currentPlayer(), player(1));
    EXPECT_TRUE(std::filesystem::exists(SavesManager::instance()->slotPath(GameModeSettings::instance()->currentSlot())))
        << log.error;
    screen->stepFrame();  // popped
    screen->stepFrame();  // the end of turn
    EXPECT_EQ(screen->turns().currentPlayer(), player(2));
    // The computers' ends of turn take no autosave.
    screen->stepFrame();
    screen->stepFrame();
    for (size_t i = 0; i < screen->actionQueue().size(); ++i)
        EXPECT_TRUE(screen->actionQueue().at(i)->endsTurn());
    Kestra::getBase()->filesystem = previousFiles;
    if (previous.empty())
        ::unsetenv("XDG_DATA_HOME");
    else
        ::setenv("XDG_DATA_HOME", previous.c_str(), 1);
}

// Saves go to a fresh folder of their own for the test's length.
class SavesFolder {
public:
    SavesFolder()
    {
        const char* old = std::getenv("XDG_DATA_HOME");
        previous = old ? old : "";
        ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
        previousFiles = Kestra::getBase()->filesystem;
        Kestra::getBase()->filesystem = &files;
        SavesManager::instance()->init();
    }
    ~SavesFolder()
    {
        Kestra::getBase()->filesystem = previousFiles;
        if (previous.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", previous.c_str(), 1);
    }

private:
    TestSupport::TempFolder folder;
    std::string previous;
    Kestra::CompressedFilesystemManager files;
    Kestra::FilesystemManager* previousFiles = nullptr;
};

TEST_F(TurnLoopTest, AManualSaveGoesToTheChosenSlotAndTheAutosaveKeepsToTheCampaignsOwn)
{
    SavesFolder saves;
    ContextMenuManager::instance();
    GameModeSettings* settings = GameModeSettings::instance();
    settings->setAutoSave(true);
    settings->setCampaignId(9);
    screen->turns().beginWithHumanPlayers(player(1), nullptr);
    SavesManager* manager = SavesManager::instance();
    using Result = SavesManager::LoadResult;

    // The menu: the six slots, the campaign's own marked as the autosave's.
    screen->saveGame();
    ContextMenuLevel* menu = ContextMenuManager::instance()->topLevel();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->rowCount(), 7u) << "six slots and cancel";
    EXPECT_NE(screen->saveRowText(0).find(L"("), std::wstring::npos) << "slot 0 is the autosave's";
    EXPECT_EQ(screen->saveRowText(2).find(L"("), std::wstring::npos);
    ContextMenuManager::instance()->closeAll();

    // A copy in slot 2: written, the campaign still in slot 0, which the end of turn writes.
    screen->saveInto(2);
    EXPECT_EQ(SavesPeer::checkSlotFile(*manager, 2), Result::Ok);
    EXPECT_EQ(settings->currentSlot(), 0);
    EXPECT_EQ(settings->slotCampaignId(2), 9);
    const auto copy = std::filesystem::last_write_time(manager->slotPath(2));
    screen->turns().endTurn();
    screen->stepFrame();  // the autosave
    EXPECT_EQ(SavesPeer::checkSlotFile(*manager, 0), Result::Ok);
    EXPECT_EQ(std::filesystem::last_write_time(manager->slotPath(2)), copy) << "the copy is left alone";

    // Slot 2 now holds a game: saving there again asks first. Space, pressed to get through cards,
    // does not answer the question; Enter replaces the copy.
    dropCards();
    screen->saveInto(2);
    ASSERT_EQ(RUSureDialog::instance()->requests().size(), 1u);
    EXPECT_EQ(lastCard().mode, RUSureDialogRequest::OkAndCancel);
    const auto pressAndAnswer = [](InputAction key) {
        GInputManager::instance()->clearFrameState();
        Kestra::PointerState pointer{};
        GInputManager::instance()->onKeyDown(actionCode(key), pointer);
        RUSureDialog::instance()->handleInput();
    };
    pressAndAnswer(InputAction::Space);
    EXPECT_EQ(RUSureDialog::instance()->requests().size(), 1u) << "Space answered the question";
    EXPECT_EQ(std::filesystem::last_write_time(manager->slotPath(2)), copy) << "Space replaced the copy";
    pressAndAnswer(InputAction::Enter);
    EXPECT_NE(std::filesystem::last_write_time(manager->slotPath(2)), copy) << "Enter replaced it";
    GInputManager::instance()->clearFrameState();
    ContextMenuManager::destroy();
}

TEST_F(TurnLoopTest, EnterAsksToEndTheTurnAndSpaceDoesNot)
{
    GameModeSettings::instance()->setCampaignId(9);
    screen->turns().beginWithHumanPlayers(player(1), nullptr);
    dropCards();
    const auto press = [&](InputAction key) {
        GInputManager::instance()->clearFrameState();
        Kestra::PointerState pointer{};
        GInputManager::instance()->onKeyDown(actionCode(key), pointer);
        screen->handleInput();
        GInputManager::instance()->clearFrameState();
    };
    press(InputAction::Space);
    EXPECT_TRUE(RUSureDialog::instance()->requests().empty()) << "Space asked to end the turn";
    press(InputAction::Enter);
    ASSERT_EQ(RUSureDialog::instance()->requests().size(), 1u);
    EXPECT_EQ(lastCardText(), L"End Turn?");
    EXPECT_EQ(screen->turns().currentPlayer(), player(1));
}

TEST_F(TurnLoopTest, LeavingAWonCampaignEmptiesItsSlot)
{
    SavesFolder saves;
    GameModeSettings* settings = GameModeSettings::instance();
    ASSERT_NO_FATAL_FAILURE(saveCampaignWithoutComputers());
    dropCards();
    screen->turns().showCampaignResult({.victory = true, .tribeKey = 8});
    ASSERT_EQ(RUSureDialog::instance()->requests().size(), 1u);
    const RUSureDialogRequest& card = RUSureDialog::instance()->requests().front();
    card.okCallback();
    EXPECT_TRUE(screen->turns().leaveRequested());
    EXPECT_EQ(settings->slotCampaignId(0), GameModeSettings::kNoCampaign) << "the won game is not offered again";
    // A lost campaign keeps its slot: the last turn may be tried again.
    screen->saveInto(0);
    dropCards();
    screen->turns().showCampaignResult({.victory = false, .tribeKey = 8});
    const RUSureDialogRequest& lost = RUSureDialog::instance()->requests().front();
    lost.okCallback();
    EXPECT_EQ(settings->slotCampaignId(0), 9);
}

TEST_F(TurnLoopTest, AWonCampaignWhoseSlotCannotBeEmptiedSaysSoBeforeItLeaves)
{
    SavesFolder saves;
    GameModeSettings* settings = GameModeSettings::instance();
    ASSERT_NO_FATAL_FAILURE(saveCampaignWithoutComputers());
    // Another copy of the game holds the folder: the won game's slot cannot be emptied now.
    Kestra::FolderLock other;
    other.join(SavesPeer::folder(*SavesManager::instance()) + SavesManager::kLockFile);
    ASSERT_EQ(other.hold(0), Kestra::FolderLock::State::Held);
    dropCards();
    screen->turns().showCampaignResult({.victory = true, .tribeKey = 8});
    ASSERT_EQ(RUSureDialog::instance()->requests().size(), 1u);
    RUSureDialog::instance()->requests().front().okCallback();
    other.release();
    ASSERT_EQ(RUSureDialog::instance()->requests().size(), 2u) << "the refused deletion is not told";
    SaveResult busy;
    busy.problem = SaveResult::Problem::FolderBusy;
    busy.file = SavesManager::kLockFile;
    busy.slot = 0;
    EXPECT_EQ(lastCardText(), deleteFailedText(*TextsManager::instance(), busy));
    EXPECT_FALSE(screen->turns().leaveRequested()) << "left before the player read why";
    lastCard().okCallback();
    EXPECT_TRUE(screen->turns().leaveRequested());
    EXPECT_EQ(settings->slotCampaignId(0), 9) << "the game is still listed, as on disk";
}

TEST_F(TurnLoopTest, ASaveThatFindsTheListOfSavedGamesDamagedSaysSoOnItsCard)
{
    SavesFolder saves;
    GameModeSettings* settings = GameModeSettings::instance();
    settings->setCampaignId(9);
    screen->turns().beginWithHumanPlayers(player(1), nullptr);
    // "settings.sav" overwritten with bytes no game wrote.
    const std::string list = SavesManager::instance()->settingsPath();
    {
        std::FILE* file = std::fopen(list.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::vector<uint8_t> junk(60, 0x5A);
        std::fwrite(junk.data(), 1, junk.size(), file);
        std::fclose(file);
    }
    const std::string texts =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<texts><textgroup id=\"11\" count=\"80\">"
        "<text id=\"50\">The game is saved.</text>"
        "<text id=\"76\">The list of saved games was damaged; it is kept as %ls. Saved games found again: %d.</text>"
        "</textgroup></texts>\n";
    ASSERT_TRUE(TextsManager::instance()->textStore().parse(texts.data(), texts.size()));
    dropCards();
    screen->saveInto(2);
    // The card counts the games the slot screen lists once the save is in: the one just saved.
    EXPECT_EQ(lastCardText(), L"The game is saved.\nThe list of saved games was damaged; it is kept as "
                              L"settings.sav.damaged. Saved games found again: 1.");
    EXPECT_FALSE(SavesPeer::settingsNotice(*SavesManager::instance()).damaged) << "told again at the next slot screen";
}

TEST_F(TurnLoopTest, ALoadedGameKeepsItsRelationsAndNobodyAliveEndsTheCampaign)
{
    GameModeSettings::instance()->setCooperative(true);
    AIManager::instance()->setRelationState(1, 2, 0);
    screen->turns().beginWithHumanPlayers(player(1), nullptr, {.deferStart = true});  // a save being continued
    screen->turns().startFirstTurn(screen->turns().currentPlayer(), false);
    EXPECT_EQ(AIManager::instance()->relationInits(), 0u);
    EXPECT_EQ(AIManager::instance()->relationState(1, 2), 0);
    // A new co-operative game sets the opening relations.
    screen->turns().beginWithHumanPlayers(player(1), nullptr);
    EXPECT_EQ(AIManager::instance()->relationInits(), 1u);
    EXPECT_EQ(AIManager::instance()->relationState(1, 2), 1);

    // Every army gone: the next player is nobody and the defeat card ends the campaign.
    for (Army* army : std::vector<Army*>(ArmiesManager::instance()->allArmies()))
        ArmiesManager::instance()->removeArmy(army);
    screen->turns().runEndTurn();
    ASSERT_TRUE(screen->turns().pendingResult().has_value());
    EXPECT_FALSE(screen->turns().pendingResult()->victory);
}

TEST_F(TurnLoopTest, InHotSeatTheNextPlayersTurnSelectsItsOwnHexNotTheHexThePreviousPlayerLeftSelected)
{
    GameModeSettings::instance()->enableHotSeat();
    // Humans 1 (army at 3, 3) and 2 (army at 5, 4); computer 0 between their turns.
    screen->turns().beginWithHumanPlayers(player(1), player(2));
    dropCards();
    HexNode* first = map->nodeAtPos(hex(3, 3));
    screen->interaction().selectArmy(first, false, 0);
    ASSERT_EQ(screen->interaction().selectedNode(), first);
    screen->turns().endTurn();
    for (int i = 0; i < 200 && screen->turns().currentPlayer() != player(2); ++i)
        screen->stepFrame();
    ASSERT_EQ(screen->turns().currentPlayer(), player(2));
    HexNode* second = map->nodeAtPos(hex(5, 4));
    EXPECT_EQ(screen->interaction().selectedNode(), second) << "where the second player's turn begins";
    EXPECT_FALSE(first->flags() & HexNode::FlagSelected) << "the first player's army keeps no outline";
    EXPECT_TRUE(second->flags() & HexNode::FlagSelected);
    GameModeSettings::instance()->disableHotSeat();
}

TEST_F(TurnLoopTest, TheVerdictCardsByGameAndCaseAsThePlayerReadsThem)
{
    struct Case {
        bool hotSeat, cooperative, victory, timeOver, computersAlive;
        const wchar_t* verdict;  // the card's first line; none: no card
        int32_t mode;
        bool okLeaves;
    };
    // The computers' armies go at the first case without them: those cases come last.
    const Case cases[] = {
        {true, false, false, true, true, L"m23", RUSureDialogRequest::OkOnly, true},
        {true, true, true, false, true, L"m22", RUSureDialogRequest::OkOnly, true},
        {true, false, true, false, true, L"Victory! Media has won.", RUSureDialogRequest::OkOnly, true},
        {true, false, false, false, true, L"Media has been defeated.", RUSureDialogRequest::OkOnly, false},
        {false, false, true, false, true, L"m56", RUSureDialogRequest::OkAndCancel, false},
        {false, false, false, false, true, L"m23", RUSureDialogRequest::OkOnly, true},
        {false, false, false, true, true, L"m23", RUSureDialogRequest::OkOnly, true},
        {true, false, false, false, false, nullptr, 0, false},
        {false, false, true, false, false, L"m22", RUSureDialogRequest::OkOnly, true},
    };
    std::string group = "<textgroup id=\"11\" count=\"60\">";
    for (int i = 0; i < 60; ++i)
        if (i != 54 && i != 55)
            group += "<text id=\"" + std::to_string(i) + "\">m" + std::to_string(i) + "</text>";
    group += "<text id=\"54\">Victory! %ls has won.</text><text id=\"55\">%ls has been defeated.</text>";
    const std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<texts>" + group +
                             "</textgroup><textgroup id=\"0\" count=\"98\"><text id=\"97\">Goals</text></textgroup>"
                             "<textgroup id=\"8\" count=\"44\"><text id=\"8\">Media</text></textgroup>"
                             "<textgroup id=\"16\" count=\"10\"><text id=\"0\">Hold out until %d</text></textgroup>"
                             "</texts>\n";
    ASSERT_TRUE(TextsManager::instance()->textStore().parse(file.data(), file.size()));
    PlayersManager::instance()->makeHuman(player(1));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(++n);
        dropCards();
        // One objective (playing on replaces them).
        std::vector<std::unique_ptr<CampaignObjective>> objectives;
        objectives.push_back(std::make_unique<SurviveObjective>(590));
        rules.setObjectives(std::move(objectives));
        if (c.hotSeat)
            GameModeSettings::instance()->enableHotSeat();
        else
            GameModeSettings::instance()->disableHotSeat();
        GameModeSettings::instance()->setCooperative(c.cooperative);
        if (!c.computersAlive)
            for (int key : {3, 12})
                for (Army* army : std::vector<Army*>(ArmiesManager::instance()->armiesOf(key)))
                    ArmiesManager::instance()->removeArmy(army);
        CampaignMapScreen verdict(CampaignServices::fromSingletons());
        verdict.setWorld(&rules, map.get(), nullptr, nullptr);
        verdict.turns().showCampaignResult({.victory = c.victory, .tribeKey = 8, .timeOver = c.timeOver});
        const auto& requests = RUSureDialog::instance()->requests();
        if (!c.verdict) {
            EXPECT_TRUE(requests.empty());
            continue;
        }
        ASSERT_EQ(requests.size(), 1u);
        // The verdict, then the objectives.
        EXPECT_EQ(static_cast<const BasicTextCard&>(*requests[0].card).text(),
                  std::wstring(c.verdict) + L"\n \nGoals: \nHold out until 590\n");
        EXPECT_EQ(requests[0].mode, c.mode);
        if (requests[0].okCallback)
            requests[0].okCallback();
        EXPECT_EQ(verdict.turns().leaveRequested(), c.okLeaves);
        if (c.mode == RUSureDialogRequest::OkAndCancel) {
            EXPECT_TRUE(GameModeSettings::instance()->isPlayOn());
            requests[0].cancelCallback();
            EXPECT_TRUE(verdict.turns().leaveRequested());
        }
    }
}

}  // namespace
