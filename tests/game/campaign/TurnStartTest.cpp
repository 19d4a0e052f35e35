// The start of a turn and of a round without a window: every nation's strength measured again when
// a round opens, the hex a turn starts on and what it forgets, and the finance card agreeing with
// what the last turn paid into the treasury.
#include "game/ai/AIManager.h"
#include "game/app/Game.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/MapBackground.h"
#include "game/framework/GameStateStack.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexNode.h"
#include "game/world/UnitLite.h"
#include "tests/game/campaign/CampaignFixture.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <utility>

using namespace CampaignTest;
using WorldTest::hex;

namespace {

// The human (8) at (3, 3) with three cities; computer 3 at (1, 1); nation 20, a computer no human
// may choose, with two armies far off. A unit of type 0 is worth 10 at full strength and costs 10
// a turn to keep; a town hall costs 40.
class TurnStartTest : public CampaignFixture {
protected:
    static constexpr int kHuman = 8, kComputer = 3, kFar = 20;

    TurnStartTest()
    {
        GameStateStack::instance()->lockInput(false);
        WorldTest::adoptUnitTable(WorldTest::plainUnitTable(5, 5));
        WorldTest::adoptPlainUpkeep();
        makeMap(8, 6);
        addPlayer(kComputer);
        addPlayer(kHuman);
        PlayersManager::instance()->addPlayer(kFar, false);
        addArmy(kComputer, hex(1, 1), {0});
        humanArmy = addArmy(kHuman, hex(3, 3), {0, 0, 0});
        addArmy(kFar, hex(7, 0), {0, 0});
        addArmy(kFar, hex(7, 5), {0, 0});
        for (auto [x, y] : std::initializer_list<std::pair<int, int>>{{1, 4}, {5, 1}, {5, 4}})
            cities.push_back(addCity(kHuman, hex(x, y), {}, "Town"));
        for (City* city : cities)
            city->setPopulation(0);
        AIManager::instance()->resetRelationTables();
        openMapScreen(8, 6, rules, screen, background, scroller);
        // A nation's armies and cities take their turn (and the cities pay) when its turn ends.
        rules.addTurnListener(ArmiesManager::instance());
        rules.addTurnListener(CitiesManager::instance());
        const std::string texts = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<texts>"
                                  "<textgroup id=\"11\" count=\"70\"><text id=\"49\">Turn of %ls</text>"
                                  "<text id=\"69\">%d %d %d %d</text></textgroup></texts>\n";
        EXPECT_TRUE(TextsManager::instance()->textStore().parse(texts.data(), texts.size()));
    }
    ~TurnStartTest() override
    {
        screen.reset();
        scroller.reset();
        GameStateStack::instance()->lockInput(false);
    }
    static Player* nation(int key) { return PlayersManager::instance()->playerByKey(GameData::TribeKey(key)); }
    static ArmiesManager& armies() { return *ArmiesManager::instance(); }
    // The human ends the turn; frames until it is the human's again and the turn's cards are up.
    // `between` runs once while a computer plays.
    void passTheTurn(const std::function<void()>& between = nullptr)
    {
        dropCards();
        screen->turns().endTurn();
        bool ran = false;
        for (int i = 0; i < 300; ++i) {
            screen->stepFrame();
            const Player* current = screen->turns().currentPlayer();
            if (!ran && current && current != nation(kHuman)) {
                ran = true;
                if (between)
                    between();
            }
            if (ran && current == nation(kHuman) && !screen->turns().isEndTurnPending())
                return;
        }
        ADD_FAILURE() << "the turn did not come back to the human";
    }
    HexNode* selected() { return screen->interaction().selectedNode(); }
    HexNode* nodeOf(uint16_t position) { return map->nodeAtPos(position); }
    // The figures of the last finance card: income, building upkeep, army upkeep, net.
    std::vector<int> financeCard()
    {
        const auto& requests = RUSureDialog::instance()->requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            const auto* card = dynamic_cast<const BasicTextCard*>(it->card.get());
            if (!card || card->text().rfind(L"Turn of ", 0) != 0)
                continue;
            int income = 0, buildings = 0, upkeep = 0, net = 0;
            const std::wstring numbers = card->text().substr(card->text().find(L'\n') + 1);
            if (std::swscanf(numbers.c_str(), L"%d %d %d %d", &income, &buildings, &upkeep, &net) == 4)
                return {income, buildings, upkeep, net};
        }
        return {};
    }

    CampaignRules rules;
    std::unique_ptr<CampaignMapScreen> screen;
    std::unique_ptr<MapBackground> background;
    std::unique_ptr<MapScroller> scroller;
    Army* humanArmy = nullptr;
    std::vector<City*> cities;
};

TEST_F(TurnStartTest, AComputerNationNoHumanMayChooseShowsItsLossWhenTheNextRoundOpens)
{
    // As a campaign's set-up leaves them: every nation measured, nation 20 the strongest.
    AIManager::instance()->updateAllPlayers();
    armies().initStrengthRanking();
    Player* far = nation(kFar);
    const float before = far->totalArmyStrength();
    ASSERT_GT(before, nation(kHuman)->totalArmyStrength());
    EXPECT_EQ(armies().strengthRank(far), 0u);
    screen->turns().beginWithHumanPlayers(nation(kHuman), nullptr);
    // Nation 20 loses an army in the human's turn; the round that opens next shows it.
    armies().removeArmy(armies().armiesOf(kFar).front());
    passTheTurn();
    ASSERT_EQ(screen->turns().yearsClosed(), 1u);
    float left = 0.0f;
    for (Army* army : armies().armiesOf(kFar))
        left += army->strength();
    EXPECT_LT(far->totalArmyStrength(), before);
    EXPECT_FLOAT_EQ(far->totalArmyStrength(), left) << "the strength the diplomacy screen shows";
    EXPECT_EQ(armies().strengthRank(nation(kHuman)), 0u) << "the human's three units rank first now";
    EXPECT_EQ(armies().strengthRank(far), 1u);
}

TEST_F(TurnStartTest, ATurnStartsOnTheLastFinishedArmyOnceThenOnTheFirstCityWithNothingRemembered)
{
    const uint16_t firstCity = cities[0]->position();
    // A new campaign: the view and the selection on the first city.
    screen->turns().beginWithHumanPlayers(nation(kHuman), nullptr);
    EXPECT_EQ(selected(), nodeOf(firstCity)) << "the selection follows the view at the first turn";
    EXPECT_TRUE(nodeOf(firstCity)->flags() & HexNode::FlagSelected);

    // The army finished its moves: the next turn starts at it, and the mark is used up.
    humanArmy->finishTurn();
    passTheTurn();
    EXPECT_EQ(selected(), nodeOf(humanArmy->position()));
    EXPECT_EQ(armies().lastFinishedArmy(kHuman), nullptr) << "the last finished army is forgotten once used";
    passTheTurn();
    EXPECT_EQ(selected(), nodeOf(firstCity)) << "a turn with no army finished starts at the first city";

    // Chosen in one turn, by the keys or by a click, the army and the city are forgotten at the
    // turn change: the city keys start from the first city again.
    struct Choice {
        const char* how;
        std::function<void()> choose;
    };
    const Choice choices[] = {
        {"the city keys twice",
         [&] {
             screen->interaction().cycleCity(true);
             screen->interaction().cycleCity(true);
         }},
        {"a click on the second city",
         [&] { screen->interaction().onNodeClicked(nodeOf(cities[1]->position()), true); }},
    };
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.how);
        screen->interaction().cycleArmy(true);
        EXPECT_EQ(armies().selectedArmy(), humanArmy);
        choice.choose();
        EXPECT_EQ(selected(), nodeOf(cities[1]->position()));
        screen->interaction().cycleCity(true);
        EXPECT_EQ(selected(), nodeOf(cities[2]->position())) << "the keys go on from the city chosen";
        screen->interaction().cycleCity(false);
        EXPECT_EQ(selected(), nodeOf(cities[1]->position()));
        passTheTurn();
        EXPECT_EQ(armies().selectedArmy(), nullptr);
        screen->interaction().cycleCity(true);
        EXPECT_EQ(selected(), nodeOf(firstCity)) << "the keys start from the first city";
    }
}

TEST_F(TurnStartTest, TheFinanceCardTellsWhatTheLastTurnPaidIntoTheTreasury)
{
    struct Case {
        const char* nation;
        bool losesACity;  // taken while a computer plays, between the human's two turns
    };
    const Case cases[] = {{"a nation that keeps its cities", false}, {"a nation that loses a city", true}};
    screen->turns().beginWithHumanPlayers(nation(kHuman), nullptr);
    CitiesManager& manager = *CitiesManager::instance();
    const PlayersManager& players = *PlayersManager::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nation);
        manager.playerCities(kHuman).gold = std::min<uint16_t>(50, manager.playerCities(kHuman).goldCap);
        // What the panel says the turn will pay as it ends.
        const int income = manager.playerIncome(kHuman);
        const int net = income - int(players.turnExpenses(nation(kHuman)));
        const int gold = manager.playerCities(kHuman).gold;
        ASSERT_GT(gold + net, 0);
        ASSERT_LT(gold + net, int(manager.playerCities(kHuman).goldCap));
        const size_t held = manager.playerCities(kHuman).cities.size();
        passTheTurn([&] {
            if (c.losesACity)
                manager.transferCity(kComputer, manager.playerCities(kHuman).cities.front(),
                                     {.notifyAI = true, .rebuild = true, .skipMap = false});
        });
        ASSERT_EQ(manager.playerCities(kHuman).cities.size(), held - (c.losesACity ? 1 : 0));
        const int change = int(manager.playerCities(kHuman).gold) - gold;
        EXPECT_EQ(change, net);
        const std::vector<int> card = financeCard();
        ASSERT_EQ(card.size(), 4u) << "no finance card";
        EXPECT_EQ(card[0], income);
        EXPECT_EQ(card[3], change) << "the treasury went from " << gold << " to " << gold + change;
        EXPECT_EQ(card[0] - card[1] - card[2], card[3]);
    }
}

}  // namespace
