// Players: who is alive, the turn order and its rounds, the nothing-left-to-do notice, turn
// finances and their card, colours and neighbours.
#include "tests/game/world/WorldFixture.h"

#include "game/ai/AIPlayer.h"
#include "game/campaign/FinanceReport.h"
#include "game/ui/BasicTextCard.h"
#include "game/world/TurnListener.h"

using namespace WorldTest;

namespace {

class PlayersTest : public WorldFixture {
protected:
    static PlayersManager& players() { return *PlayersManager::instance(); }
    // Players of keys 10, 11, ... with the given ones alive (a city each).
    void registry(const std::vector<bool>& alive)
    {
        makeMap(16, 2);
        for (size_t i = 0; i < alive.size(); ++i) {
            addPlayer(int(10 + i));
            if (alive[i])
                addCity(int(10 + i), hex(int(i), 0));
        }
    }
    static Player* id(uint8_t n) { return players().playerById(n); }
};

class CountingListener : public TurnListener {
public:
    void showAllDoneNotice() override { ++notices; }
    int notices = 0;
};

}  // namespace

TEST_F(PlayersTest, TheTurnOrderGoesToTheNextLivingPlayerAndRoundsCountTheComputersLeft)
{
    const struct {
        const char* name;
        std::vector<bool> alive;
        std::vector<uint8_t> humans;
        uint8_t opener;
        uint8_t from;
        uint8_t next;
        bool opens;
        uint8_t computersLeft;
    } cases[] = {
        {"1 dead: 0 goes to 2", {true, false, true}, {}, 0, 0, 2, true, 0},
        {"1 dead: 2 goes to 0", {true, false, true}, {}, 0, 2, 0, false, 1},
        {"all others dead: 0 stays", {true, false, false}, {}, 0, 0, 0, true, 0},
        {"a dead opener hands the round on", {false, true, true}, {}, 0, 1, 2, true, 0},
        {"computers before the opener", {true, true, true, true}, {1}, 0, 1, 2, false, 2},
        {"every player dead: one lap", {false, false, false}, {}, 1, 0, 0, false, 1},
    };
    for (const auto& c : cases) {
        destroyServices();
        registry(c.alive);
        for (uint8_t h : c.humans)
            players().makeHuman(id(h));
        players().setRoundStartPlayer(id(c.opener));
        EXPECT_EQ(players().nextLivingPlayer(id(c.from)), id(c.next)) << c.name;
        EXPECT_EQ(players().opensRound(id(c.from)), c.opens) << c.name;
        EXPECT_EQ(players().aiPlayersLeftInRound(id(c.from)), c.computersLeft) << c.name;
    }
    destroyServices();
    registry({false, true});
    EXPECT_EQ(players().nextLivingPlayer(nullptr), id(0));  // even when 0 is dead
    destroyServices();
    EXPECT_EQ(players().nextLivingPlayer(nullptr), nullptr);
}

TEST_F(PlayersTest, TheRegistryIgnoresRepeatsAndAnswersOutOfRange)
{
    registry({true, true});
    EXPECT_EQ(players().addPlayer(10, false), nullptr);
    EXPECT_EQ(players().playerCount(), 2);
    players().makeHuman(id(1));
    players().makeHuman(id(1));
    EXPECT_EQ(players().humanPlayers().size(), 1u);
    EXPECT_EQ(players().aiPlayers().size(), 1u);
    EXPECT_FALSE(players().isAIId(1));
    EXPECT_TRUE(players().isAIId(0));
    EXPECT_FALSE(players().isAIId(2));
    EXPECT_EQ(players().humanIndexOf(id(0)), 1);  // absent: the list's length
    EXPECT_EQ(players().findAIPlayer(id(0)), players().aiPlayerById(0));
    EXPECT_EQ(players().findAIPlayer(id(1)), nullptr);
    EXPECT_EQ(players().idOfKey(99), PlayersManager::kNone);
    EXPECT_NE(dynamic_cast<AIPlayer*>(id(1)), nullptr);  // every player is made a computer player
    EXPECT_EQ(players().livingHumanCount(), 1);
    EXPECT_EQ(players().livingAICount(), 1);
    EXPECT_EQ(players().countCitiesOnlyPlayers(), 2);
    addArmy(10, hex(0, 1), {0});
    EXPECT_EQ(players().countCitiesOnlyPlayers(), 1);
    CitiesManager::instance()->clearCities();
    CitiesManager::instance()->playerCities(11).gold = 50;
    EXPECT_FALSE(players().isAliveByKey(11));  // gold alone keeps nobody alive
    EXPECT_TRUE(players().isAliveByKey(10));
}

TEST_F(PlayersTest, TheNoticeComesOnceWhenNoArmyIsUntouchedAndNoCityIdle)
{
    makeMap(6, 2);
    Player* human = addPlayer(1);
    players().makeHuman(human);
    CountingListener listener;
    players().checkNothingLeftToDo(human);  // no listener yet: nothing
    players().setTurnListener(&listener);
    Army* army = addArmy(1, hex(0, 0), {0});
    players().checkNothingLeftToDo(human);
    EXPECT_EQ(listener.notices, 0);  // an untouched army
    army->spendMovement(1);
    players().checkNothingLeftToDo(human);
    EXPECT_EQ(listener.notices, 1);
    players().checkNothingLeftToDo(human);
    EXPECT_EQ(listener.notices, 1);  // once a turn
    players().resetTurnNotice();
    addCity(1, hex(3, 0));  // idle, not captured: the notice waits
    players().checkNothingLeftToDo(human);
    EXPECT_EQ(listener.notices, 1);
    EXPECT_FALSE(players().isNoticeRaised());
    players().clear();
    EXPECT_EQ(players().turnListener(), nullptr);
}

TEST_F(PlayersTest, FinancesTruncateEachUpkeepAndTheCardShowsADeficitAsNegative)
{
    const std::string texts = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<texts>"
                              "<textgroup id=\"11\" count=\"70\"><text id=\"49\">Turn of %ls</text>"
                              "<text id=\"69\">%d %d %d %d</text></textgroup>"
                              "<textgroup id=\"8\" count=\"44\"><text id=\"1\">Media</text></textgroup></texts>\n";
    ASSERT_TRUE(TextsManager::instance()->textStore().parse(texts.data(), texts.size()));
    UnitCostTable costs;
    costs[0] = UnitCost{10, 1, 1};
    BuildingSpecTable specs;
    specs[0].levelCount = 1;
    specs[0].gold = {40, 0, 0};
    CitiesManager::instance()->adoptTables({}, specs, costs);
    makeMap(16, 3);
    Player* human = addPlayer(1);
    players().makeHuman(human);
    GameModeSettings::instance()->setDifficulty(0);
    for (int i = 0; i < 7; ++i)
        addArmy(1, hex(i, 0), {0});  // 7 armies of upkeep 10
    City* city = addCity(1, hex(0, 2));
    city->setPopulation(0);  // it earns only its base income of 5
    for (int i = 0; i < 5; ++i)
        city->garrison().addUnit(std::make_unique<UnitLite>(1, 0, 0, 10), true);  // 50 gold of garrison
    // 70 x 0.1 = 7; 40 x 0.025 = 1; 50 x 0.035 = 1.75 -> 1.
    EXPECT_EQ(players().turnExpenses(human), 9);
    players().computeFinances(human);
    const PlayersManager::Finances* f = players().finances(human->id());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->armyUpkeep, 7);
    EXPECT_EQ(f->buildingUpkeep, 1);
    EXPECT_EQ(f->garrisonUpkeep, 1);
    EXPECT_EQ(f->net(), 5 - 9);
    showFinanceReport(human, true);
    const auto& requests = RUSureDialog::instance()->requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto* card = dynamic_cast<const BasicTextCard*>(requests.front().card.get());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->text(), L"Turn of Media\n5 1 8 -4");
    EXPECT_TRUE(requests.front().opaqueBackdrop);
    EXPECT_EQ(requests.front().mode, RUSureDialogRequest::OkOnly);

    GameModeSettings::instance()->setDifficulty(1);
    EXPECT_EQ(players().turnExpenses(human), 14 + 2 + 3);
    Player* computer = addPlayer(2);
    EXPECT_EQ(players().turnExpenses(computer), 0);
    showFinanceReport(computer, false);  // no record: no card
    EXPECT_EQ(requests.size(), 1u);
    players().clear();  // the records go with the players
    addPlayer(3);
    EXPECT_EQ(players().finances(0), nullptr);
}

TEST_F(PlayersTest, ColoursAndNeighboursAcrossTerritoryEdges)
{
    EXPECT_EQ(tribeColour(0), (TribeColour{56, 101, 182, 127}));
    EXPECT_EQ(tribeColour(15), (TribeColour{77, 114, 70, 127}));
    EXPECT_EQ(tribeColour(16), (TribeColour{255, 255, 255, 255}));
    EXPECT_TRUE(hexPositionLess(hex(1, 9), hex(2, 0)));
    EXPECT_FALSE(hexPositionLess(hex(2, 0), hex(1, 9)));

    HexMap& m = makeMap(9, 3);
    Player* west = addPlayer(30);
    Player* middle = addPlayer(20);
    Player* east = addPlayer(10);
    addCity(20, hex(4, 1), {hex(3, 0), hex(4, 0), hex(5, 0), hex(3, 1), hex(4, 1), hex(3, 2), hex(4, 2), hex(5, 2)});
    addCity(10, hex(7, 1), {hex(6, 0), hex(7, 0), hex(8, 0), hex(5, 1), hex(6, 1), hex(7, 1), hex(6, 2)});
    addCity(30, hex(1, 1), {hex(0, 0), hex(1, 0), hex(2, 0), hex(0, 1), hex(1, 1), hex(2, 1)});
    CitiesManager::instance()->indexCities();
    EXPECT_EQ(middle->neighbourPlayers(m), (std::vector<Player*>{west, east}));
    EXPECT_EQ(west->neighbourPlayers(m), std::vector<Player*>{middle});
}
