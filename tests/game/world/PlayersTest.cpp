// Players: who is alive, the turn order and its rounds, the nothing-left-to-do notice, colours and
// neighbours (the registry's computer players are in tests/game/ai/WorldReportsTest.cpp, the turn
// finances and their card in tests/game/campaign/FinanceReportTest.cpp); a tribe key and a
// registry id cannot stand in for each other where a player is made or looked up; the registries
// reach each other as they are, one made again among them.
#include "tests/game/world/WorldKits.h"

#include "game/world/Army.h"
#include "game/world/City.h"
#include "game/world/PlayersManager.h"
#include "game/world/TurnListener.h"

#include <array>
#include <memory>
#include <type_traits>
#include <utility>

using namespace WorldTest;

namespace {

using PlayersTest = PlayersFixture;

static_assert(std::is_constructible_v<Player, GameData::PlayerId, GameData::TribeKey>);
static_assert(!std::is_constructible_v<Player, GameData::TribeKey, GameData::PlayerId>);
static_assert(!std::is_constructible_v<Player, int, int>);

// The registry's look-ups take a tribe key or a player id of its own type: a plain number, the
// other type, or what the other look-up hands back does not compile.
template <class Arg>
concept FindsById = requires(const PlayersManager& players, Arg arg) { players.playerById(arg); };
template <class Arg>
concept FindsByKey = requires(const PlayersManager& players, Arg arg) { players.playerByKey(arg); };
template <class Arg>
concept GivesIdOf = requires(const PlayersManager& players, Arg arg) { players.idOfKey(arg); };
using IdOfKey = decltype(std::declval<const PlayersManager&>().idOfKey(GameData::TribeKey(0)));
using OwnerKey = decltype(std::declval<const City&>().ownerKey());
using ArmyOwner = decltype(std::declval<const Army&>().owner());
static_assert(FindsById<GameData::PlayerId> && FindsById<IdOfKey>);
static_assert(!FindsById<GameData::TribeKey> && !FindsById<int> && !FindsById<uint8_t> && !FindsById<OwnerKey>);
static_assert(FindsByKey<GameData::TribeKey> && FindsByKey<OwnerKey> && FindsByKey<ArmyOwner>);
static_assert(!FindsByKey<GameData::PlayerId> && !FindsByKey<int> && !FindsByKey<IdOfKey>);
static_assert(GivesIdOf<GameData::TribeKey> && !GivesIdOf<GameData::PlayerId> && !GivesIdOf<int>);
template <class Arg>
concept AsksIfHuman = requires(const PlayersManager& players, Arg arg) { players.isHumanKey(arg); };
static_assert(AsksIfHuman<GameData::TribeKey> && AsksIfHuman<OwnerKey> && AsksIfHuman<ArmyOwner>);
static_assert(!AsksIfHuman<int> && !AsksIfHuman<GameData::PlayerId>);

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

TEST_F(PlayersTest, WithNoAIRegisteredTheRegistryMakesPlainComputerPlayers)
{
    registry({true, true, true});
    EXPECT_EQ(players().playerCount(), 3);
    EXPECT_EQ(players().computerPlayers(), (std::vector<Player*>{id(0), id(1), id(2)}));
    EXPECT_TRUE(players().aiPlayers().empty());
    EXPECT_EQ(players().findAIPlayer(id(0)), nullptr);
    EXPECT_EQ(players().addPlayer(11, true), nullptr);  // a key already registered
    players().makeHuman(id(1));
    EXPECT_EQ(players().humanPlayers(), std::vector<Player*>{id(1)});
    EXPECT_EQ(players().computerPlayers(), (std::vector<Player*>{id(0), id(2)}));
    EXPECT_TRUE(players().isAIId(2));
    EXPECT_FALSE(players().isAIId(1));
    EXPECT_EQ(players().livingAICount(), 2);
    players().removeAIPlayer(id(2));
    EXPECT_EQ(players().computerPlayers(), std::vector<Player*>{id(0)});
    EXPECT_EQ(players().playerCount(), 3);  // still registered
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

// A registry made again (as a test or a fresh run does) is the one the others reach, and the new
// one reaches those still standing: none keeps the registry that went.
TEST_F(PlayersTest, EachRegistryReachesTheOthersAsTheyAreAfterOneIsMadeAgain)
{
    CitiesManager& cities = *CitiesManager::instance();
    ArmiesManager& armies = *ArmiesManager::instance();
    EXPECT_EQ(&cities.services().players, &players());
    EXPECT_EQ(&armies.services().players, &players());

    PlayersManager::destroy();
    // The memory the registry had stays taken, so the new one cannot stand where it stood.
    const auto taken = std::make_unique<std::array<char, sizeof(PlayersManager)>>();
    addPlayer(4);
    addPlayer(5);
    ASSERT_EQ(&cities.services().players, &players());
    ASSERT_EQ(&armies.services().players, &players());
    EXPECT_EQ(&players().services().cities, &cities);
    EXPECT_EQ(&players().services().armies, &armies);
    // The rankings list the players of the registry made again.
    cities.initWealthRanking();
    armies.initStrengthRanking();
    const std::vector<Player*> both = {id(0), id(1)};
    EXPECT_EQ(cities.wealthRanking(), both);
    EXPECT_EQ(armies.strengthRanking(), both);
}
