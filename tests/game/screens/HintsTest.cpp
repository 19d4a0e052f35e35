// The tutorial hints in the game's window, one row per hint: from a fresh data folder the game is
// led to the place where the hint belongs, the hint's card comes up once with its title drawn (the
// frame kept as "screenshots/hint-<name>.png"), and the same place reached again brings no second
// card.
#include "engine/core/GameRandom.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleOrders.h"
#include "game/battle/BattleScreen.h"
#include "game/battle/BattleServices.h"
#include "game/battle/BattleUnit.h"
#include "game/campaign/CampaignMapInteraction.h"
#include "game/campaign/CampaignMapPanels.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/screens/BuildingMenus.h"
#include "game/screens/CampaignSetupScreens.h"
#include "game/screens/CityScreen.h"
#include "game/screens/CityView.h"
#include "game/screens/DiplomacyScreen.h"
#include "game/screens/SingleBattleScreen.h"
#include "game/screens/SlotSelectionScreen.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/PagedTextCard.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/Building.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/Player.h"
#include "tests/game/screens/FrontEndFixture.h"

#include <string>

using namespace FrontEndTest;
using Topic = TextId::Tutorial;

namespace {

class Hints;

}  // namespace

bool moveFirstUnitAcrossAndAskDone(IGameState* top);

namespace {

// A hint and the way to the place it belongs to: `reach` leads a freshly started game there (the
// main menu's own hint answered unless the row is about it) and `again` comes back to it after the
// hint's card was answered.
struct HintRow {
    Topic topic;
    const char* name;
    void (Hints::*reach)();
    void (Hints::*again)();
};

void PrintTo(const HintRow& row, std::ostream* out) { *out << row.name; }

class Hints : public FrontEnd, public testing::WithParamInterface<HintRow> {
public:
    static TutorialHintsManager& hints() { return *TutorialHintsManager::instance(); }
    static const std::deque<RUSureDialogRequest>& cards() { return RUSureDialog::instance()->requests(); }
    static std::wstring hintTitle(Topic topic)
    {
        const wchar_t* title = TextsManager::instance()->tutorialTitle(uint8_t(topic));
        return title ? title : L"";
    }
    static const PagedTextCard* hintCard(const RUSureDialogRequest& request)
    {
        return dynamic_cast<const PagedTextCard*>(request.card.get());
    }
    // The queued cards of the hint.
    static int queued(Topic topic)
    {
        int count = 0;
        for (const RUSureDialogRequest& request : cards())
            if (const PagedTextCard* card = hintCard(request); card && card->title() == hintTitle(topic))
                ++count;
        return count;
    }
    // Enter on the card in front, as the player answers it.
    void answerFront()
    {
        Kestra::PointerState pointer{};
        GInputManager::instance()->onKeyDown(11, pointer);
        game.update();
    }
    // The cards before the hint's answered; false when it never comes to the front.
    bool bringToFront(Topic topic)
    {
        for (int i = 0; i < 20 && !cards().empty(); ++i) {
            if (const PagedTextCard* card = hintCard(cards().front()); card && card->title() == hintTitle(topic))
                return true;
            answerFront();
        }
        return false;
    }
    // The pixels of the card's title box.
    static TestSupport::Box titleBox(const PagedTextCard& card)
    {
        const LayersManager& layers = *LayersManager::instance();
        const Kestra::Graphics2D::String2D& title = *card.titleShape();
        const Kestra::Vec2 at = title.position(), box = title.boxSize();
        return {std::max(layers.toPixelsX(at.x - layers.leftEdge()), 0),
                std::max(layers.toPixelsY(at.y - layers.topEdge()), 0),
                std::min(layers.toPixelsX(at.x + box.x - layers.leftEdge()), 1023),
                std::min(layers.toPixelsY(at.y + box.y - layers.topEdge()), 767)};
    }
    // The white of the title's letters inside the box as the frame shows it.
    static int ink(const TestSupport::Frame& frame, const TestSupport::Box& box)
    {
        int count = 0;
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x)
                if (TestSupport::near(frame.at(x, y), {255, 255, 255}, 40))
                    ++count;
        return count;
    }
    // Frames until the cards and the screen changes they bring have settled.
    void settle() { frames(3); }

    // The front end.
    void mainMenu() {}
    void backToMainMenu()
    {
        GameStateStack::instance()->push(new SlotSelectionScreen(services(), 1));
        settle();
        answerCards(true);
        GameStateStack::instance()->pop(1);
        settle();
    }
    void slotScreen()
    {
        GameStateStack::instance()->push(new SlotSelectionScreen(services(), 1));
        settle();
    }
    void slotScreenAgain()
    {
        popToMainMenu();
        settle();
        slotScreen();
    }

    // A new campaign started from an empty slot: the set-up screen's first campaign, its cards
    // left for the row to read or answer.
    void newCampaign()
    {
        slotScreen();
        answerCards(true);
        auto* slots = dynamic_cast<SlotSelectionScreen*>(top());
        ASSERT_NE(slots, nullptr);
        slots->selectSlot(0);
        auto* setup = dynamic_cast<LargeCampaignScreen*>(top());
        ASSERT_NE(setup, nullptr) << "an empty slot opens the campaign set-up";
        setup->startCampaign();
        frames(2);
        map = dynamic_cast<CampaignMapScreen*>(top());
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(map->isLoaded()) << map->loadError();
    }
    // A new campaign with every card of its start answered: the player's first turn on the map.
    void onTheMap()
    {
        newCampaign();
        if (HasFatalFailure())
            return;
        for (int i = 0; i < 10 && (!cards().empty() || PlayersManager::instance()->humanPlayers().empty()); ++i) {
            answerCards(true);
            settle();
        }
        ASSERT_TRUE(cards().empty());
        ASSERT_EQ(top(), map);
        GameStateStack::instance()->lockInput(false);
        ASSERT_TRUE(map->turns().humanPlays());
    }
    void anotherNewCampaign()
    {
        popToMainMenu();
        settle();
        answerCards(true);
        newCampaign();
    }
    void mapAgain()
    {
        // Back from a screen opened over the map.
        GameStateStack::instance()->push(new SlotSelectionScreen(services(), 1));
        settle();
        answerCards(true);
        GameStateStack::instance()->pop(1);
        settle();
    }
    Player* human() const { return PlayersManager::instance()->humanPlayers().front(); }
    HexNode* nodeAt(uint16_t position) const { return map->hexMap()->nodeAtPos(position); }
    City* ownCity() const
    {
        City* best = nullptr;
        for (City* city : CitiesManager::instance()->allCities())
            if (city->ownerKey() == human()->tribeKey() && (!best || city->garrisonSize() > best->garrisonSize()))
                best = city;
        return best;
    }
    Army* ownFieldArmy() const
    {
        for (Army* army : ArmiesManager::instance()->allArmies())
            if (army->owner() == human()->tribeKey() && !army->isGarrison() && army->unitCount() > 0)
                return army;
        return nullptr;
    }
    // A hex with nothing on it, clicked to leave nothing selected.
    void clickEmptyHex()
    {
        HexMap& hexes = *map->hexMap();
        for (uint16_t row = 0; row < 64; ++row)
            for (uint16_t column = 0; column < 64; ++column)
                if (HexNode* node = hexes.nodeAt(column, row); node && !node->army() && !node->city()) {
                    map->interaction().clickNode(node, true);
                    return;
                }
    }
    // A left click on the hex, as the map's input hands it on.
    void click(uint16_t position, bool primary = true)
    {
        map->interaction().clickNode(nodeAt(position), primary);
        settle();
    }
    // The row of the open context menu that reads the text.
    static void chooseRow(TextId::Ui text)
    {
        ContextMenuManager& menus = *ContextMenuManager::instance();
        ASSERT_TRUE(menus.isOpen());
        const std::wstring wanted = TextsManager::instance()->uiText(text);
        ContextMenuLevel& level = *menus.topLevel();
        for (size_t i = 0; i < level.rowCount(); ++i)
            if (level.row(i)->text() && level.row(i)->text()->text() == wanted) {
                // The pointer over the row lights it; the click chooses it.
                level.row(i)->setHighlighted(true);
                level.row(i)->click();
                return;
            }
        FAIL() << "no such row on the menu";
    }
    // The city menu of the player's city with the largest garrison, its row chosen.
    void cityMenuRow(TextId::Ui text, bool withGarrison = true)
    {
        City* city = ownCity();
        ASSERT_NE(city, nullptr);
        ASSERT_TRUE(!withGarrison || !city->isGarrisonEmpty()) << "a garrison to work with";
        clickEmptyHex();
        click(city->position());
        click(city->position(), false);
        chooseRow(text);
        settle();
    }

    // The map's first frame a card does not hold up: the cards a new campaign opens with answered
    // one by one until the map's own hint comes.
    void campaignMap()
    {
        newCampaign();
        for (int i = 0; i < 20 && queued(Topic::CampaignMap) == 0; ++i) {
            if (!cards().empty())
                answerFront();
            settle();
        }
    }
    void selectArmy()
    {
        onTheMap();
        if (HasFatalFailure())
            return;
        Army* army = ownFieldArmy();
        ASSERT_NE(army, nullptr) << "the player starts with a field army";
        clickEmptyHex();
        click(army->position());
    }
    void selectArmyAgain()
    {
        Army* army = ownFieldArmy();
        ASSERT_NE(army, nullptr);
        clickEmptyHex();
        click(army->position());
    }
    void raiseArmy()
    {
        onTheMap();
        if (HasFatalFailure())
            return;
        cityMenuRow(TextId::Ui::RaiseArmy);
    }
    void raiseArmyAgain()
    {
        // The new army left unplaced; the garrison is empty now and its row, greyed, still answers.
        if (map->currentMode() != &map->defaultMode())
            map->currentMode()->cancel();
        settle();
        answerCards(true);
        cityMenuRow(TextId::Ui::RaiseArmy, false);
    }
    // A unit of the garrison moved into the new army on the screen the city's Garrison opens,
    // then Exit and OK: the new army waits to be placed beside the city.
    void raiseFromTheGarrisonScreen()
    {
        enterCity();
        if (HasFatalFailure())
            return;
        answerCards(true);
        cityScreen->openArmiesManagement();
        settle();
        ASSERT_NE(top(), cityScreen) << "the garrison's screen is open";
        answerCards(true);
        ASSERT_TRUE(moveFirstUnitAcrossAndAskDone(top())) << "a unit of the garrison and a place of the new army clicked";
        settle();
        ASSERT_EQ(cards().size(), 1u) << "Exit asks to form the new army";
        answerFront();
        settle();
        ASSERT_EQ(map->currentMode(), &map->positioningMode()) << "the new army is to be placed";
    }
    // The town hall's Raise army in the city screen.
    void raiseFromTheTownHall()
    {
        enterCity();
        if (HasFatalFailure())
            return;
        answerCards(true);
        const int hall = slotOf(KindTownHall);
        ASSERT_GE(hall, 0);
        ContextMenuManager::instance()->closeAll();
        BuildingMenus::openMenu(BattleServices::fromSingletons(), *city->buildingInSlot(uint8_t(hall)), 0, 0);
        chooseRow(TextId::Ui::RaiseArmy);
        settle();
        ASSERT_EQ(map->currentMode(), &map->positioningMode()) << "the new army is to be placed";
    }
    void manageGarrison()
    {
        onTheMap();
        if (HasFatalFailure())
            return;
        cityMenuRow(TextId::Ui::Garrison);
        ASSERT_NE(top(), map) << "the garrison's screen is open";
    }
    void manageGarrisonAgain()
    {
        GameStateStack::instance()->pop(1);
        settle();
        answerCards(true);
        map->enterDefaultMode();
        cityMenuRow(TextId::Ui::Garrison);
    }
    void enterCity()
    {
        onTheMap();
        if (HasFatalFailure())
            return;
        cityMenuRow(TextId::Ui::EnterCity);
        city = ownCity();
        cityScreen = dynamic_cast<CityScreen*>(top());
        ASSERT_NE(cityScreen, nullptr);
    }
    void enterCityAgain()
    {
        GameStateStack::instance()->pop(1);
        settle();
        answerCards(true);
        map->enterDefaultMode();
        cityMenuRow(TextId::Ui::EnterCity);
    }
    // The city's first slot holding the kind, -1 when none does.
    int slotOf(int kind) const
    {
        for (uint8_t slot = 0; slot < City::kSlotCount; ++slot)
            if (Building* building = city->buildingInSlot(slot); building && building->kind() == kind)
                return slot;
        return -1;
    }
    void emptySlotMenu()
    {
        const int slot = slotOf(KindEmptySlot);
        ASSERT_GE(slot, 0) << "a free site in the city";
        ContextMenuManager::instance()->closeAll();
        BuildingMenus::openMenu(BattleServices::fromSingletons(), *city->buildingInSlot(uint8_t(slot)), 0, 0);
        settle();
    }
    void freeSite()
    {
        enterCity();
        if (HasFatalFailure())
            return;
        answerCards(true);
        emptySlotMenu();
    }
    void recruitMenu()
    {
        const int barracks = slotOf(KindBarracks);
        ASSERT_GE(barracks, 0) << "barracks in the city";
        ContextMenuManager::instance()->closeAll();
        BuildingMenus::openMenu(BattleServices::fromSingletons(), *city->buildingInSlot(uint8_t(barracks)), 0, 0);
        chooseRow(TextId::Ui::Recruit);
        settle();
    }
    void barracks()
    {
        enterCity();
        if (HasFatalFailure())
            return;
        answerCards(true);
        recruitMenu();
    }
    void orderBuilding()
    {
        const int slot = slotOf(KindEmptySlot);
        ASSERT_GE(slot, 0) << "a free site in the city";
        CitiesManager::instance()->playerCities(city->ownerKey()).gold = 5000;
        city->cancelTask();
        CityView::of(BattleServices::fromSingletons(), *city).orderBuild(KindHouses, uint8_t(slot));
        settle();
    }
    // The recruit menu's first row: the infantry to recruit listed.
    void unitChoice()
    {
        barracks();
        if (HasFatalFailure())
            return;
        answerCards(true);
        unitChoiceAgain();
    }
    void unitChoiceAgain()
    {
        recruitMenu();
        chooseRow(TextId::Ui::Infantry);
        settle();
    }
    void construction()
    {
        enterCity();
        if (HasFatalFailure())
            return;
        answerCards(true);
        orderBuilding();
    }
    void diplomacy()
    {
        onTheMap();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(map->panels()->openDiplomacy());
        settle();
    }
    void diplomacyAgain()
    {
        GameStateStack::instance()->pop(1);
        settle();
        answerCards(true);
        ASSERT_TRUE(map->panels()->openDiplomacy());
        settle();
    }
    // The turn ended and the computers' turns run until the player plays again; every card on the
    // way answered but the hint kept.
    void endTurnKeeping(Topic kept)
    {
        const uint16_t year = map->rules()->yearsElapsed();
        const auto keptInFront = [&] {
            return !cards().empty() && hintCard(cards().front()) && hintCard(cards().front())->title() == hintTitle(kept);
        };
        map->turns().endTurn();
        for (int i = 0; i < 2000; ++i) {
            frames(1);
            if (map->rules()->yearsElapsed() > year && map->turns().humanPlays() && top() == map &&
                (cards().empty() || keptInFront()))
                break;
            if (!cards().empty() && !keptInFront())
                answerFront();
        }
        settle();
        ASSERT_TRUE(map->turns().humanPlays()) << "the computers' turns end";
    }
    void nextTurn()
    {
        onTheMap();
        if (HasFatalFailure())
            return;
        endTurnKeeping(Topic::GoldAndUpkeep);
    }
    void nextTurnAgain() { endTurnKeeping(Topic::GoldAndUpkeep); }
    void newYearAgain() { endTurnKeeping(Topic::NewYear); }
    // End turn pressed: the game asks whether to end it.
    void endTurnQuestion()
    {
        onTheMap();
        if (HasFatalFailure())
            return;
        map->turns().confirmEndTurn();
        settle();
    }
    void endTurnQuestionAgain()
    {
        // "End Turn?" cancelled, then End turn pressed again.
        answerCards(false);
        map->turns().confirmEndTurn();
        settle();
    }
    void aYearLater()
    {
        onTheMap();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(map->rules()->yearsElapsed(), 0);
        endTurnKeeping(Topic::NewYear);
        ASSERT_EQ(map->rules()->yearsElapsed(), 1);
    }
    void unknownCity()
    {
        onTheMap();
        if (HasFatalFailure())
            return;
        hidden = nullptr;
        for (City* city : CitiesManager::instance()->allCities())
            if (city->ownerKey() != human()->tribeKey() && !city->isVisibleTo(human())) {
                hidden = city;
                break;
            }
        ASSERT_NE(hidden, nullptr) << "a foreign city the player has not seen";
        // Nothing selected, then a click on the city.
        clickEmptyHex();
        click(hidden->position());
    }
    void unknownCityAgain()
    {
        clickEmptyHex();
        click(hidden->position());
    }
    // A right click on a city the player has not seen: its menu offers spies.
    void spyMenu()
    {
        unknownCity();
        if (HasFatalFailure())
            return;
        spyMenuAgain();
    }
    void spyMenuAgain()
    {
        ContextMenuManager::instance()->closeAll();
        clickEmptyHex();
        click(hidden->position(), false);
        ASSERT_TRUE(ContextMenuManager::instance()->isOpen());
    }

    // A single battle of two players.
    void singleBattle()
    {
        popToMainMenu();
        GameStateStack::instance()->push(new SingleBattleScreen(services()));
        settle();
        auto* setup = dynamic_cast<SingleBattleScreen*>(top());
        ASSERT_NE(setup, nullptr);
        setup->startBattle();
        settle();
        battle = dynamic_cast<BattleScreen*>(top());
        ASSERT_NE(battle, nullptr);
    }
    void singleBattleAgain()
    {
        GameStateStack::instance()->pop(1);
        settle();
        answerCards(true);
        singleBattle();
    }
    void battleStarted()
    {
        singleBattle();
        if (HasFatalFailure())
            return;
        answerCards(true);
        battle->endDeployment();
        settle();
        answerCards(true);
        battle->endDeployment();
        settle();
    }
    void battleStartedAgain()
    {
        GameStateStack::instance()->pop(1);
        settle();
        answerCards(true);
        battleStarted();
    }

    // A single battle of two players whose slots hold the given unit types, side A's then side
    // B's, deployed and begun; the cards answered up to the hint kept.
    void battleOf(int typeA, int typeB, Topic kept)
    {
        popToMainMenu();
        GameStateStack::instance()->push(new SingleBattleScreen(services()));
        settle();
        auto* setup = dynamic_cast<SingleBattleScreen*>(top());
        ASSERT_NE(setup, nullptr);
        for (int slot = 0; slot < 12; ++slot) {
            setup->openSlotMenu(slot / 6, slot % 6);
            ContextMenuManager::instance()->closeAll();
            setup->setSelectedSlot(slot < 6 ? typeA : typeB);
        }
        Kestra::GameRandom::setState(1234, 77, 4321, 99);
        setup->startBattle();
        settle();
        battle = dynamic_cast<BattleScreen*>(top());
        ASSERT_NE(battle, nullptr);
        for (int side = 0; side < 2; ++side) {
            answerCards(true);
            battle->endDeployment();
            settle();
        }
        for (int i = 0; i < 20 && !cards().empty() && queued(kept) == 0; ++i)
            answerFront();
    }
    // An enemy brought to a free hex `distance` steps from the moving side's first unit (the
    // battle's moves, made short), and that unit clicked; each hex tried in turn until the hint
    // comes, the selection dropped by a click off the board between tries.
    void enemyAt(int distance, Topic topic)
    {
        BattleBoard& board = battle->controller().board();
        const uint8_t side = board.turn().currentSide();
        BattleUnit* own = nullptr;
        BattleUnit* enemy = nullptr;
        for (BattleUnit* unit : board.allUnits())
            if (unit->alive() && unit->hex) {
                if (unit->side == side && !own)
                    own = unit;
                else if (unit->side != side && !enemy)
                    enemy = unit;
            }
        ASSERT_TRUE(own && enemy);
        std::vector<BattleHex*> ring;
        for (BattleHex* near : board.neighbours(*own->hex))
            if (near && distance == 1)
                ring.push_back(near);
            else if (near)
                for (BattleHex* far : board.neighbours(*near))
                    if (far && far != own->hex && !board.areAdjacent(*far, *own->hex))
                        ring.push_back(far);
        for (BattleHex* hex : ring) {
            if (hex->unit)
                continue;
            board.moveUnitTo(*enemy, *hex);
            board.orders().onHexClicked(*own->hex, side);
            settle();
            if (queued(topic) > 0)
                return;
            board.orders().onPrimaryClick(side, -10000.0f, -10000.0f);
            settle();
        }
    }
    void enemyInReach()
    {
        battleOf(kHorsemen, kHorsemen, Topic::Attacking);
        if (HasFatalFailure() || queued(Topic::Attacking) > 0)
            return;
        enemyAt(1, Topic::Attacking);
    }
    void enemyInReachAgain()
    {
        GameStateStack::instance()->pop(1);
        settle();
        answerCards(true);
        enemyInReach();
    }
    void enemyInRange()
    {
        battleOf(kArchers, kArchers, Topic::Shooting);
        if (HasFatalFailure() || queued(Topic::Shooting) > 0)
            return;
        enemyAt(2, Topic::Shooting);
    }
    void enemyInRangeAgain()
    {
        GameStateStack::instance()->pop(1);
        settle();
        answerCards(true);
        enemyInRange();
    }
    static constexpr int kHorsemen = 16, kArchers = 23;

    CampaignMapScreen* map = nullptr;
    CityScreen* cityScreen = nullptr;
    City* city = nullptr;
    City* hidden = nullptr;
    BattleScreen* battle = nullptr;
};

const HintRow kRows[] = {
    {Topic::Welcome, "Welcome", &Hints::mainMenu, &Hints::backToMainMenu},
    {Topic::Saving, "Saving", &Hints::slotScreen, &Hints::slotScreenAgain},
    {Topic::ChoosingNation, "ChoosingNation", &Hints::newCampaign, &Hints::anotherNewCampaign},
    {Topic::Objectives, "Objectives", &Hints::newCampaign, &Hints::anotherNewCampaign},
    {Topic::CampaignMap, "CampaignMap", &Hints::campaignMap, &Hints::mapAgain},
    {Topic::EndingTurn, "EndingTurn", &Hints::endTurnQuestion, &Hints::endTurnQuestionAgain},
    {Topic::MovingArmies, "MovingArmies", &Hints::selectArmy, &Hints::selectArmyAgain},
    {Topic::RaisingArmy, "RaisingArmy", &Hints::raiseArmy, &Hints::raiseArmyAgain},
    {Topic::RaisingArmy, "RaisingArmyByTheTownHall", &Hints::raiseFromTheTownHall, &Hints::raiseArmyAgain},
    {Topic::RaisingArmy, "RaisingArmyByTheGarrisonsScreen", &Hints::raiseFromTheGarrisonScreen, &Hints::raiseArmyAgain},
    {Topic::Battlefield, "Battlefield", &Hints::singleBattle, &Hints::singleBattleAgain},
    {Topic::Deployment, "Deployment", &Hints::singleBattle, &Hints::singleBattleAgain},
    {Topic::Orders, "Orders", &Hints::battleStarted, &Hints::battleStartedAgain},
    {Topic::Attacking, "Attacking", &Hints::enemyInReach, &Hints::enemyInReachAgain},
    {Topic::Shooting, "Shooting", &Hints::enemyInRange, &Hints::enemyInRangeAgain},
    {Topic::GroundAndClasses, "GroundAndClasses", &Hints::battleStarted, &Hints::battleStartedAgain},
    {Topic::City, "City", &Hints::enterCity, &Hints::enterCityAgain},
    {Topic::Construction, "Construction", &Hints::construction, &Hints::orderBuilding},
    {Topic::ChoosingBuilding, "ChoosingBuilding", &Hints::freeSite, &Hints::emptySlotMenu},
    {Topic::GoldAndUpkeep, "GoldAndUpkeep", &Hints::nextTurn, &Hints::nextTurnAgain},
    {Topic::Recruiting, "Recruiting", &Hints::barracks, &Hints::recruitMenu},
    {Topic::UnitClasses, "UnitClasses", &Hints::unitChoice, &Hints::unitChoiceAgain},
    {Topic::PlacingArmy, "PlacingArmy", &Hints::manageGarrison, &Hints::manageGarrisonAgain},
    {Topic::Spying, "Spying", &Hints::spyMenu, &Hints::spyMenuAgain},
    {Topic::WarAndDiplomacy, "WarAndDiplomacy", &Hints::diplomacy, &Hints::diplomacyAgain},
    {Topic::NewYear, "NewYear", &Hints::aYearLater, &Hints::newYearAgain},
    {Topic::UnknownCities, "UnknownCities", &Hints::unknownCity, &Hints::unknownCityAgain},
};

static_assert(std::size(kRows) >= TutorialHintsManager::kTopicCount, "a row for every hint");

TEST_P(Hints, EachHintComesOnceWhereItBelongs)
{
    const HintRow& row = GetParam();
    ASSERT_TRUE(startPastTheLogos());
    ASSERT_TRUE(hints().isEnabled()) << "a fresh data folder shows hints";
    ASSERT_EQ(hints().shownFlags().count(), 1u) << "only the main menu's hint has come";
    if (row.topic != Topic::Welcome)
        answerCards(true);
    (this->*row.reach)();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(queued(row.topic), 1) << "the hint comes where it belongs, once";
    ASSERT_TRUE(bringToFront(row.topic));
    const TestSupport::Frame shown = frames(1);
    saveShot(shown, std::string("hint-") + row.name);
    const PagedTextCard& card = *hintCard(cards().front());
    EXPECT_EQ(card.titleShape()->text(), hintTitle(row.topic));
    const TestSupport::Box title = titleBox(card);
    const int drawn = ink(shown, title);
    EXPECT_GT(drawn, 40) << "the hint's title is drawn; " << TestSupport::saveFailedFrame(shown);
    answerFront();
    EXPECT_EQ(queued(row.topic), 0);
    if (cards().empty()) {
        const TestSupport::Frame after = frames(1);
        int changed = 0;
        for (int y = title.top; y <= title.bottom; ++y)
            for (int x = title.left; x <= title.right; ++x)
                changed += !TestSupport::near(shown.at(x, y), after.at(x, y), 24);
        EXPECT_GT(changed, drawn) << "the title goes with the card once answered";
    }
    EXPECT_TRUE(hints().wasShown(unsigned(row.topic)));

    (this->*row.again)();
    if (HasFatalFailure())
        return;
    settle();
    EXPECT_EQ(queued(row.topic), 0) << "a hint read is not shown again";
}

INSTANTIATE_TEST_SUITE_P(Table, Hints, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<HintRow>& info) { return std::string(info.param.name); });

}  // namespace
