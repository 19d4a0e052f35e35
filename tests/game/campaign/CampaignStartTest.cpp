// A shipped campaign's start without a window: the hints on choosing a nation and on objectives
// before the player-choice card (once, and none when hints are off or a game is continued); the
// hot-seat card naming two humans one after the other, each meeting the campaign on an intro card;
// and screens pushed from the map's card and action callbacks, which leave the map whole until the
// callback has returned; the map's music (again after a battle) and the menu's once the map is
// gone, the armies' figures let go under another screen, and the markers' bob; the battlegrounds
// of the map's hexes while the map exists, and its attacks opening their battle; a computer's
// attack on the player's army announced and its battle opened, frame by frame as the game runs
// the map; where the autosave writes after games are saved into other slots, slots deleted and
// games continued (this program also runs under AddressSanitizer).
#include "engine/core/GameRandom.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "game/app/Game.h"
#include "game/campaign/CampaignAction.h"
#include "game/battle/BattleGroundGenerator.h"
#include "game/battle/BattleGroundsManager.h"
#include "game/battle/BattleRandom.h"
#include "game/battle/BattleScreen.h"
#include "game/ai/AIPlayer.h"
#include "game/campaign/ArmyFigure.h"
#include "game/campaign/CampaignMapMarkers.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/MapScroller.h"
#include "game/campaign/ChooseHumanPlayerCard.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/PagedTextCard.h"
#include "game/world/ArmiesManager.h"
#include "game/world/HexMap.h"
#include "game/world/WorldReport.h"
#include "tests/game/campaign/AnswerPlayerCard.h"
#include "tests/game/campaign/CampaignFixture.h"
#include "tests/game/campaign/MusicEar.h"
#include "tests/support/Environment.h"
#include "tests/support/IdleScreen.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace CampaignTest;

namespace {

class CampaignStartTest : public CampaignFixture {
protected:
    CampaignStartTest()
    {
        previous = Kestra::getBase()->filesystem;
        Kestra::getBase()->filesystem = &files;
        files.setArchiveFolder(MERIDAN_RUN_DIR);
        loaded = game.loadGameData();
        TextsManager::instance()->setLanguage(2);
        TextsManager::instance()->loadSections();
        TutorialHintsManager::destroy();
    }
    ~CampaignStartTest() override
    {
        GameStateStack::destroy();
        if (screen && screen->isLoaded()) {
            screen->leave();
            screen->destroy();
        }
        screen.reset();
        TutorialHintsManager::destroy();
        Kestra::getBase()->filesystem = previous;
    }

    // A new campaign of the type, single player or hot seat, created and entered.
    CampaignMapScreen& start(int type, bool hotSeat)
    {
        newCampaignSettings(type, hotSeat);
        screen = std::make_unique<CampaignMapScreen>(CampaignServices::fromSingletons(), GameData::campaignName(type),
                                                     false);
        screen->create();
        EXPECT_TRUE(screen->isLoaded()) << screen->loadError();
        screen->enter();
        return *screen;
    }
    // The settings of a new campaign of the type, single player or hot seat; input free.
    static void newCampaignSettings(int type, bool hotSeat)
    {
        GameModeSettings* settings = GameModeSettings::instance();
        settings->setSessionKind(0);
        settings->setCampaignId(uint8_t(type));
        settings->setCampaignMode(hotSeat ? 3 : 1);
        settings->setCurrentSlot(0);
        settings->setDifficulty(1);
        settings->setAutoSave(false);
        hotSeat ? settings->enableHotSeat() : settings->disableHotSeat();
        GameStateStack::instance()->lockInput(false);
    }
    static const std::deque<RUSureDialogRequest>& cards() { return RUSureDialog::instance()->requests(); }
    static std::wstring title(const RUSureDialogRequest& request)
    {
        const auto* paged = dynamic_cast<const PagedTextCard*>(request.card.get());
        return paged ? paged->title() : L"";
    }
    static std::wstring hintTitle(uint8_t topic)
    {
        const wchar_t* text = TextsManager::instance()->tutorialTitle(topic);
        return text ? text : L"";
    }
    static std::wstring text(const RUSureDialogRequest& request)
    {
        const auto* basic = dynamic_cast<const BasicTextCard*>(request.card.get());
        return basic ? basic->text() : L"";
    }
    // An intro card naming the nation is queued.
    static bool introCardFor(int key)
    {
        const wchar_t* name = TextsManager::instance()->nationName(uint8_t(key));
        const std::wstring line = L": " + std::wstring(name ? name : L"?") + L"\n";
        for (const RUSureDialogRequest& request : cards())
            if (text(request).find(line) != std::wstring::npos)
                return true;
        return false;
    }
    template <typename... Args>
    static std::wstring message(TextId::Message id, Args... arguments)
    {
        wchar_t text[256] = {};
        TextsManager::instance()->formatMessage(text, 256, id, arguments...);
        return text;
    }
    static std::wstring nation(int key)
    {
        const wchar_t* name = TextsManager::instance()->nationName(uint8_t(key));
        return name ? name : L"?";
    }
    // A card beginning with the text is queued over an opaque backdrop.
    static bool cardHidesTheMap(const std::wstring& start)
    {
        for (const RUSureDialogRequest& request : cards())
            if (text(request).rfind(start, 0) == 0)
                return request.opaqueBackdrop;
        return false;
    }
    // Frames of the map until the player is current with no end of turn pending (at most n).
    bool playUntil(int tribeKey, int n)
    {
        for (int i = 0; i < n; ++i) {
            timer.step(16.0f);
            screen->update();
            if (screen->turns().currentPlayer() && screen->turns().currentPlayer()->tribeKey() == tribeKey &&
                !screen->turns().isEndTurnPending())
                return true;
        }
        return false;
    }

    Kestra::CompressedFilesystemManager files;
    Kestra::FilesystemManager* previous = nullptr;
    Game game;
    bool loaded = false;
    std::unique_ptr<CampaignMapScreen> screen;
};

}  // namespace

TEST_F(CampaignStartTest, ANewCampaignShowsItsTwoHintsOnceBeforeThePlayerChoiceCard)
{
    ASSERT_TRUE(loaded);
    ASSERT_FALSE(hintTitle(2).empty());
    start(9, false);
    ASSERT_EQ(cards().size(), 3u);
    EXPECT_EQ(title(cards()[0]), hintTitle(2));
    EXPECT_EQ(title(cards()[1]), hintTitle(3));
    EXPECT_NE(dynamic_cast<const ChooseHumanPlayerCard*>(cards()[2].card.get()), nullptr);
    EXPECT_TRUE(TutorialHintsManager::instance()->wasShown(2) && TutorialHintsManager::instance()->wasShown(3));
    // The screen left and entered again while the card waits: nothing is queued twice.
    screen->leave();
    screen->enter();
    EXPECT_EQ(cards().size(), 3u);

    // A second new campaign: the hints were seen.
    dropCards();
    screen->leave();
    screen->destroy();
    start(9, false);
    ASSERT_EQ(cards().size(), 1u);
    EXPECT_NE(dynamic_cast<const ChooseHumanPlayerCard*>(cards()[0].card.get()), nullptr);

    // Hints turned off: none, and they stay unseen.
    dropCards();
    screen->leave();
    screen->destroy();
    TutorialHintsManager::instance()->resetAll();
    TutorialHintsManager::instance()->setEnabled(false);
    start(9, false);
    ASSERT_EQ(cards().size(), 1u);
    EXPECT_FALSE(TutorialHintsManager::instance()->wasShown(2) || TutorialHintsManager::instance()->wasShown(3));
}

TEST_F(CampaignStartTest, OnceTheNationIsChosenTheComputersGetTheirScriptedArmies)
{
    ASSERT_TRUE(loaded);
    TutorialHintsManager::instance()->setEnabled(false);
    start(0, false);  // Assyria on normal: Babylon's two first scripted armies
    ArmiesManager* armies = ArmiesManager::instance();
    const size_t before = armies->allArmies().size();
    EXPECT_FALSE(AIManager::instance()->isSetupDone());
    ASSERT_TRUE(answerPlayerCard(12));
    EXPECT_TRUE(AIManager::instance()->isSetupDone());
    EXPECT_EQ(armies->allArmies().size(), before + 2);
    for (uint16_t at : {uint16_t(14 | (9 << 8)), uint16_t(6 | (11 << 8))}) {
        const Army* army = armies->armyAt(at, ArmiesManager::kAnyOwner);
        ASSERT_NE(army, nullptr) << at;
        EXPECT_EQ(army->owner(), 8);
    }
}

TEST_F(CampaignStartTest, TheMapShowsItsHintOnItsFirstFrameAndTheFirstYearsHintOnceAYearHasPassed)
{
    ASSERT_TRUE(loaded);
    start(9, false);
    dropCards();
    screen->update();
    ASSERT_EQ(cards().size(), 1u);
    EXPECT_EQ(title(cards()[0]), hintTitle(4));
    screen->update();
    EXPECT_EQ(cards().size(), 1u) << "once";
    EXPECT_FALSE(TutorialHintsManager::instance()->wasShown(23)) << "not before a year has passed";

    screen->rules()->setYearsElapsed(1);
    screen->update();
    ASSERT_EQ(cards().size(), 2u);
    EXPECT_EQ(title(cards()[1]), hintTitle(23));
    screen->rules()->setYearsElapsed(2);
    screen->update();
    screen->rules()->setYearsElapsed(1);
    screen->update();
    EXPECT_EQ(cards().size(), 2u) << "once";
}

TEST_F(CampaignStartTest, HotSeatNamesTwoHumansOneAfterTheOtherAndEachMeetsTheCampaign)
{
    ASSERT_TRUE(loaded);
    TutorialHintsManager::instance()->setEnabled(false);
    // UPeace: 12 and 10 may be played, 11 and 8 are the computers'.
    const int type = 13;
    ASSERT_EQ(GameData::campaignName(type), "UPeace");
    start(type, true);
    ASSERT_EQ(cards().size(), 1u);
    auto* card = dynamic_cast<ChooseMultiHumanPlayerCard*>(cards().front().card.get());
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(GameStateStack::instance()->inputLocked());
    // The second nation of the list first, then the first one for the second human.
    auto choose = [](const MenuList& list, HumanPlayerCollection& rows, int key) {
        for (size_t i = 0; i < rows.items().size(); ++i)
            if (static_cast<PlayerRow*>(rows.items()[i])->tribeKey() == key) {
                const_cast<MenuList&>(list).select(uint8_t(i));
                const_cast<MenuList&>(list).activate();
                return true;
            }
        return false;
    };
    ASSERT_TRUE(choose(card->firstList(), card->firstCollection(), 10));
    ASSERT_TRUE(choose(card->secondList(), card->secondCollection(), 12));
    ASSERT_FALSE(card->sameNation());
    const RUSureDialogRequest& request = cards().front();
    request.okCallback();

    PlayersManager* players = PlayersManager::instance();
    EXPECT_TRUE(players->isHumanKey(GameData::TribeKey(10)) && players->isHumanKey(GameData::TribeKey(12)));
    EXPECT_FALSE(players->isHumanKey(GameData::TribeKey(11)) || players->isHumanKey(GameData::TribeKey(8)));
    ASSERT_NE(screen->turns().currentPlayer(), nullptr);
    EXPECT_EQ(screen->turns().currentPlayer()->tribeKey(), 10);
    EXPECT_FALSE(GameStateStack::instance()->inputLocked());
    EXPECT_TRUE(introCardFor(10)) << "the first human's intro card";
    EXPECT_FALSE(introCardFor(12));
    dropCards();

    // The first human's turn ends: the computers pass and the second human meets the campaign.
    screen->turns().confirmEndTurn();
    ASSERT_FALSE(cards().empty());
    cards().back().okCallback();
    dropCards();
    ASSERT_TRUE(playUntil(12, 2000));
    EXPECT_FALSE(GameStateStack::instance()->inputLocked());
    EXPECT_TRUE(introCardFor(12)) << "the second human's intro card";
    // The seat changes hands behind a card over an opaque backdrop that hides the map until its
    // OK: the second human's intro card the first time, the finance card naming the nation after.
    EXPECT_TRUE(cardHidesTheMap(L"Your nation: " + nation(12) + L"\n"));
    dropCards();

    // The second human's turn ends: back to the first, with no second intro card.
    screen->turns().confirmEndTurn();
    ASSERT_FALSE(cards().empty());
    cards().back().okCallback();
    dropCards();
    ASSERT_TRUE(playUntil(10, 2000));
    EXPECT_FALSE(introCardFor(10) || introCardFor(12)) << "one intro card a human";
    EXPECT_TRUE(cardHidesTheMap(L"Turn of " + nation(10) + L"\n"));
    EXPECT_EQ(screen->turns().yearsClosed(), 1u);
}

namespace {

struct Visits {
    int created = 0, entered = 0, left = 0, destroyed = 0;
};

// A screen that counts the stack's calls and pops itself on its first update when asked.
class RecordingScreen : public IGameState {
public:
    RecordingScreen(Visits& visits, bool popsItself) : visits(visits), popsItself(popsItself) {}
    void create() override { ++visits.created; }
    void destroy() override { ++visits.destroyed; }
    void enter() override { ++visits.entered; }
    void leave() override { ++visits.left; }
    void handleInput() override {}
    void render() override {}
    void update() override
    {
        if (popsItself)
            GameStateStack::instance()->pop(1);
    }

private:
    Visits& visits;
    bool popsItself;
};

// Pushes a screen, then goes on using the map as an order of the queue would.
class PushingAction : public CampaignAction {
public:
    PushingAction(CampaignMapScreen& map, Visits& visits) : map(map), visits(visits) {}
    bool execute() override
    {
        GameStateStack::instance()->push(new RecordingScreen(visits, true));
        map.interaction().selectNodeAt(map.hexMap()->nodeAt(1, 1));
        map.refreshMinimap();
        stillOnTop = GameStateStack::instance()->current() == &map;
        return true;
    }
    bool isFinished() override { return true; }
    bool stillOnTop = false;

private:
    CampaignMapScreen& map;
    Visits& visits;
};

// A new single-player VictoryofDefeated pushed over a menu that marks itself, as the main menu
// does (where leaving a game returns to).
CampaignMapScreen* pushMapOverMenu(Visits& menu)
{
    GameModeSettings* settings = GameModeSettings::instance();
    settings->setSessionKind(0);
    settings->setCampaignId(9);
    settings->setCampaignMode(1);
    settings->setCurrentSlot(0);
    settings->disableHotSeat();
    settings->setAutoSave(false);
    GameStateStack* stack = GameStateStack::instance();
    auto* mainMenu = new RecordingScreen(menu, false);
    stack->push(mainMenu);
    stack->mark(mainMenu);
    auto* map = new CampaignMapScreen(CampaignServices::fromSingletons(), GameData::campaignName(9), false);
    stack->push(map);
    return map;
}

}  // namespace

TEST_F(CampaignStartTest, ScreensPushedFromTheMapsCardsAndOrdersComeUpAfterTheCallbackAndGoBackToAWholeMap)
{
    ASSERT_TRUE(loaded);
    TutorialHintsManager::instance()->setEnabled(false);
    GameStateStack* stack = GameStateStack::instance();
    Visits menu;
    auto* map = pushMapOverMenu(menu);
    ASSERT_EQ(stack->current(), map);
    ASSERT_TRUE(map->isLoaded()) << map->loadError();
    ASSERT_TRUE(answerPlayerCard(12));
    dropCards();
    // One frame as the game runs it: the stack's changes held until the frame is over.
    auto frame = [&](auto body) {
        GameStateStack::HeldChanges hold(*stack);
        body();
    };

    // A card's OK pushes a screen and goes on with the map.
    Visits fromCard;
    struct CardCall {
        CampaignMapScreen* map;
        Visits* visits;
        bool stillOnTop = false;
    } call{map, &fromCard};
    RUSureDialog::instance()->showCard({.text = L"Open?",
                                        .onOk =
                                            [c = &call] {
                                                GameStateStack::instance()->push(new RecordingScreen(*c->visits, true));
                                                c->map->interaction().selectNodeAt(c->map->hexMap()->nodeAt(2, 2));
                                                c->map->refreshNodeInfo();
                                                c->stillOnTop = GameStateStack::instance()->current() == c->map;
                                            },
                                        .owner = &call});
    frame([&] { RUSureDialog::instance()->requests().front().okCallback(); });
    EXPECT_TRUE(call.stillOnTop) << "the push waited for the callback";
    EXPECT_EQ(fromCard.created, 1);
    EXPECT_NE(stack->current(), map);
    frame([&] { stack->current()->update(); });
    EXPECT_EQ(fromCard.destroyed, 1);
    ASSERT_EQ(stack->current(), map);
    dropCards();

    // An order of the queue does the same from the map's own frame.
    Visits fromAction;
    auto action = std::make_unique<PushingAction>(*map, fromAction);
    PushingAction* order = action.get();
    map->queueAction(std::move(action));
    frame([&] { map->update(); });
    EXPECT_TRUE(order->stillOnTop);
    EXPECT_EQ(fromAction.created, 1);
    frame([&] { stack->current()->update(); });
    EXPECT_EQ(fromAction.destroyed, 1);
    ASSERT_EQ(stack->current(), map);
    for (int i = 0; i < 3; ++i)
        frame([&] { map->update(); });
    EXPECT_TRUE(map->actionQueue().empty());

    // The leave card's OK: the map pops itself down to the menu from its next update, and is
    // deleted only once that update has returned.
    map->turns().confirmLeave();
    ASSERT_FALSE(RUSureDialog::instance()->requests().empty());
    const RUSureDialogRequest& leave = RUSureDialog::instance()->requests().back();
    frame([&] { leave.okCallback(); });
    const int menuEntered = menu.entered;
    frame([&] { map->update(); });
    EXPECT_EQ(stack->size(), 1u);
    EXPECT_EQ(menu.entered, menuEntered + 1);
    GameStateStack::destroy();
}

namespace {

// A battle as the map meets it: its own music while it is on top, stopped by the result, and then
// it pops itself.
class BattleStandIn : public TestSupport::IdleScreen {
public:
    explicit BattleStandIn(std::string& heard, const MusicEar& ear) : heard(heard), ear(ear) {}
    void enter() override { SoundsManager::instance()->playMusic(2); }
    void update() override
    {
        heard = ear.playing();
        SoundsManager::instance()->stopMusic();
        GameStateStack::instance()->pop(1);
    }

private:
    std::string& heard;
    const MusicEar& ear;
};

}  // namespace

TEST_F(CampaignStartTest, TheMapPlaysItsMusicLetsGoOfItsFiguresUnderAScreenAndGivesTheMenuItsMusicBack)
{
    ASSERT_TRUE(loaded);
    TutorialHintsManager::instance()->setEnabled(false);
    MusicEar ear;
    SoundsManager::instance()->playMusic(1);
    GameStateStack* stack = GameStateStack::instance();
    Visits menu;
    auto* map = pushMapOverMenu(menu);
    ASSERT_TRUE(map->isLoaded()) << map->loadError();
    ASSERT_TRUE(answerPlayerCard(12));
    dropCards();
    EXPECT_EQ(ear.playing(), "snd/mus/campaign") << "the map's own music";
    Army* host = ArmiesManager::instance()->armyAt(6 | (4 << 8), 12);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(ArmyFigure::existing(*host), nullptr);
    EXPECT_NE(ArmyFigure::existing(*host)->mapSprite(), nullptr);

    // A battle over the map: the figures are let go while it is on top; its result stops its
    // music, and the map plays again once it is back.
    std::string battleMusic;
    stack->push(new BattleStandIn(battleMusic, ear));
    ASSERT_NE(stack->current(), map);
    EXPECT_EQ(ArmyFigure::existing(*host)->mapSprite(), nullptr) << "a figure kept under the battle";
    stack->current()->update();
    EXPECT_EQ(battleMusic, "snd/mus/battle_01");
    ASSERT_EQ(stack->current(), map);
    EXPECT_EQ(ear.playing(), "snd/mus/campaign") << "silent after the battle";
    EXPECT_NE(ArmyFigure::existing(*host)->mapSprite(), nullptr);

    // Left for the menu: the menu's music.
    map->turns().confirmLeave();
    ASSERT_FALSE(cards().empty());
    cards().back().okCallback();
    map->update();
    EXPECT_EQ(stack->size(), 1u);
    EXPECT_EQ(ear.playing(), "snd/mus/menu");
    GameStateStack::destroy();
}

TEST_F(CampaignStartTest, TheMarkerOverAnArmyBobsAtItsOwnRate)
{
    ASSERT_TRUE(loaded);
    TutorialHintsManager::instance()->setEnabled(false);
    start(9, false);
    ASSERT_TRUE(answerPlayerCard(12));
    dropCards();
    const uint16_t host = 6 | (4 << 8);
    CampaignMapMarkers* markers = screen->markers();
    ASSERT_NE(markers, nullptr);
    // The camera at rest first, and the bob well inside its bounds, so that only the bob moves
    // the marker over the frames measured.
    const float amplitude = markers->bobAmplitude();
    for (int i = 0; i < 600; ++i) {
        timer.step(16.0f);
        screen->update();
        if (!screen->scroller()->mode()->isScrolling() && markers->bobOffset() > 0.2f * amplitude &&
            markers->bobOffset() < 0.6f * amplitude)
            break;
    }
    const SpriteHandle* marker = markers->markerAt(host);
    ASSERT_NE(marker, nullptr);
    const float before = marker->y();
    const int frames = 5;
    for (int i = 0; i < frames; ++i) {
        timer.step(16.0f);
        screen->update();
    }
    const float rate = std::abs(marker->y() - before) / (16.0f * frames);
    EXPECT_NEAR(rate, 0.00007f, 0.000001f) << "camera units a millisecond";
}

TEST_F(CampaignStartTest, WhileTheMapExistsItsHexesHaveBattlegroundsAndAnAttackOpensItsBattle)
{
    ASSERT_TRUE(loaded);
    TutorialHintsManager::instance()->setEnabled(false);
    // VictoryofDefeated: Assyria's Royal Host (6, 4) stands beside Babylon's host (7, 4).
    const int type = 9;
    ASSERT_EQ(GameData::campaignName(type), "VictoryofDefeated");
    const uint16_t own = 6 | (4 << 8), enemy = 7 | (4 << 8);
    BattleGroundsManager* grounds = BattleGroundsManager::instance();
    EXPECT_EQ(grounds->createForHex(enemy), nullptr) << "no map bound before the campaign";
    start(type, false);
    ASSERT_TRUE(answerPlayerCard(12));
    EXPECT_EQ(grounds->boundMap(), screen->hexMap());
    EXPECT_NE(grounds->createForHex(enemy), nullptr);
    Army* attacker = ArmiesManager::instance()->armyAt(own, 12);
    Army* defender = ArmiesManager::instance()->armyAt(enemy, 8);
    ASSERT_TRUE(attacker && defender);

    // "Attack Babylon?" answered OK, then the card of the war it begins: the battle screen comes
    // with the computer's army first and a battleground of the contested hex.
    struct Pushed {
        Army* first = nullptr;
        Army* second = nullptr;
        bool creator = false;
    };
    static Pushed pushed;
    pushed = {};
    AttackMode::setBattleHooks({nullptr, [](Army* first, Army* second, std::unique_ptr<BattleGroundCreator> creator,
                                            bool) -> IGameState* {
                                    pushed = {first, second, creator != nullptr};
                                    return new TestSupport::IdleScreen;
                                }});
    dropCards();
    screen->enterAttackMode(attacker, defender, screen->hexMap()->nodeAtPos(enemy));
    ASSERT_FALSE(cards().empty());
    cards().back().okCallback();
    EXPECT_EQ(pushed.first, nullptr) << "the battle waits for the war's card";
    ASSERT_TRUE(cards().back().okCallback);
    cards().back().okCallback();
    AttackMode::setBattleHooks({});
    EXPECT_EQ(pushed.first, defender);
    EXPECT_EQ(pushed.second, attacker);
    EXPECT_TRUE(pushed.creator);
    EXPECT_EQ(GameStateStack::instance()->size(), 1u);

    // The map gone, the registry forgets it.
    GameStateStack::destroy();
    screen->leave();
    screen->destroy();
    screen.reset();
    EXPECT_EQ(grounds->boundMap(), nullptr);
    EXPECT_EQ(grounds->createForHex(enemy), nullptr);
}

// A computer at war with the player attacks the player's one-unit army through the map as the game
// runs it, frame by frame (input, cards, the turn loop, the action queue, the attack mode and the
// battle pushed): beside Babylon's host, and beside Babylon's capital, where Hatti's army comes
// first. The player reads the notice naming the attacker, and its OK opens the battle of the two
// armies, the player's troops in place. Cards waiting when the computer's turn begins (a war
// declared by another computer, a peace offer turned down) are read first, and the notice still
// comes after them.
TEST_F(CampaignStartTest, AComputersAttackOnTheHumansArmyIsAnnouncedAndItsOkOpensTheBattle)
{
    ASSERT_TRUE(loaded);
    TutorialHintsManager::instance()->setEnabled(false);
    constexpr int kVictoryOfDefeated = 9, kHatti = 3, kBabylon = 8, kAssyria = 12;
    constexpr uint32_t kSeed = 20261217;
    // Babylon's host stands at (7, 4); (11, 4) is beside its capital.
    const uint16_t babylonAt = 7 | (4 << 8), besideHost = 6 | (4 << 8), besideCapital = 11 | (4 << 8);
    struct Case {
        const char* label;
        Difficulty difficulty;
        uint16_t humanAt;  // where Assyria's one-unit host stands
        bool cardsWaiting;
        int attacker;  // the nation whose notice comes, after the player's first turn
    };
    const Case cases[] = {
        {"beside Babylon's host", Difficulty::Normal, besideHost, false, kBabylon},
        {"beside Babylon's host, cards waiting", Difficulty::Normal, besideHost, true, kBabylon},
        {"beside Babylon's capital", Difficulty::Hard, besideCapital, false, kHatti},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Kestra::GameRandom::setState(uint16_t(kSeed), uint16_t(kSeed >> 16), uint16_t(kSeed * 7 + 1), 3);
        ShuffleRandom::shared().seed(kSeed);
        dropCards();
        newCampaignSettings(kVictoryOfDefeated, false);
        GameModeSettings::instance()->setDifficulty(c.difficulty);
        GameStateStack* stack = GameStateStack::instance();
        auto* map = new CampaignMapScreen(CampaignServices::fromSingletons(),
                                          GameData::campaignName(kVictoryOfDefeated), false);
        stack->push(map);
        ASSERT_TRUE(map->isLoaded()) << map->loadError();
        ASSERT_TRUE(answerPlayerCard(kAssyria));
        dropCards();

        // The attitudes between nations drawn as the seeded campaigns draw them; every computer at
        // war with Assyria and hostile; Babylon's host six units strong, Assyria's only army one
        // unit where the case puts it.
        PlayersManager* players = PlayersManager::instance();
        ArmiesManager* armies = ArmiesManager::instance();
        const uint8_t human = players->idOfKey(GameData::TribeKey(kAssyria));
        for (uint8_t a = 1; a < players->playerCount(); ++a)
            for (uint8_t b = 0; b < a; ++b) {
                const float attitude = float(int(Kestra::GameRandom::next() % 81) - 50);
                AIManager::instance()->setAttitude(a, b, attitude);
                AIManager::instance()->setRelationState(a, b, attitude < -33.0f ? 1 : 0);
            }
        for (uint8_t p = 0; p < players->playerCount(); ++p)
            if (p != human) {
                AIManager::instance()->setAttitude(p, human, -60.0f);
                AIManager::instance()->setRelationState(p, human, 1);
            }
        Army* babylon = armies->armyAt(babylonAt, kBabylon);
        ASSERT_TRUE(babylon);
        while (babylon->unitCount() < 6)
            babylon->addUnit(std::make_unique<UnitLite>(GameData::TribeKey(kBabylon), 10, 0, 10), false);
        while (babylon->unitCount() > 6)
            babylon->removeUnit(babylon->units().back().get(), {.deleteIt = true, .notify = true});
        for (Army* army : std::vector<Army*>(armies->armiesOf(kAssyria)))
            armies->removeArmy(army);
        Army* host = armies->addArmy(std::make_unique<Army>(kAssyria, false, 0), c.humanAt, true);
        ASSERT_TRUE(host);
        host->addUnit(std::make_unique<UnitLite>(GameData::TribeKey(kAssyria), 10, 0, 10), false);
        host->startTurn();
        ASSERT_EQ(armies->armyAt(c.humanAt, kAssyria), host);

        // The player ends the turn with "End Turn?" and reads every card with Enter, turning an
        // offer down with Escape, until a computer's notice of an attack on the army shows (or the
        // player's turn comes again).
        std::vector<std::pair<int, std::wstring>> notices;
        for (const AIPlayer* ai : players->aiPlayers()) {
            const int key = players->playerById(GameData::PlayerId(ai->id()))->tribeKey();
            notices.emplace_back(key, message(TextId::Message::NationAttacksYourArmy, nation(key).c_str()));
        }
        std::vector<std::wstring> read;
        int attackerKey = -1, declarer = -1;
        bool turnEnded = false, cardsQueued = false;
        for (int frames = 0; frames < 60000 && attackerKey < 0; ++frames) {
            timer.step(16.0f);
            const RUSureDialog& dialog = *RUSureDialog::instance();
            std::optional<InputAction> key;
            const Player* now = map->turns().currentPlayer();
            if (dialog.shown && !dialog.requests().empty()) {
                const RUSureDialogRequest& front = dialog.requests().front();
                read.push_back(text(front));
                for (const auto& [nationKey, notice] : notices)
                    if (read.back() == notice)
                        attackerKey = nationKey;
                key = front.mode == RUSureDialogRequest::OkAndCancel && read.back() != L"End Turn?"
                          ? InputAction::Escape
                          : InputAction::Enter;
            } else if (now && now->tribeKey() == kAssyria && !map->turns().isEndTurnPending() &&
                       map->actionQueue().empty()) {
                if (turnEnded)
                    break;
                turnEnded = true;
                map->turns().confirmEndTurn();
                continue;
            } else if (now && now->tribeKey() == kBabylon && c.cardsWaiting && !cardsQueued) {
                // Babylon's turn begins with cards queued for the player: the other computer
                // declares war again, and Babylon offers peace. The draw the declaration takes
                // for its cooldown is given back: the computers' choices stay those of the case
                // without cards.
                cardsQueued = true;
                const uint16_t drawn[4] = {Kestra::GameRandom::value1(), Kestra::GameRandom::carry1(),
                                           Kestra::GameRandom::value2(), Kestra::GameRandom::carry2()};
                const uint8_t babylonId = players->idOfKey(GameData::TribeKey(kBabylon));
                for (const AIPlayer* ai : players->aiPlayers())
                    if (ai->id() != babylonId && declarer < 0) {
                        declarer = players->playerById(GameData::PlayerId(ai->id()))->tribeKey();
                        AIManager::instance()->setRelationState(ai->id(), human, 0);
                        AIManager::instance()->declareWar(ai->id(), human, true);
                    }
                Kestra::GameRandom::setState(drawn[0], drawn[1], drawn[2], drawn[3]);
                AIManager::instance()->sendDiplomaticMessage(babylonId, human);
                ASSERT_EQ(dialog.requests().size(), 2u);
            }
            if (key) {
                Kestra::PointerState pointer{};
                GInputManager::instance()->onKeyDown(uint8_t(*key), pointer);
            }
            game.update();
        }
        ASSERT_EQ(attackerKey, c.attacker) << "cards read: " << ::testing::PrintToString(read);
        if (c.cardsWaiting) {
            ASSERT_GE(read.size(), 3u);
            EXPECT_EQ(read[read.size() - 3], message(TextId::Message::WarDeclaredOnYou, nation(declarer).c_str()));
            EXPECT_EQ(read[read.size() - 2], message(TextId::Message::PeaceOffered, nation(kBabylon).c_str()));
        }
        EXPECT_EQ(armies->armyAt(c.humanAt, kAssyria), host) << "the host stands until the battle";

        // The notice's OK: the battle screen comes up with the two armies, the player's first (on
        // the left) and the attacker's, from beside it.
        Kestra::PointerState pointer{};
        GInputManager::instance()->onKeyDown(uint8_t(InputAction::Enter), pointer);
        timer.step(16.0f);
        game.update();
        auto* battle = dynamic_cast<BattleScreen*>(stack->current());
        ASSERT_NE(battle, nullptr);
        EXPECT_EQ(battle->ownerA(), kAssyria);
        EXPECT_EQ(battle->ownerB(), attackerKey);
        EXPECT_EQ(battle->controller().firstArmy, host);
        const Army* attacker = battle->controller().secondArmy;
        ASSERT_NE(attacker, nullptr);
        const HexMap& hexes = *map->hexMap();
        EXPECT_TRUE(hexes.areAdjacent(hexes.nodeAtPos(attacker->position()), hexes.nodeAtPos(c.humanAt)));
        // The battle is the player's: its troops stand in place and it asks to begin, the keys free.
        const std::wstring begin = message(BattleScreen::kEndDeploymentMessage);
        const auto& cardsNow = RUSureDialog::instance()->requests();
        for (int frames = 0; frames < 60 && (cardsNow.empty() || text(cardsNow.front()) != begin); ++frames) {
            timer.step(16.0f);
            game.update();
        }
        ASSERT_FALSE(cardsNow.empty());
        EXPECT_EQ(text(cardsNow.front()), begin);
        EXPECT_EQ(stack->current(), battle);
        EXPECT_FALSE(stack->inputLocked());
        GameStateStack::destroy();
    }
}

namespace {

// The slots the world reports saves read from, while it lives.
struct LoadsHeard : WorldReport {
    LoadsHeard() { WorldReport::setCurrent(this); }
    ~LoadsHeard() override { WorldReport::setCurrent(nullptr); }
    void onSaveLoaded(uint8_t slot) override { slots.push_back(slot); }
    std::vector<int> slots;
};

// One step of a player's way with the save slots.
struct SlotStep {
    enum Kind { New, SaveAs, Delete, Continue, Autosave } kind;
    uint8_t slot;
};

}  // namespace

// Where the end-of-turn autosave writes after a new campaign, copies saved into other slots, slots
// deleted and games continued: never over a copy the player saved by hand without telling first.
TEST_F(CampaignStartTest, TheAutosavesSlotAfterContinueDeleteAndSaveAs)
{
    ASSERT_TRUE(loaded);
    TestSupport::TempFolder folder;
    const TestSupport::ScopedVariable home("XDG_DATA_HOME", folder.path().string());
    SavesManager* saves = SavesManager::instance();
    GameModeSettings* settings = GameModeSettings::instance();
    using S = SlotStep;
    constexpr uint8_t kNone = GameModeSettings::kNoSlot;
    const struct {
        const char* what;
        std::vector<SlotStep> steps;
        uint8_t autosaves;  // the slot the autosave writes now, kNone for none
        bool told;          // the continued game said where its autosave goes
    } cases[] = {
        {"the campaign's own slot continued", {{S::New, 3}, {S::Continue, 3}}, 3, false},
        {"a copy continued after its campaign's own slot was deleted",
         {{S::New, 3}, {S::SaveAs, 5}, {S::Delete, 3}, {S::Continue, 5}}, 0, true},
        {"a copy continued beside its campaign's own slot", {{S::New, 0}, {S::SaveAs, 5}, {S::Continue, 5}}, 1, true},
        {"a copy saved over from the game continued from it, continued again",
         {{S::New, 0}, {S::SaveAs, 5}, {S::Continue, 5}, {S::Autosave, 0}, {S::SaveAs, 5}, {S::Continue, 5}}, 2, true},
        {"the slot the continued copy went on in, continued",
         {{S::New, 0}, {S::SaveAs, 5}, {S::Continue, 5}, {S::Autosave, 0}, {S::Continue, 1}}, 1, false},
        {"a copy continued with no slot free",
         {{S::New, 0}, {S::SaveAs, 1}, {S::SaveAs, 2}, {S::SaveAs, 3}, {S::SaveAs, 4}, {S::SaveAs, 5}, {S::Continue, 5}},
         kNone, true},
        {"no slot free, the continued copy saved by hand over itself",
         {{S::New, 0}, {S::SaveAs, 1}, {S::SaveAs, 2}, {S::SaveAs, 3}, {S::SaveAs, 4}, {S::SaveAs, 5}, {S::Continue, 5},
          {S::SaveAs, 5}}, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (uint8_t slot = 0; slot < GameModeSettings::kSlotCount; ++slot)
            std::filesystem::remove(saves->slotPath(slot));
        std::filesystem::remove(saves->settingsPath());
        saves->init();
        // A new "settings.sav" turns the hints on; their cards would stand before the nation's.
        TutorialHintsManager::instance()->setEnabled(false);
        uint8_t continued = kNone, goesOnIn = kNone;
        std::vector<std::wstring> continueCards;
        for (const SlotStep& step : c.steps) {
            switch (step.kind) {
            case S::New:
                if (screen) {
                    screen->leave();
                    screen->destroy();
                }
                start(9, false);
                settings->setCurrentSlot(step.slot);
                ASSERT_TRUE(answerPlayerCard(12));
                dropCards();
                screen->saveInto(step.slot);
                break;
            case S::SaveAs: {
                dropCards();
                screen->saveInto(step.slot);
                // A slot holding a game asks first.
                if (!cards().empty() && cards().back().mode == RUSureDialogRequest::OkAndCancel)
                    cards().back().okCallback();
                ASSERT_FALSE(cards().empty());
                EXPECT_EQ(text(cards().back()), message(TextId::Message::GameSaved));
                break;
            }
            case S::Delete: ASSERT_TRUE(saves->clearSlot(step.slot)); break;
            case S::Autosave: screen->turns().autoSave(); break;
            case S::Continue: {
                screen->leave();
                screen->destroy();
                dropCards();
                settings->loadSlot(step.slot, true);
                settings->setLoadingSave(true);
                settings->setCurrentSlot(step.slot);
                settings->setCampaignId(settings->slotCampaignId(step.slot));
                screen = std::make_unique<CampaignMapScreen>(
                    CampaignServices::fromSingletons(), GameData::campaignName(settings->slotCampaignId(step.slot)), true);
                LoadsHeard heard;
                screen->create();
                ASSERT_TRUE(screen->isLoaded()) << screen->loadError();
                // The slot read, even when the game goes on in another.
                EXPECT_EQ(heard.slots, std::vector<int>{step.slot}) << "the slots a save was reported read from";
                screen->enter();
                continued = step.slot;
                goesOnIn = settings->currentSlot();
                continueCards.clear();
                for (const RUSureDialogRequest& card : cards())
                    continueCards.push_back(text(card));
                break;
            }
            }
        }
        EXPECT_EQ(settings->currentSlot(), c.autosaves);
        // Slots are counted from 1 on the cards.
        const std::wstring notice = goesOnIn == kNone
                                        ? message(TextId::Message::KeptCopyNoSlotFree, continued + 1)
                                        : message(TextId::Message::KeptCopyGoesOn, continued + 1, goesOnIn + 1);
        EXPECT_EQ(std::count(continueCards.begin(), continueCards.end(), notice), c.told ? 1 : 0);
        // The end of the turn's autosave, a year on (a game saved as it was loaded is the same
        // file): it writes its slot, and no other slot's file changes.
        settings->setYear(uint16_t(settings->year() + 1));
        std::vector<std::vector<uint8_t>> before;
        for (uint8_t slot = 0; slot < GameModeSettings::kSlotCount; ++slot)
            before.push_back(TestSupport::readBytes(saves->slotPath(slot)));
        dropCards();
        screen->turns().autoSave();
        EXPECT_TRUE(cards().empty()) << "the autosave said nothing";
        for (uint8_t slot = 0; slot < GameModeSettings::kSlotCount; ++slot) {
            const bool written = TestSupport::readBytes(saves->slotPath(slot)) != before[slot];
            EXPECT_EQ(written, slot == c.autosaves) << "slot " << int(slot);
        }
        if (c.autosaves != kNone) {
            EXPECT_EQ(settings->slotCampaignId(c.autosaves), 9);
        }
        dropCards();
    }
}
