// City orders on the campaign map without a window: the city screen's request acted on when it
// pops back to the map, the city menu's rows by the city and the player's means, the orders of
// those rows and their refusals, spying on cities, and where a click from a selected city leads.
#include "engine/core/GameRandom.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/CampaignSubScreens.h"
#include "game/campaign/MapBackground.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/ContextMenuManager.h"
#include "tests/game/campaign/CampaignFixture.h"

#include <functional>
#include <string>

using namespace CampaignTest;
using WorldTest::hex;

namespace {

// A screen that does nothing; the map's stand-in at the bottom of the stack, which acts on its
// mode's sub-screen when it is the top again, as the map does on its enter.
class Underneath : public IGameState {
public:
    explicit Underneath(std::function<void()> onReturn) : onReturn_(std::move(onReturn)) {}
    void create() override {}
    void destroy() override {}
    void enter() override
    {
        if (entered_++ && onReturn_)
            onReturn_();
    }
    void leave() override {}
    void handleInput() override {}
    void render() override {}
    void update() override {}

private:
    std::function<void()> onReturn_;
    int entered_ = 0;
};

// A sub-screen that runs its action on its first update and pops itself.
class ActingScreen : public Underneath {
public:
    explicit ActingScreen(std::function<void()> act) : Underneath(nullptr), act_(std::move(act)) {}
    void update() override
    {
        if (act_)
            act_();
        act_ = nullptr;
        GameStateStack::instance()->pop(1);
    }

private:
    std::function<void()> act_;
};

// What the makers were given.
struct Opened {
    std::string screen;
    City* city = nullptr;
    CityAction* action = nullptr;
    uint8_t viewOnly = 0;
    CampaignMapScreenController* controller = nullptr;
    Army* army = nullptr;
    uint8_t flag = 0;
    CampaignSubScreens::ArmiesManagementArgs management;
};

// Computer 3 (id 0) and human 8 (id 1); the human's city at (4, 3), the computer's at (1, 1)
// and (6, 1).
class CityOrdersTest : public CampaignFixture {
protected:
    CityOrdersTest()
    {
        openNationsMap({3, 8}, rules, screen, background, scroller);
        const std::string texts =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<texts><textgroup id=\"0\" count=\"80\">"
            "<text id=\"1\">Cancel</text><text id=\"5\">Open</text><text id=\"14\">Garrison</text>"
            "<text id=\"46\">Raise</text><text id=\"74\">Spy city</text><text id=\"75\">Spy all</text>"
            "</textgroup><textgroup id=\"11\" count=\"70\">"
            "<text id=\"5\">limit</text><text id=\"7\">caught</text><text id=\"16\">spied</text>"
            "<text id=\"33\">empty</text><text id=\"62\">spy?</text><text id=\"64\">cannot spy</text>"
            "</textgroup></texts>\n";
        EXPECT_TRUE(TextsManager::instance()->textStore().parse(texts.data(), texts.size()));
        ContextMenuManager::instance();
        own = addCity(8, hex(4, 3));
        foreign = addCity(3, hex(1, 1));
        other = addCity(3, hex(6, 1));
        own->garrison().addUnit(std::make_unique<UnitLite>(8, 0, 0, 10), true);
        foreign->garrison().addUnit(std::make_unique<UnitLite>(3, 0, 0, 10), true);
        CampaignSubScreens::Makers makers;
        makers.city = [this](City* city, CityAction* action, uint8_t viewOnly, CampaignMapScreenController* c) {
            Opened o;
            o.screen = "city";
            o.city = city;
            o.action = action;
            o.viewOnly = viewOnly;
            o.controller = c;
            opened.push_back(o);
            return new ActingScreen(cityRequest);
        };
        makers.armiesSpy = [this](Army* army, uint8_t fromCity) {
            Opened o;
            o.screen = "spy";
            o.army = army;
            o.flag = fromCity;
            opened.push_back(o);
            return new ActingScreen(nullptr);
        };
        makers.armiesManagement = [this](const CampaignSubScreens::ArmiesManagementArgs& args,
                                         std::unique_ptr<Army> newArmy) {
            kept = std::move(newArmy);
            Opened o;
            o.screen = "management";
            o.management = args;
            opened.push_back(o);
            return new ActingScreen(nullptr);
        };
        CampaignSubScreens::setMakers(std::move(makers));
        GameStateStack::instance()->push(new Underneath([this] { screen->currentMode()->onReturn(); }));
    }
    ~CityOrdersTest() override
    {
        GameStateStack::destroy();
        CampaignSubScreens::setMakers({});
        ContextMenuManager::destroy();
        TutorialHintsManager::destroy();
        screen.reset();
        GameStateStack::instance()->lockInput(false);
    }
    void begin()
    {
        screen->turns().beginWithHumanPlayers(human(), nullptr);
        screen->enterDefaultMode();
    }
    static Player* human() { return PlayersManager::instance()->playerByKey(GameData::TribeKey(8)); }
    // The sub-screen on top acts and pops back to the map, as in a frame of the game.
    static void subScreenReturns()
    {
        GameStateStack::HeldChanges held(*GameStateStack::instance());
        GameStateStack::instance()->current()->update();
    }
    static size_t cards() { return RUSureDialog::instance()->requests().size(); }
    static std::wstring lastCard()
    {
        return static_cast<const BasicTextCard&>(*RUSureDialog::instance()->requests().back().card).text();
    }
    static void okLastCard()
    {
        const RUSureDialogRequest& card = RUSureDialog::instance()->requests().back();
        card.okCallback();
    }
    static ContextMenuLevel* menu() { return ContextMenuManager::instance()->topLevel(); }
    // The open menu's rows: "caption" for a row that cannot be chosen, "(grey)" after a greyed one.
    static std::vector<std::wstring> rows()
    {
        std::vector<std::wstring> list;
        if (!menu())
            return list;
        for (size_t i = 0; i < menu()->rowCount(); ++i) {
            const ContextMenuOption* row = menu()->row(i);
            std::wstring text = row->text() ? row->text()->text() : L"";
            if (row->secondText() && !row->secondText()->text().empty())
                text += L" " + row->secondText()->text();
            if (!(row->flags & ContextMenuOption::Choosable))
                text += L" (caption)";
            else if (row->flags & ContextMenuOption::Greyed)
                text += L" (grey)";
            list.push_back(text);
        }
        return list;
    }
    // Chooses the menu row that starts with the text.
    static void choose(const std::wstring& text)
    {
        for (size_t i = 0; menu() && i < menu()->rowCount(); ++i)
            if (menu()->row(i)->text() && menu()->row(i)->text()->text() == text) {
                ContextMenuOption* row = menu()->row(i);
                row->setHighlighted(true);
                row->click();
                return;
            }
        ADD_FAILURE() << "no row " << std::string(text.begin(), text.end());
    }
    static void nextRollIs(uint32_t roll)
    {
        for (uint16_t seed = 0; seed < 1000; ++seed) {
            Kestra::GameRandom::setState(1, 1, seed, 3);
            if (Kestra::GameRandom::next() % 100 == roll) {
                Kestra::GameRandom::setState(1, 1, seed, 3);
                return;
            }
        }
        FAIL() << "no state gives " << roll;
    }
    HexNode* nodeOf(const City* city) { return map->nodeAtPos(city->position()); }

    CampaignRules rules;
    std::unique_ptr<CampaignMapScreen> screen;
    std::unique_ptr<MapBackground> background;
    std::unique_ptr<MapScroller> scroller;
    City *own = nullptr, *foreign = nullptr, *other = nullptr;
    std::vector<Opened> opened;
    std::function<void()> cityRequest;
    std::unique_ptr<Army> kept;
};

TEST_F(CityOrdersTest, TheCityScreenLeavesItsRequestAndTheMapActsOnItWhenItPops)
{
    begin();
    ActionQueue& queue = const_cast<ActionQueue&>(screen->actionQueue());
    CityManagementMode& mode = screen->cityManagementMode();
    struct Case {
        void (CityAction::*request)();
        const char* next;
    } const cases[] = {{&CityAction::requestRaiseArmy, "positioning"},
                       {&CityAction::requestViewGarrison, "peek order"},
                       {&CityAction::requestClose, "default"},
                       {&CityAction::clearCloseRequest, "split order"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        queue.clear();
        opened.clear();
        if (own->isGarrisonEmpty())
            own->garrison().addUnit(std::make_unique<UnitLite>(8, 0, 0, 10), true);
        cityRequest = [&] { (mode.*c.request)(); };
        screen->enterCityManagementMode(own, 0);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].city, own);
        EXPECT_EQ(opened[0].action, static_cast<CityAction*>(&mode));
        EXPECT_EQ(opened[0].controller, static_cast<CampaignMapScreenController*>(screen.get()));
        EXPECT_EQ(screen->currentMode(), &mode);
        subScreenReturns();
        EXPECT_EQ(GameStateStack::instance()->size(), 1u);
        const std::string next = c.next;
        if (next == "positioning") {
            EXPECT_EQ(screen->currentMode(), &screen->positioningMode());
            EXPECT_TRUE(own->isGarrisonEmpty());
            screen->positioningMode().cancel();
            EXPECT_EQ(own->garrisonSize(), 1u) << "the units went back";
        } else if (next == "default") {
            EXPECT_EQ(screen->currentMode(), &screen->defaultMode());
            EXPECT_TRUE(queue.empty());
        } else {
            ASSERT_EQ(queue.size(), 1u);
            const auto* go = dynamic_cast<const GoToGarrisonAction*>(queue.at(0));
            ASSERT_NE(go, nullptr);
            EXPECT_EQ(go->isPeek(), next == "peek order");
        }
    }
    // Without a city screen the map stays in its default mode and nothing is pushed.
    CampaignSubScreens::setMakers({});
    screen->enterCityManagementMode(own, 0);
    EXPECT_EQ(screen->currentMode(), &screen->defaultMode());
    EXPECT_EQ(GameStateStack::instance()->size(), 1u);
}

TEST_F(CityOrdersTest, TheCityMenuOffersItsRowsByTheCityAndThePlayersMeans)
{
    begin();
    // The computer has one city more, so that knowing one is not knowing all.
    Player* computer = PlayersManager::instance()->playerByKey(GameData::TribeKey(3));
    struct Case {
        const char* what;
        City* city;
        bool spied;
        bool allKnown;
        uint16_t gold;
        std::vector<std::wstring> rows;
    } const cases[] = {
        {"own city", own, false, false, 0, {L"Open", L"Garrison", L"Raise", L"Cancel"}},
        {"hidden, 150 gold", foreign, false, false, 150,
         {L"Spy city 150 (caption)", L"Spy all 400 (caption)", L"Cancel"}},
        {"hidden, 151 gold", foreign, false, false, 151, {L"Spy city 150", L"Spy all 400 (caption)", L"Cancel"}},
        {"hidden, 401 gold", foreign, false, false, 401, {L"Spy city 150", L"Spy all 400", L"Cancel"}},
        {"spied, 400 gold", foreign, true, false, 400, {L"Open", L"Garrison", L"Spy all 400 (caption)", L"Cancel"}},
        {"spied, 401 gold", foreign, true, false, 401, {L"Open", L"Garrison", L"Spy all 400", L"Cancel"}},
        {"every city known", foreign, true, true, 1000, {L"Open", L"Garrison", L"Cancel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.spied)
            foreign->addSpiedBy(human());
        if (c.allKnown)
            computer->revealCitiesTo(human());
        human()->setGold(c.gold);
        screen->enterDefaultMode();
        screen->interaction().clickNode(nodeOf(c.city), false);
        EXPECT_EQ(screen->interaction().currentInteraction(), &screen->interaction().cityInteraction());
        EXPECT_EQ(rows(), c.rows);
        ContextMenuManager::instance()->closeAll();
    }

    // The own city's garrison rows turn grey with an empty garrison, raising alone at the limit
    // of armies (28 cities: 3 armies for one).
    own->garrison().releaseUnits();
    screen->interaction().clickNode(nodeOf(own), false);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Open", L"Garrison (grey)", L"Raise (grey)", L"Cancel"}));
    own->garrison().addUnit(std::make_unique<UnitLite>(8, 0, 0, 10), true);
    for (int i = 0; i < 25; ++i)
        addCity(3, hex(40 + i, 40));
    for (int x : {0, 1, 2})
        addArmy(8, hex(x, 5), {0});
    ASSERT_FALSE(ArmiesManager::instance()->canRaiseArmy(8));
    screen->interaction().clickNode(nodeOf(own), false);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Open", L"Garrison", L"Raise (grey)", L"Cancel"}));
    // The greyed row still answers: message 5 (after the hint on raising armies), and the
    // garrison stays.
    const size_t before = cards();
    choose(L"Raise");
    ASSERT_GT(cards(), before);
    EXPECT_EQ(lastCard(), L"limit");
    EXPECT_EQ(own->garrisonSize(), 1u);
    EXPECT_EQ(screen->interaction().currentInteraction(), &screen->interaction());

    // Cities managed by hand: a secondary click selects the city but opens no menu and hands
    // back to the plain interaction.
    GameModeSettings::instance()->setAutoCityManagement(false);
    ContextMenuManager::instance()->closeAll();
    screen->interaction().clickNode(nodeOf(own), false);
    EXPECT_FALSE(ContextMenuManager::instance()->isOpen());
    EXPECT_EQ(screen->interaction().currentInteraction(), &screen->interaction());
    GameModeSettings::instance()->setAutoCityManagement(true);
}

TEST_F(CityOrdersTest, OrdersOpenTheCityRaiseArmiesAndShowGarrisonsOrSayWhyNot)
{
    Army* first = addArmy(8, hex(0, 5), {0});
    addArmy(8, hex(1, 5), {0});
    begin();
    // A primary click selects the own city, a second opens it for management.
    cityRequest = [&] { screen->cityManagementMode().requestClose(); };
    screen->interaction().clickNode(nodeOf(own), true);
    EXPECT_TRUE(opened.empty());
    screen->interaction().clickNode(nodeOf(own), true);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].city, own);
    EXPECT_EQ(opened[0].viewOnly, 0);
    subScreenReturns();
    EXPECT_EQ(screen->currentMode(), &screen->defaultMode());

    // Raising: the garrison leaves as a new army named as the owner's third, to be placed; it has
    // movement only while the city has not used its garrison this turn.
    own->garrison().addUnit(std::make_unique<UnitLite>(8, 1, 0, 10), true);
    for (bool fresh : {true, false}) {
        SCOPED_TRACE(fresh);
        if (own->isGarrisonEmpty())
            for (int type : {0, 1})
                own->garrison().addUnit(std::make_unique<UnitLite>(8, type, 0, 10), true);
        own->setFlag(City::FlagGarrisonFresh, fresh);
        screen->interaction().clickNode(nodeOf(own), false);
        choose(L"Raise");
        ASSERT_EQ(screen->currentMode(), &screen->positioningMode());
        const Army* raised = screen->positioningMode().army();
        ASSERT_NE(raised, nullptr);
        EXPECT_EQ(raised->name(), TextsManager::ordinal(3));
        EXPECT_EQ(raised->unitCount(), 2u);
        EXPECT_TRUE(own->isGarrisonEmpty());
        EXPECT_EQ(raised->movementLeft() > 0, fresh);
        EXPECT_FALSE(screen->positioningMode().candidates().empty());
        if (fresh) {
            screen->positioningMode().cancel();
            EXPECT_EQ(own->garrisonSize(), 2u);
        } else {
            screen->positioningMode().pressAt(screen->positioningMode().candidates().front());
            EXPECT_EQ(ArmiesManager::instance()->armiesOf(8).size(), 3u);
        }
    }
    // An empty garrison: message 33 for raising and for managing, nothing pushed.
    ASSERT_TRUE(own->isGarrisonEmpty());
    for (const wchar_t* row : {L"Raise", L"Garrison"}) {
        const size_t before = cards();
        screen->interaction().clickNode(nodeOf(own), false);
        choose(row);
        ASSERT_EQ(cards(), before + 1);
        EXPECT_EQ(lastCard(), L"empty");
        EXPECT_EQ(screen->currentMode(), &screen->defaultMode());
    }
    EXPECT_EQ(opened.size(), 1u);

    // Managing a garrison: the army management screen with a new empty army of the owner beside
    // it, handed over to the screen.
    own->garrison().addUnit(std::make_unique<UnitLite>(8, 0, 0, 10), true);
    screen->interaction().clickNode(nodeOf(own), false);
    choose(L"Garrison");
    ASSERT_EQ(opened.size(), 2u);
    const CampaignSubScreens::ArmiesManagementArgs& args = opened[1].management;
    EXPECT_EQ(args.first, &own->garrison());
    ASSERT_NE(args.second, nullptr);
    EXPECT_EQ(args.second, kept.get());
    EXPECT_EQ(args.second->owner(), 8);
    EXPECT_EQ(args.second->unitCount(), 0u);
    EXPECT_EQ(args.city, own);
    EXPECT_EQ(args.controller, static_cast<CampaignMapScreenController*>(screen.get()));
    EXPECT_EQ(args.placement, 1);
    EXPECT_EQ(args.fromMap, 1);
    EXPECT_EQ(screen->interaction().currentInteraction(), &screen->interaction());
    subScreenReturns();

    // A foreign city the player knows: a primary click opens it view-only, its garrison row shows
    // the spy screen.
    foreign->addSpiedBy(human());
    screen->interaction().clickNode(nodeOf(foreign), true);
    screen->interaction().clickNode(nodeOf(foreign), true);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2].city, foreign);
    EXPECT_EQ(opened[2].viewOnly, 1);
    subScreenReturns();
    screen->interaction().clickNode(nodeOf(foreign), false);
    choose(L"Garrison");
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[3].screen, "spy");
    EXPECT_EQ(opened[3].army, &foreign->garrison());
    subScreenReturns();
    EXPECT_TRUE(isRegisteredArmy(WorldServices::fromSingletons(), first));
}

TEST_F(CityOrdersTest, SpyingOnCitiesPaysAndSucceedsBelowItsChanceAndACaughtSpyAngersTheComputer)
{
    begin();
    // 150 gold is not above the cost: the click says so and nothing is paid.
    City* poor = addCity(3, hex(5, 5));
    human()->setGold(150);
    screen->enterDefaultMode();
    screen->interaction().clickNode(nodeOf(poor), true);
    screen->interaction().clickNode(nodeOf(poor), true);
    EXPECT_EQ(lastCard(), L"cannot spy");
    EXPECT_EQ(human()->gold(), 150);

    AIManager* ai = AIManager::instance();
    // Each case spies on a city of its own; knowing all comes last, as it cannot be undone.
    struct Case {
        bool allCities;
        uint32_t roll;
        bool success;
        uint16_t cost;
        float attitude;  // of computer 3 and the human afterwards, from 0 at peace
        uint16_t at;
    } const cases[] = {{false, 74, true, 150, 0.0f, hex(6, 4)},
                       {false, 75, false, 150, -10.0f, hex(7, 4)},
                       {true, 60, false, 400, -15.0f, hex(6, 5)},
                       {true, 59, true, 400, 0.0f, hex(2, 5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "all " << c.allCities << " roll " << c.roll);
        City* target = addCity(3, c.at);
        ASSERT_NE(nodeOf(target), nullptr);
        ai->setRelationState(0, 1, 0);
        ai->setAttitude(0, 1, 0.0f);
        human()->setGold(1000);
        screen->enterDefaultMode();
        screen->interaction().clickNode(nodeOf(target), true);
        ASSERT_EQ(screen->interaction().currentInteraction(), &screen->interaction().cityInteraction());
        EXPECT_FALSE(screen->interaction().cityInteraction().isVisible());
        nextRollIs(c.roll);
        if (c.allCities) {
            screen->interaction().clickNode(nodeOf(target), false);
            choose(L"Spy all");
        } else {
            // The second primary click asks first.
            screen->interaction().clickNode(nodeOf(target), true);
            EXPECT_EQ(lastCard(), L"spy?");
            okLastCard();
        }
        EXPECT_EQ(human()->gold(), 1000 - c.cost);
        EXPECT_EQ(lastCard(), c.success ? L"spied" : L"caught");
        EXPECT_EQ(target->isVisibleTo(human()), c.success);
        EXPECT_EQ(other->isVisibleTo(human()), c.success && c.allCities);
        EXPECT_FLOAT_EQ(ai->attitude(0, 1), c.attitude);
        if (c.success && !c.allCities) {
            // Still selected, now known: the same click opens it view-only.
            opened.clear();
            screen->interaction().clickNode(nodeOf(target), true);
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].viewOnly, 1);
            subScreenReturns();
        }
    }

}

TEST_F(CityOrdersTest, AClickFromASelectedCitySelectsWhatItHits)
{
    Army* ownArmy = addArmy(8, hex(2, 4), {0});
    addArmy(3, hex(5, 5), {0});
    foreign->addSpiedBy(human());
    begin();
    CityInteractionMode& mode = screen->interaction().cityInteraction();
    struct Case {
        const char* what;
        uint16_t hex;
        bool primary;
        const char* interaction;
        bool visible;
        bool spying;
        bool menuOpen;
    } const cases[] = {
        {"own army", hex(2, 4), true, "army", false, false, false},
        {"known foreign city", hex(1, 1), true, "city", true, false, false},
        {"known foreign city, menu", hex(1, 1), false, "city", true, true, true},
        {"hidden foreign city", hex(6, 1), true, "city", false, true, false},
        {"foreign army", hex(5, 5), true, "plain", false, false, false},
        {"nothing", hex(3, 0), true, "plain", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContextMenuManager::instance()->closeAll();
        screen->enterDefaultMode();
        screen->interaction().clickNode(nodeOf(own), true);
        ASSERT_EQ(screen->interaction().currentInteraction(), &mode);
        screen->interaction().clickNode(map->nodeAtPos(c.hex), c.primary);
        const std::string interaction = c.interaction;
        if (interaction == "army") {
            EXPECT_EQ(screen->interaction().currentInteraction(), &screen->interaction().armyInteraction());
            EXPECT_EQ(screen->interaction().selectedArmy(), ownArmy);
        } else if (interaction == "city") {
            EXPECT_EQ(screen->interaction().currentInteraction(), &mode);
            EXPECT_EQ(mode.selectedNode(), map->nodeAtPos(c.hex));
            EXPECT_EQ(mode.isVisible(), c.visible);
            EXPECT_EQ(mode.offersSpying(), c.spying);
        } else {
            EXPECT_EQ(screen->interaction().currentInteraction(), &screen->interaction());
        }
        EXPECT_EQ(ContextMenuManager::instance()->isOpen(), c.menuOpen);
    }
    EXPECT_TRUE(TutorialHintsManager::instance()->wasShown(24)) << "the hidden city's hint";

    // A left click on a city the player sees into offers no spying there, though its owner has a
    // city the player has not seen and the gold would pay: the menu a right click on it then
    // opens has no spy row. A right click from the own city offers it.
    human()->setGold(1000);
    for (const bool primary : {true, false}) {
        SCOPED_TRACE(primary ? "left click" : "right click");
        ContextMenuManager::instance()->closeAll();
        screen->enterDefaultMode();
        screen->interaction().clickNode(nodeOf(own), true);
        screen->interaction().clickNode(nodeOf(foreign), primary);
        ContextMenuManager::instance()->closeAll();
        screen->interaction().clickNode(nodeOf(foreign), false);
        const std::vector<std::wstring> expected =
            primary ? std::vector<std::wstring>{L"Open", L"Garrison", L"Cancel"}
                    : std::vector<std::wstring>{L"Open", L"Garrison", L"Spy all 400", L"Cancel"};
        EXPECT_EQ(rows(), expected);
    }
}

}  // namespace
