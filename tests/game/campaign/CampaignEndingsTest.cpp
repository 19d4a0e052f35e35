// Every way a shipped campaign ends, played through the game's own frame over a main menu marked
// under the map: lost, won, out of time or left; one player and hot seat; in the player's turn and in
// a computer's. The cards are answered with Enter as the player would, battles are decided by a
// stand-in screen, and once the map is gone the menu must be on top and take the next key.
#include "engine/files/CompressedFilesystemManager.h"
#include "game/app/Game.h"
#include "game/battle/BattleGroundGenerator.h"
#include "game/campaign/ArmyCommandsImpl.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BusyStateNotifier.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"
#include "tests/game/campaign/AnswerPlayerCard.h"
#include "tests/game/campaign/CampaignFixture.h"
#include "tests/support/Environment.h"
#include "tests/support/IdleScreen.h"
#include "tests/support/TempFolder.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace CampaignTest;

namespace {

// First Steps: Babylon (8, the player) at (1, 1) against Assyria (12) at Kar-Ninurta (10, 3).
constexpr int kFirstSteps = 28;
constexpr int kBabylon = 8, kAssyria = 12;
// UPeace, two players: Persia (10, first) at Susa (13, 3) and Assyria (12) at Ashur (2, 2); the
// computers are the Sumerians (11, at Ur) and Babylon (8).
constexpr int kUPeace = 13;
constexpr int kPersia = 10, kSumer = 11;

// The main menu as far as the ending concerns it: whether it is given the frame's input.
class CountingMenu : public TestSupport::IdleScreen {
public:
    explicit CountingMenu(int& inputs) : inputs(inputs) {}
    void handleInput() override { ++inputs; }

private:
    int& inputs;
};

// A battle already decided: on its first frame the losing nation's army loses every man, and the
// screen pops itself as a battle does after its result.
class DecidedBattle : public TestSupport::IdleScreen {
public:
    DecidedBattle(Army* first, Army* second, int loserKey) : armies{first, second}, loserKey(loserKey) {}
    void update() override
    {
        if (over)
            return;
        over = true;
        for (Army* army : armies)
            if (army && army->owner() == loserKey)
                army->releaseUnits();
        GameStateStack::instance()->pop(1);
    }

private:
    Army* armies[2];
    int loserKey;
    bool over = false;
};

class CampaignEndings : public CampaignFixture {
protected:
    CampaignEndings()
    {
        previous = Kestra::getBase()->filesystem;
        Kestra::getBase()->filesystem = &files;
        files.setArchiveFolder(MERIDAN_RUN_DIR);
        loaded = game.loadGameData();
        SavesManager::instance()->init();
        TextsManager::instance()->setLanguage(2);
        TextsManager::instance()->loadSections();
        TutorialHintsManager::destroy();
        TutorialHintsManager::instance()->setEnabled(false);
    }
    ~CampaignEndings() override
    {
        AttackMode::setBattleHooks({});
        GameStateStack::destroy();
        TutorialHintsManager::destroy();
        Kestra::getBase()->filesystem = previous;
    }

    // The menu marked at the bottom, a new campaign of the type pushed over it and its nations
    // chosen (the second only in hot seat), the choice's card closed.
    CampaignMapScreen* open(int type, int first, int second)
    {
        GameModeSettings* settings = GameModeSettings::instance();
        settings->setSessionKind(0);
        settings->setCampaignId(uint8_t(type));
        settings->setCampaignMode(second ? 3 : 1);
        settings->setCurrentSlot(0);
        settings->setDifficulty(1);
        settings->setAutoSave(false);
        second ? settings->enableHotSeat() : settings->disableHotSeat();
        GameStateStack* stack = GameStateStack::instance();
        stack->lockInput(false);
        menu = new CountingMenu(menuInputs);
        stack->push(menu);
        stack->mark(menu);
        auto* map = new CampaignMapScreen(CampaignServices::fromSingletons(), GameData::campaignName(type), false);
        stack->push(map);
        EXPECT_TRUE(map->isLoaded()) << map->loadError();
        if (!second) {
            EXPECT_TRUE(answerPlayerCard(first));
            dropCards();
            return map;
        }
        const RUSureDialogRequest& request = RUSureDialog::instance()->requests().front();
        auto* card = dynamic_cast<ChooseMultiHumanPlayerCard*>(request.card.get());
        if (!card) {
            ADD_FAILURE() << "no card naming two players";
            return map;
        }
        const auto choose = [](const MenuList& list, HumanPlayerCollection& rows, int key) {
            for (size_t i = 0; i < rows.items().size(); ++i)
                if (static_cast<PlayerRow*>(rows.items()[i])->tribeKey() == key) {
                    const_cast<MenuList&>(list).select(uint8_t(i));
                    const_cast<MenuList&>(list).activate();
                }
        };
        choose(card->firstList(), card->firstCollection(), first);
        choose(card->secondList(), card->secondCollection(), second);
        request.okCallback();
        dropCards();
        return map;
    }

    // One frame of the game with the action pressed before it.
    void press(uint8_t action)
    {
        Kestra::PointerState pointer{};
        GInputManager::instance()->onKeyDown(action, pointer);
        frame();
    }
    void frame()
    {
        timer.step(16.0f);
        game.update();
    }
    // Frames until the menu is on top again (at most n), every card answered with Enter and its
    // text kept, with the objectives the map had then; `onFrame` runs after each frame while the
    // map is there. False when the map stayed.
    bool playToTheMenu(int n, const std::function<void(CampaignMapScreen&)>& onFrame)
    {
        GameStateStack* stack = GameStateStack::instance();
        for (int i = 0; i < n && stack->current() != menu; ++i) {
            RUSureDialog* dialog = RUSureDialog::instance();
            if (dialog->shown && !dialog->requests().empty()) {
                if (const auto* card = dynamic_cast<const BasicTextCard*>(dialog->requests().front().card.get())) {
                    const auto* map = dynamic_cast<const CampaignMapScreen*>(stack->current());
                    answered.push_back({card->text(), map ? objectivesOf(*map) : L""});
                }
                press(kEnter);
            } else {
                frame();
            }
            if (auto* map = dynamic_cast<CampaignMapScreen*>(stack->current()); map && onFrame)
                onFrame(*map);
        }
        return stack->current() == menu;
    }
    static std::wstring message(TextId::Message id)
    {
        const wchar_t* text = TextsManager::instance()->text(GameData::kMessages, uint8_t(id));
        return text ? text : L"";
    }
    // The message as the card prints it, with the nation's name when it names one.
    static std::wstring message(TextId::Message id, int nation)
    {
        if (!nation)
            return message(id);
        wchar_t text[256] = {};
        TextsManager::instance()->formatMessage(text, 256, id, TextsManager::instance()->nationName(uint8_t(nation)));
        return text;
    }
    // The objectives as a card lists them: their title, then one objective a line.
    static std::wstring objectivesOf(const CampaignMapScreen& map)
    {
        if (!map.rules())
            return L"";
        const wchar_t* title = TextsManager::instance()->uiText(TextId::Ui::Objectives);
        std::wstring text = L"\n \n" + std::wstring(title ? title : L"") + L": \n";
        for (const auto& entry : map.rules()->objectives()) {
            wchar_t line[256] = {};
            entry.objective->describe(line, 256);
            text += std::wstring(line) + L"\n";
        }
        return text;
    }
    // A free open hex beside the given one.
    static uint16_t besides(const HexMap& map, uint16_t position)
    {
        for (uint16_t next : map.neighbours(position)) {
            const HexNode* node = map.nodeAtPos(next);
            if (node && node->terrain() < 5 && node->isOpen() && !node->army() && !node->city())
                return next;
        }
        return position;
    }
    // The nation's armies gone from the map.
    static void disband(int key)
    {
        for (Army* army : std::vector<Army*>(ArmiesManager::instance()->armiesOf(key)))
            ArmiesManager::instance()->removeArmy(army);
    }
    // The nation's cities given to another.
    static void cede(int from, int to)
    {
        CitiesManager* cities = CitiesManager::instance();
        for (City* city : std::vector<City*>(cities->allCities()))
            if (city->ownerKey() == from)
                cities->transferCity(to, city, {.notifyAI = true, .rebuild = true, .skipMap = false});
    }
    // The nation's only army, six strong, beside the hex.
    static Army* armyBeside(const HexMap& map, int key, uint16_t position)
    {
        disband(key);
        Army* army = ArmiesManager::instance()->addArmy(std::make_unique<Army>(key, false, 0), besides(map, position), true);
        for (int i = 0; i < 6; ++i)
            army->addUnit(std::make_unique<UnitLite>(GameData::TribeKey(key), 10, 0, 10), true);
        army->startTurn();
        return army;
    }
    // The battles of the campaign are decided: the nation loses.
    static void battlesLostBy(int loserKey)
    {
        AttackMode::setBattleHooks({nullptr, [loserKey](Army* first, Army* second, std::unique_ptr<BattleGroundCreator>,
                                                        bool) -> IGameState* {
                                        return new DecidedBattle(first, second, loserKey);
                                    }});
    }

    static constexpr uint8_t kEnter = 11, kEscape = 12;
    // A won campaign empties its slot: the settings go to a folder of the test's own.
    TestSupport::TempFolder dataFolder;
    TestSupport::ScopedVariable dataHome{"XDG_DATA_HOME", dataFolder.path().string()};
    Kestra::CompressedFilesystemManager files;
    Kestra::FilesystemManager* previous = nullptr;
    Game game;
    bool loaded = false;
    CountingMenu* menu = nullptr;
    int menuInputs = 0;
    struct AnsweredCard {
        std::wstring text;
        std::wstring objectives;  // as the map had them when the card was answered
    };
    std::vector<AnsweredCard> answered;
};

// How the ending comes about, after the world is arranged for it.
enum class Way {
    ComputerAttacksAfterTheTurn,  // the player ends the turn; the next (computer) player attacks first
    PlayerAttacks,                // the player attacks at once
    TurnsPass,                    // the player ends the turns until the calendar runs out
    Leave,                        // Escape, then OK
};

}  // namespace

TEST_F(CampaignEndings, EveryEndingLeavesAMenuThatTakesTheNextKey)
{
    ASSERT_TRUE(loaded);
    struct Ending {
        const char* name;
        int type, first, second;
        // The world arranged on the map; the attacker and the hex it attacks, when there is an attack.
        std::function<std::pair<Army*, uint16_t>(CampaignMapScreen&)> arrange;
        Way way;
        int loserKey;  // whose army a battle destroys (none: no battle)
        TextId::Message verdict;
        int named = 0;  // the nation the verdict names (none: 0)
    };
    const auto cityOf = [](int key) { return CitiesManager::instance()->playerCities(key).cities.front(); };
    const Ending endings[] = {
        {"lost in a computer's turn: its battle takes the last city", kFirstSteps, kBabylon, 0,
         [&](CampaignMapScreen& map) {
             disband(kBabylon);
             const uint16_t babylon = cityOf(kBabylon)->position();
             return std::pair{armyBeside(*map.hexMap(), kAssyria, babylon), babylon};
         },
         Way::ComputerAttacksAfterTheTurn, kBabylon, TextId::Message::Defeat},
        {"lost in a computer's turn: it walks into the empty last city", kFirstSteps, kBabylon, 0,
         [&](CampaignMapScreen& map) {
             disband(kBabylon);
             City* babylon = cityOf(kBabylon);
             babylon->garrison().releaseUnits();
             return std::pair{armyBeside(*map.hexMap(), kAssyria, babylon->position()), babylon->position()};
         },
         Way::ComputerAttacksAfterTheTurn, 55, TextId::Message::Defeat},
        {"won in a computer's turn: its last army falls attacking", kFirstSteps, kBabylon, 0,
         [&](CampaignMapScreen& map) {
             cede(kAssyria, kBabylon);
             const uint16_t babylon = cityOf(kBabylon)->position();
             return std::pair{armyBeside(*map.hexMap(), kAssyria, babylon), babylon};
         },
         Way::ComputerAttacksAfterTheTurn, kAssyria, TextId::Message::Victory},
        {"won in the player's turn: the last enemy army falls", kFirstSteps, kBabylon, 0,
         [&](CampaignMapScreen& map) {
             cede(kAssyria, kBabylon);
             Army* enemy = ArmiesManager::instance()->armiesOf(kAssyria).front();
             return std::pair{armyBeside(*map.hexMap(), kBabylon, enemy->position()), enemy->position()};
         },
         Way::PlayerAttacks, kAssyria, TextId::Message::Victory},
        {"lost in the player's turn: the player's last army falls attacking", kFirstSteps, kBabylon, 0,
         [&](CampaignMapScreen& map) {
             cede(kBabylon, kAssyria);
             Army* enemy = ArmiesManager::instance()->armiesOf(kAssyria).front();
             return std::pair{armyBeside(*map.hexMap(), kBabylon, enemy->position()), enemy->position()};
         },
         Way::PlayerAttacks, kBabylon, TextId::Message::Defeat},
        {"out of time at the end of a round", kFirstSteps, kBabylon, 0,
         [&](CampaignMapScreen& map) {
             map.rules()->setYearsElapsed(map.rules()->yearsElapsed() + map.rules()->yearsRemaining());
             return std::pair<Army*, uint16_t>{nullptr, 0};
         },
         Way::TurnsPass, 55, TextId::Message::Defeat},
        {"left by Escape", kFirstSteps, kBabylon, 0, [&](CampaignMapScreen&) { return std::pair<Army*, uint16_t>{}; },
         Way::Leave, 55, TextId::Message::Leave},
        {"hot seat, out of time", kUPeace, kPersia, kAssyria,
         [&](CampaignMapScreen& map) {
             map.rules()->setYearsElapsed(map.rules()->yearsElapsed() + map.rules()->yearsRemaining());
             return std::pair<Army*, uint16_t>{nullptr, 0};
         },
         Way::TurnsPass, 55, TextId::Message::Defeat},
        {"hot seat, won in the player's turn: the other player's last city falls", kUPeace, kPersia, kAssyria,
         [&](CampaignMapScreen& map) {
             for (int key : {kSumer, kBabylon}) {
                 disband(key);
                 cede(key, kPersia);
             }
             disband(kAssyria);
             const uint16_t ashur = cityOf(kAssyria)->position();
             return std::pair{armyBeside(*map.hexMap(), kPersia, ashur), ashur};
         },
         Way::PlayerAttacks, kAssyria, TextId::Message::NationWon, kPersia},
        {"hot seat, lost in a computer's turn: the last player's last city falls", kUPeace, kPersia, kAssyria,
         [&](CampaignMapScreen& map) {
             disband(kAssyria);
             cede(kAssyria, kBabylon);
             disband(kPersia);
             const uint16_t susa = cityOf(kPersia)->position();
             return std::pair{armyBeside(*map.hexMap(), kSumer, susa), susa};
         },
         Way::ComputerAttacksAfterTheTurn, kPersia, TextId::Message::NationDefeated, kPersia},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        answered.clear();
        CampaignMapScreen* map = open(ending.type, ending.first, ending.second);
        ASSERT_TRUE(map && map->isLoaded());
        // The army that attacks and the hex it attacks (none when the ending needs no attack).
        const std::pair<Army*, uint16_t> attack = ending.arrange(*map);
        battlesLostBy(ending.loserKey);
        // The campaign's opening cards.
        ASSERT_FALSE(playToTheMenu(50, nullptr));
        ASSERT_TRUE(map->turns().humanPlays());
        bool attackQueued = false;
        std::function<void(CampaignMapScreen&)> onFrame;
        switch (ending.way) {
        case Way::ComputerAttacksAfterTheTurn:
            press(kEnter);  // "End Turn?", answered OK below
            // The computer's order goes first in its turn, before its own thinking queues any.
            onFrame = [&](CampaignMapScreen& screen) {
                if (!attackQueued && !screen.turns().humanPlays()) {
                    attackQueued = true;
                    screen.armyCommands()->queueAttack(attack.first, attack.second);
                }
            };
            break;
        case Way::PlayerAttacks:
            map->armyCommands()->queueAttack(attack.first, attack.second);
            break;
        case Way::TurnsPass:
            onFrame = [&](CampaignMapScreen& screen) {
                if (screen.turns().humanPlays() && !screen.turns().isEndTurnPending() &&
                    !RUSureDialog::instance()->shown)
                    press(kEnter);
            };
            break;
        case Way::Leave:
            press(kEscape);
            break;
        }
        ASSERT_TRUE(playToTheMenu(6000, onFrame)) << "the campaign did not end";
        EXPECT_EQ(attackQueued, ending.way == Way::ComputerAttacksAfterTheTurn);
        ASSERT_FALSE(answered.empty());
        // The last card answered, whole, as the player reads it: a verdict lists the objectives
        // after it, leaving does not.
        const AnsweredCard& last = answered.back();
        const std::wstring objectives = ending.way == Way::Leave ? L"" : last.objectives;
        EXPECT_FALSE(ending.way != Way::Leave && objectives.empty()) << "no map under the verdict";
        EXPECT_EQ(last.text, message(ending.verdict, ending.named) + objectives) << "the last card answered";
        EXPECT_EQ(last.text.find(L'%'), std::wstring::npos);
        EXPECT_EQ(GameStateStack::instance()->size(), 1u);
        EXPECT_FALSE(RUSureDialog::instance()->shown);
        // The menu takes the next key.
        const int before = menuInputs;
        press(kEnter);
        EXPECT_EQ(menuInputs, before + 1) << "the menu was given no input (input locked: "
                                          << GameStateStack::instance()->inputLocked()
                                          << ", banner state: " << BusyStateNotifier::instance()->state << ")";
        AttackMode::setBattleHooks({});
        GameStateStack::destroy();
    }
}
