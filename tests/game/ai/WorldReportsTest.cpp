// The world's rules as the strategic AI hears them: army units, names, arrivals, walks and jumps,
// a captured city, the registry's computer players and caught spies, each reported to the AI that
// the game registers at start-up.
#include "tests/game/ai/AIWorldFixture.h"
#include "tests/game/world/CitiesFixture.h"
#include "tests/game/world/WorldKits.h"

#include "game/ai/AIPlayer.h"
#include "game/framework/GameModeSettings.h"
#include "game/world/ArmyCommands.h"

#include "engine/core/GameRandom.h"

using WorldTest::ArmiesFixture;
using WorldTest::ArmyMoveFixture;
using WorldTest::CitiesFixture;
using WorldTest::PlayersFixture;
using WorldTest::RecordingMarkers;
using WorldTest::RecordingObserver;
using WorldTest::Types;
using WorldTest::WithTheAI;
using WorldTest::hex;

namespace {

// Runs the world's army, city and player operations and checks both the state they leave in the
// shared managers and what the AI manager heard about them. Each fixture inherits WithTheAI ahead
// of its world fixture, so C++ builds the AI part first and takes it down last. Several tests read
// a hook counter just before an operation and expect one more after it, because set-up may already
// have raised the count. Overlays used here are local objects, so a test that installs one
// detaches it from the map before it ends.
class ArmiesTest : private WithTheAI, public ArmiesFixture {};
class ArmyMoveTest : private WithTheAI, public ArmyMoveFixture {};
class CityBorders : private WithTheAI, public CitiesFixture {};
class PlayersTest : private WithTheAI, public PlayersFixture {};

}  // namespace

TEST_F(ArmiesTest, UnitsComeAndGoAndArmiesRefillAndFinishTheirTurns)
{
    registerPlayers();
    CitiesManager::instance()->adoptTables({}, {}, {{1, {30, 1, 2}}, {13, {75, 1, 3}}, {22, {110, 2, 4}}});
    GameModeSettings::instance()->setDifficulty(0);  // easy: the upkeep is still the row's gold

    Army* army = addArmy(1, hex(2, 2), {1, 13, 22});
    army->units()[0]->men = 4;
    army->units()[1]->men = 1;
    // A full unit has 10 men: 4 leaves 6 missing, 1 leaves 9, and the untouched third unit adds
    // nothing.
    EXPECT_EQ(army->missingMen(), 6u + 9u);
    // Upkeep is the sum of the first number in each unit type's table row, whatever the units'
    // losses: 30 + 75 + 110 = 215, although two units are short of men.
    EXPECT_EQ(army->upkeep(), 30 + 75 + 110);
    army->loseOneManPerUnit();
    // The loss never takes a unit's last man: 4 falls to 3 and 10 to 9, but the unit with 1 stays
    // at 1 and remains in the army.
    EXPECT_EQ(Types{}.unitsOf(*army), (std::vector<std::pair<int, uint8_t>>{{1, 3}, {13, 1}, {22, 9}}));

    // Refilling costs the army its movement for this turn. The call with true then clears the
    // refilled flag and gives the points back.
    army->refill(false);
    EXPECT_EQ(army->missingMen(), 0u);
    EXPECT_TRUE(army->flags() & Army::FlagRefilled);
    EXPECT_EQ(army->movementLeft(), 0);
    EXPECT_FALSE(army->canMove());
    army->refill(true);
    EXPECT_FALSE(army->flags() & Army::FlagRefilled);
    EXPECT_EQ(army->movementLeft(), 8);

    // Six at most: a seventh is refused (and deleted); a unit taken out is handed back or deleted.
    const unsigned before = AIManager::instance()->hookCalls().armyUnitsChanged;
    // With false as the last argument the change is reported to the AI at once. The count was
    // taken after the army was set up, so the difference belongs to this call alone.
    EXPECT_TRUE(army->addUnit(std::make_unique<UnitLite>(1, 2, 0, 10), false));
    EXPECT_EQ(AIManager::instance()->hookCalls().armyUnitsChanged, before + 1);
    EXPECT_TRUE(army->addUnit(std::make_unique<UnitLite>(1, 2, 0, 10), true));
    EXPECT_TRUE(army->addUnit(std::make_unique<UnitLite>(1, 2, 0, 10), true));
    EXPECT_FALSE(army->addUnit(std::make_unique<UnitLite>(1, 2, 0, 10), true));
    EXPECT_EQ(army->unitCount(), 6u);
    // The type 2 units pull the allowance down from 8 to 6, so one slower unit holds back the
    // whole army.
    EXPECT_EQ(army->movementAllowance(), 6);
    UnitLite* slow = army->units()[3].get();
    // With deleteIt false the caller becomes the owner, so the unit lives on in `taken` and the
    // raw pointer `slow` stays valid for the check below.
    std::unique_ptr<UnitLite> taken = army->removeUnit(slow, {.deleteIt = false, .notify = false});
    EXPECT_EQ(taken.get(), slow);
    EXPECT_EQ(army->unitCount(), 5u);
    // A unit that is not found is left alone even with deleteIt true. Deleting it here would free
    // an object that `taken` still owns.
    EXPECT_EQ(army->removeUnit(slow, {.deleteIt = true, .notify = true}), nullptr);  // not in the army: nothing
    EXPECT_EQ(army->unitCount(), 5u);
    // A deleted unit also gives back null, so the return value cannot tell a deletion from a unit
    // that was not found; the unit count can. Here it goes from 5 to 4.
    EXPECT_EQ(army->removeUnit(army->units()[3].get(), {.deleteIt = true, .notify = false}), nullptr);
    // One type 2 unit remains beside the three first ones, so the allowance is still 6.
    EXPECT_EQ(army->movementAllowance(), 6);
    EXPECT_EQ(army->releaseUnits().size(), 4u);
    EXPECT_EQ(army->unitCount(), 0u);

    // Placeholders alone never move, whatever their allowance.
    Army* placeholders = addArmy(2, hex(3, 3), {30, 30});
    placeholders->startTurn();
    EXPECT_EQ(placeholders->movementLeft(), 255);
    EXPECT_FALSE(placeholders->hasRealUnits());
    // The army has points left, so the refusal comes from its lack of real units and not from its
    // movement.
    EXPECT_FALSE(placeholders->canMove());

    // Finishing marks the human's last finished army only.
    Army* mine = addArmy(1, hex(4, 4), {1});
    Army* theirs = addArmy(3, hex(5, 4), {1});
    mine->finishTurn();
    theirs->finishTurn();
    EXPECT_FALSE(mine->canMove());
    EXPECT_EQ(ArmiesManager::instance()->lastFinishedArmy(1), mine);
    // The computer nation's army did finish its turn, yet the registry keeps no record of it;
    // callers must expect null for such a nation.
    EXPECT_EQ(ArmiesManager::instance()->lastFinishedArmy(3), nullptr);
    ArmiesManager::instance()->removeArmy(mine);
    // Removal also drops the registry's remembered pointer, which would otherwise point to a
    // deleted army.
    EXPECT_EQ(ArmiesManager::instance()->lastFinishedArmy(1), nullptr);
}

TEST_F(ArmiesTest, TheRegistryNamesFindsCyclesAndRestoresArmies)
{
    registerPlayers();
    makeMap(8, 6);
    ArmiesManager* armies = ArmiesManager::instance();
    Army* a = addArmy(1, hex(1, 1), {1});
    Army* b = addArmy(1, hex(2, 1), {1});
    Army* c = addArmy(1, hex(3, 1), {1});
    // Two nations' armies share this hex on purpose, so the lookups below have to choose by owner.
    Army* other = addArmy(3, hex(3, 1), {1});
    EXPECT_EQ(b->name(), "2nd ");
    EXPECT_EQ(armies->armyAt(hex(3, 1), 3), other);
    EXPECT_EQ(armies->armyAt(hex(3, 1), 1), c);
    // The owner is a preference and not a filter: with no match the first army on the hex is
    // returned. A caller that needs a certain nation must check the owner itself.
    EXPECT_EQ(armies->armyAt(hex(3, 1), 2), c);  // no army of nation 2 there: any
    EXPECT_EQ(armies->armyAt(hex(3, 1), ArmiesManager::kAnyOwner), c);
    EXPECT_EQ(armies->armyAt(hex(6, 1), 1), nullptr);

    // Cycling: from no selection the first; forward skips armies that cannot move; backward wraps.
    Player* human = PlayersManager::instance()->playerByKey(GameData::TribeKey(1));
    EXPECT_EQ(armies->cycleArmy(human, true), a);
    b->finishTurn();
    // The selection moves from a past the finished b to c, and the next forward step wraps round
    // to a.
    EXPECT_EQ(armies->cycleArmy(human, true), c);
    EXPECT_EQ(armies->cycleArmy(human, true), a);
    EXPECT_EQ(armies->cycleArmy(human, false), c);
    // Going backward does not skip finished armies: b is returned although it has no movement
    // left. Only the forward direction looks for an army that can move.
    EXPECT_EQ(armies->cycleArmy(human, false), b);
    a->finishTurn();
    c->finishTurn();
    EXPECT_EQ(armies->cycleArmy(human, true), nullptr);
    // A forward search that finds nothing also clears the selection; it does not leave the last
    // army selected.
    EXPECT_EQ(armies->selectedArmy(), nullptr);
    EXPECT_EQ(armies->firstArmyOf(human, true), nullptr);
    // The second argument asks for an army that can still move. Without it the first army is
    // returned even though it has finished.
    EXPECT_EQ(armies->firstArmyOf(human, false), a);

    // Only the nation whose turn ended gets its movement back; each army's marker is renewed.
    RecordingMarkers markers;
    map->setOverlay(&markers);
    // Nation 3's army is finished first, so its staying unable to move shows that the turn of
    // nation 1 did not touch it.
    other->finishTurn();
    armies->processTurn(1);
    EXPECT_TRUE(a->canMove() && b->canMove() && c->canMove());
    EXPECT_FALSE(other->canMove());
    EXPECT_EQ(markers.refreshed, (std::vector<uint16_t>{hex(1, 1), hex(2, 1), hex(3, 1)}));
    // Processing a turn leaves the strength ranking marked as unsorted, so its order must not be
    // relied on until it is sorted again.
    EXPECT_FALSE(armies->isStrengthRankingSorted());
    map->setOverlay(nullptr);

    // Removing the middle army renames the last and clears the selection.
    armies->setSelectedArmy(b);
    const unsigned removedBefore = AIManager::instance()->hookCalls().armyRemoved;
    armies->removeArmy(b);
    EXPECT_EQ(armies->selectedArmy(), nullptr);
    // The name follows the army's place in its nation's list: c was third and becomes second once
    // b is gone. A name is therefore no lasting key to an army.
    EXPECT_EQ(c->name(), "2nd ");
    EXPECT_EQ(armies->armiesOf(1), (std::vector<Army*>{a, c}));
    // The hex gives up its link as well, so the map keeps no pointer to the deleted army.
    EXPECT_EQ(node(2, 1).army(), nullptr);
    EXPECT_EQ(AIManager::instance()->hookCalls().armyRemoved, removedBefore + 1);
}

TEST_F(ArmiesTest, ArrivingArmiesStandOnAFreeOpenHexOfTheMap)
{
    registerPlayers();
    makeMap(4, 3);
    GameModeSettings::Slot slot;
    slot.record.sandbox = true;
    GameModeSettings::instance()->setSlot(0, slot);
    GameModeSettings::instance()->loadSlot(0, false);
    ArmiesManager* armies = ArmiesManager::instance();
    Kestra::GameRandom::seed(7);

    // Every hex but (3, 2) is taken, closed or impassable; the waiting army sits on (0, 0).
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // The map may have no node at some coordinates, and those are skipped along with the
            // hex that is kept free.
            if ((x == 3 && y == 2) || !map->nodeAt(x, y))
                continue;
            // The sum of the coordinates spreads the three obstacles: (0, 0) gives 0 and gets an
            // army, (1, 0) gives 1 and is closed, (2, 0) gives 2 and becomes impassable. So each
            // reason for refusing a hex is met.
            if ((x + y) % 3 == 0)
                addArmy(2, hex(x, y), {1});
            else if ((x + y) % 3 == 1)
                node(x, y).setFlag(HexNode::FlagClosed, true);
            else
                node(x, y).setTerrain(6);
        }
    // The last constructor argument is the number of turns the army waits before it arrives. Until
    // then the registry lists it as waiting.
    auto waiting = std::make_unique<Army>(1, false, 2);
    waiting->addUnit(std::make_unique<UnitLite>(1, 1, 0, 10), true);
    Army* late = armies->addArmy(std::move(waiting), hex(0, 0));
    EXPECT_EQ(armies->waitingArmies(), std::vector<Army*>{late});
    // Read after the army was handed to the registry, so the one expected below is the report of
    // its arrival on the map.
    const unsigned created = AIManager::instance()->hookCalls().armyCreated;
    armies->processTurn(1);
    EXPECT_EQ(armies->waitingArmies().size(), 1u);  // one turn of two
    armies->processTurn(1);
    EXPECT_TRUE(armies->waitingArmies().empty());
    // The hex asked for, (0, 0), is held by another army, so the search ends on the one hex left
    // open.
    EXPECT_EQ(late->position(), hex(3, 2));
    EXPECT_EQ(node(3, 2).army(), late);
    EXPECT_EQ(AIManager::instance()->hookCalls().armyCreated, created + 1);

    // With no hex left the arrived army waits; removing it deletes it and tells the AI.
    auto another = std::make_unique<Army>(1, false, 1);
    another->addUnit(std::make_unique<UnitLite>(1, 1, 0, 10), true);
    Army* stuck = armies->addArmy(std::move(another), hex(1, 1));
    // Its single turn of waiting is over, but the earlier arrival now stands on (3, 2), so it
    // stays in the waiting list and is not lost.
    armies->processTurn(1);
    EXPECT_EQ(armies->waitingArmies(), std::vector<Army*>{stuck});
    const unsigned removed = AIManager::instance()->hookCalls().armyRemoved;
    armies->removeArmy(stuck);
    EXPECT_TRUE(armies->waitingArmies().empty());
    EXPECT_EQ(AIManager::instance()->hookCalls().armyRemoved, removed + 1);
}

TEST_F(ArmiesTest, TheWorldReportsToItsObserverWithoutMakingTheAI)
{
    // The AI goes before the recorder is made, so the world calls that follow have to manage
    // without it.
    AIManager::destroy();
    RecordingObserver observer;
    registerPlayers();
    makeMap(4, 3);
    ArmiesManager* armies = ArmiesManager::instance();
    auto made = std::make_unique<Army>(1, false, 0);
    made->addUnit(std::make_unique<UnitLite>(1, 1, 0, 10), true);
    Army* army = armies->addArmy(std::move(made), hex(0, 0), true);
    army->startTurn();
    army->addUnit(std::make_unique<UnitLite>(1, 1, 0, 10), false);
    // The walk is only started here; finishArmyMove carries it to its end without any ticks. The
    // report counts 3 hexes because the starting hex is listed before the two of the path.
    map->moveArmyAlongPath(army, {hex(1, 0), hex(2, 0)});
    map->finishArmyMove();
    City* city = addCity(2, hex(3, 2));
    city->garrison().addUnit(std::make_unique<UnitLite>(2, 1, 0, 10), false);
    CitiesManager::instance()->transferCity(1, city, {.notifyAI = true});  // the garrison is emptied, then the owner told
    armies->removeArmy(army);
    // The whole sequence is compared, so an extra report fails as surely as a missing one:
    // startTurn and the quiet first addUnit must add nothing. The city belonged to nation 2, and
    // the 1 in its event is that player's id, not its nation key.
    EXPECT_EQ(observer.events,
              (std::vector<std::string>{"created", "units changed", "placed over 3", "move ended", "garrison changed",
                                        "garrison changed", "city taken from 1", "removed"}));
    // existing() can answer null, so it shows that none of the world calls above brought the
    // manager back.
    EXPECT_EQ(AIManager::existing(), nullptr);
}

TEST_F(ArmyMoveTest, AWalkMovesThePointThenTheArmyHexByHexAndEndsItsTurn)
{
    Army* army = addArmy(1, hex(0, 0), {0});  // class 1: 6 points
    map->moveArmyAlongPath(army, {hex(1, 0), hex(2, 0)});
    ASSERT_EQ(map->movingArmy(), army);
    // The starting hex loses its link as soon as the walk begins, while the army's position still
    // names that hex. During a walk the army cannot be found through the nodes.
    EXPECT_EQ(node(0, 0).army(), nullptr);
    map->stepArmyMove(60.0f);
    EXPECT_EQ(army->position(), hex(0, 0));
    // The point covers 0.001 for each unit of tick time, so 60 gives 0.06. A second 60 would give
    // 0.12 but is held at the next hex, 0.1.
    EXPECT_FLOAT_EQ(map->walkingPoint().x, 0.06f);
    map->stepArmyMove(60.0f);  // the point reaches the next hex and stops there
    EXPECT_EQ(army->position(), hex(0, 0));
    EXPECT_FLOAT_EQ(map->walkingPoint().x, 0.1f);
    map->stepArmyMove(1.0f);   // the next tick moves the army into it
    EXPECT_EQ(army->position(), hex(1, 0));
    EXPECT_EQ(army->attachedNode(), &node(1, 0));
    EXPECT_EQ(node(1, 0).army(), nullptr);  // only the last hex takes the army's link
    // The hex is paid for when the army enters it, not when the point sets off: 6 - 2 = 4.
    EXPECT_EQ(army->movementLeft(), 4);
    map->stepArmyMove(100.0f);  // the point to (2, 0)
    map->stepArmyMove(100.0f);  // the army into it
    EXPECT_EQ(army->position(), hex(2, 0));
    EXPECT_EQ(node(2, 0).army(), army);
    EXPECT_EQ(map->movingArmy(), army);
    map->stepArmyMove(1.0f);  // nothing left: the move ends
    EXPECT_EQ(map->movingArmy(), nullptr);
    EXPECT_EQ(army->movementLeft(), 0);
    EXPECT_TRUE(army->flags() & Army::FlagTurnFinished);
    const AIManager* ai = AIManager::instance();
    // One walk makes one report when it ends, however many hexes it crossed. The list starts with
    // the hex the army left.
    EXPECT_EQ(ai->hookCalls().armyPlaced, 1u);
    EXPECT_EQ(ai->hookCalls().lastPlacedHexes, (std::vector<uint16_t>{hex(0, 0), hex(1, 0), hex(2, 0)}));
    EXPECT_EQ(ai->readyMask(), AIManager::kReadyMoveEnded);
}

TEST_F(ArmyMoveTest, AWalkAskedWhileAnotherRunsEndsTheFirstAndIsNotDropped)
{
    Army* first = addArmy(1, hex(0, 0), {0});
    Army* second = addArmy(1, hex(3, 1), {0});
    map->moveArmyAlongPath(first, {hex(1, 0), hex(2, 0)});
    map->stepArmyMove(60.0f);
    ASSERT_EQ(map->movingArmy(), first);
    // Only one army can walk at a time, so this call first has to finish the walk that is still on
    // its way to (1, 0).
    map->moveArmyAlongPath(second, {hex(2, 1)});
    // The first walk ended where it was going, as its own last ticks would have ended it.
    EXPECT_EQ(first->position(), hex(2, 0));
    EXPECT_EQ(node(2, 0).army(), first);
    EXPECT_EQ(first->attachedNode(), &node(2, 0));
    EXPECT_TRUE(first->flags() & Army::FlagTurnFinished);
    // The walk cut short is reported once, like any other, and the second has not been reported
    // yet because it is still running.
    EXPECT_EQ(AIManager::instance()->hookCalls().armyPlaced, 1u);
    // The second walks.
    EXPECT_EQ(map->movingArmy(), second);
    // One tick brings the point over, one moves the army in and one ends the move. The limit of
    // ten turns a walk that never ends into a failed check instead of a hang.
    for (int tick = 0; tick < 10 && map->movingArmy(); ++tick)
        map->stepArmyMove(100.0f);
    EXPECT_EQ(map->movingArmy(), nullptr);
    EXPECT_EQ(second->position(), hex(2, 1));
    EXPECT_EQ(node(2, 1).army(), second);
    EXPECT_EQ(node(3, 1).army(), nullptr);
}

TEST_F(ArmyMoveTest, AComputerArmyJumpsYetPaysEveryHexAndEndsItsTurnAsAWalkWould)
{
    node(1, 0).setTerrain(4);  // 4 points for class 1
    Army* army = addArmy(2, hex(0, 0), {0});
    AIManager* ai = AIManager::instance();
    // Marked before the move, so that the end of the move is the last thing the AI is waiting for.
    ai->markReady(AIManager::kReadyCameraArrived);
    map->moveArmyAlongPath(army, {hex(1, 0), hex(2, 0)});
    // A jump is complete when the call returns: no army is left moving and no ticks are needed.
    EXPECT_EQ(map->movingArmy(), nullptr);
    EXPECT_EQ(army->position(), hex(2, 0));
    EXPECT_EQ(node(0, 0).army(), nullptr);
    EXPECT_EQ(node(2, 0).army(), army);
    EXPECT_EQ(army->attachedNode(), &node(2, 0));
    EXPECT_EQ(army->movementLeft(), 0);
    EXPECT_TRUE(army->flags() & Army::FlagTurnFinished);
    // The list opens with the target (2, 0), where the army already stands, and then gives the
    // path. A walk's list opens with the hex it left, so the first entry must not be read as the
    // start of a jump.
    EXPECT_EQ(ai->hookCalls().lastPlacedHexes, (std::vector<uint16_t>{hex(2, 0), hex(1, 0), hex(2, 0)}));
    // The camera had arrived: a finished move makes the world idle, which clears the mask.
    EXPECT_TRUE(ai->isWorldIdle());
    EXPECT_EQ(ai->readyMask(), 0);

    // An empty jump ends where the army stands.
    Army* other = addArmy(2, hex(4, 0), {0});
    map->moveArmyAlongPath(other, {});
    EXPECT_EQ(other->position(), hex(4, 0));
    EXPECT_EQ(node(4, 0).army(), other);
    EXPECT_TRUE(other->flags() & Army::FlagTurnFinished);
    // Asking whether the world was idle cleared the earlier camera mark, so this move's end stands
    // alone in the mask.
    EXPECT_EQ(ai->readyMask(), AIManager::kReadyMoveEnded);
    EXPECT_FALSE(ai->hookCalls().lastPlacedHexes.empty());

    // With the move display 0 the computer's army walks.
    GameModeSettings::instance()->setMoveDisplay(0);
    Army* walker = addArmy(2, hex(3, 1), {0});
    map->moveArmyAlongPath(walker, {hex(2, 1)});
    // A moving army right after the call is the sign of a walk, as a jump would already have
    // ended.
    EXPECT_EQ(map->movingArmy(), walker);
}

TEST_F(CityBorders, ACapturedCityChangesHandsWithItsRefundCapsAndGarrison)
{
    adopt();
    makeMap(8, 6);
    ArmyCommands commands;
    cities().setArmyCommands(&commands);
    std::array<City::Slot, City::kSlotCount> slots;
    slots[0] = {KindTownHall, 0};
    slots[1] = {KindVault, 2};
    slots[2] = {KindEmptySlot, 0};
    City* mine = cities().addCity(WorldTest::kHuman, std::make_unique<City>("A", WorldTest::kHuman, slots, std::vector<uint16_t>{hex(1, 2), hex(2, 2)}), hex(1, 2));
    City* theirs = cities().addCity(WorldTest::kComputer, std::make_unique<City>("B", WorldTest::kComputer, slots, std::vector<uint16_t>{hex(3, 2), hex(4, 2)}), hex(3, 2));
    // These steps come after both cities are added, because borders and gold caps are worked out
    // from the cities present.
    cities().indexCities();
    cities().rebuildBorders(false);
    cities().initPlayerRecords();
    ASSERT_EQ(cities().borderPieces(WorldTest::kHuman).size(), 1u);
    setGold(WorldTest::kComputer, 100);
    theirs->startBuilding(KindHouses, 2, true);
    theirs->garrison().addUnit(std::make_unique<UnitLite>(WorldTest::kComputer, 0, 0, 10), true);
    // The human starts from nothing, so the 100 found after the capture can only have come with
    // the city.
    setGold(WorldTest::kHuman, 0);
    Army* army = addArmy(WorldTest::kHuman, hex(2, 1), {0, 2});
    const unsigned told = AIManager::instance()->hookCalls().cityOwnerChanged;
    RecordingMarkers markers;
    // Installed after the set-up, so the list holds just the markers that the capture itself
    // renews.
    map->setOverlay(&markers);

    cities().captureCity(army, theirs);
    EXPECT_EQ(markers.refreshed, std::vector<uint16_t>{hex(3, 2)}) << "the taken city's marker";
    EXPECT_EQ(theirs->ownerKey(), WorldTest::kHuman);
    // The taken city goes to the end of its new owner's list, and the cycling below follows that
    // order.
    EXPECT_EQ(cities().playerCities(WorldTest::kHuman).cities, (std::vector<City*>{mine, theirs}));
    EXPECT_TRUE(cities().playerCities(WorldTest::kComputer).cities.empty());
    // The two cities have the same slots, so each accounts for 1000 of the 2000; the computer,
    // left without a city, drops to 0.
    EXPECT_EQ(cities().playerCities(WorldTest::kHuman).goldCap, 2000);
    EXPECT_EQ(cities().playerCities(WorldTest::kComputer).goldCap, 0);
    EXPECT_EQ(gold(WorldTest::kHuman), 100);  // the task's refund went to the new owner
    EXPECT_FALSE(theirs->hasTask());
    EXPECT_TRUE(theirs->isRecentlyCaptured());
    EXPECT_FALSE(theirs->flags() & City::FlagGarrisonFresh);
    // The army's two units replace the old defender, who would have made three. They move in with
    // their order kept, so the second is still type 2.
    ASSERT_EQ(theirs->garrisonSize(), 2u);
    EXPECT_EQ(theirs->garrison().units()[1]->type, 2);
    EXPECT_EQ(theirs->garrison().units()[1]->owner, WorldTest::kHuman);
    // The army itself is gone once its units are in the garrison, so `army` must not be used after
    // the capture.
    EXPECT_TRUE(ArmiesManager::instance()->armiesOf(WorldTest::kHuman).empty());
    EXPECT_EQ(AIManager::instance()->hookCalls().cityOwnerChanged, told + 1);
    EXPECT_EQ(AIManager::instance()->hookCalls().lastCityOldOwnerId, 1);
    // The lands met between (2, 2) and (3, 2); with both cities in one hand no foreign neighbour
    // is left to draw a border against.
    EXPECT_TRUE(cities().borderPieces(WorldTest::kHuman).empty());
    // Cycling the new owner's cities wraps; a stranger's city leads back to the first.
    EXPECT_EQ(cities().cycleCity(human, true), mine);
    EXPECT_EQ(cities().cycleCity(human, true), theirs);
    EXPECT_EQ(cities().cycleCity(human, true), mine);
    EXPECT_EQ(cities().cityAtHex(hex(3, 2), CitiesManager::kAnyOwner), theirs);
    // Here the owner is a strict filter: the city is there but belongs to the human, so the answer
    // is null. armyAt would fall back to another nation's army.
    EXPECT_EQ(cities().cityAtHex(hex(3, 2), WorldTest::kComputer), nullptr);
    EXPECT_EQ(cities().wealthRank(nullptr), CitiesManager::kNotRanked);
    cities().initWealthRanking();
    // Ranks count from 0 for the richest, and a null player gets the separate kNotRanked value.
    EXPECT_EQ(cities().wealthRank(human), 0);
    EXPECT_EQ(cities().wealthRank(computer), 1);

    // A nation's turn renews the markers of its cities.
    markers.refreshed.clear();
    cities().processTurn(WorldTest::kHuman);
    EXPECT_EQ(markers.refreshed, (std::vector<uint16_t>{hex(1, 2), hex(3, 2)}));
    map->setOverlay(nullptr);
}

TEST_F(PlayersTest, TheRegistryIgnoresRepeatsAndAnswersOutOfRange)
{
    registry({true, true});
    // Nation 10 is already registered, so the repeat gives null and leaves the count at 2.
    EXPECT_EQ(players().addPlayer(10, false), nullptr);
    EXPECT_EQ(players().playerCount(), 2);
    players().makeHuman(id(1));
    players().makeHuman(id(1));
    EXPECT_EQ(players().humanPlayers().size(), 1u);
    EXPECT_EQ(players().aiPlayers().size(), 1u);
    EXPECT_FALSE(players().isAIId(1));
    EXPECT_TRUE(players().isAIId(0));
    // An id past the end is false here, just as a human's is, so false does not prove that the
    // player is human.
    EXPECT_FALSE(players().isAIId(2));
    EXPECT_EQ(players().humanIndexOf(id(0)), 1);  // absent: the list's length
    EXPECT_EQ(players().findAIPlayer(id(0)), players().aiPlayerById(0));
    EXPECT_EQ(players().findAIPlayer(id(1)), nullptr);
    EXPECT_EQ(players().idOfKey(GameData::TribeKey(99)), PlayersManager::kNone);
    // Becoming human changes the registry's lists and not the object's class, so a cast cannot
    // tell the two kinds apart; isAIId can.
    EXPECT_NE(dynamic_cast<AIPlayer*>(id(1)), nullptr);  // every player is made a computer player
    EXPECT_EQ(players().livingHumanCount(), 1);
    EXPECT_EQ(players().livingAICount(), 1);
    EXPECT_EQ(players().countCitiesOnlyPlayers(), 2);
    addArmy(10, hex(0, 1), {0});
    // Gaining an army takes nation 10 out of the count, which leaves nation 11 alone in it.
    EXPECT_EQ(players().countCitiesOnlyPlayers(), 1);
    CitiesManager::instance()->clearCities();
    CitiesManager::instance()->playerCities(11).gold = 50;
    EXPECT_FALSE(players().isAliveByKey(11));  // gold alone keeps nobody alive
    // With the cities cleared, nation 10 lives on through its army, while nation 11 has neither
    // army nor city.
    EXPECT_TRUE(players().isAliveByKey(10));
}

TEST_F(PlayersTest, OnlyAComputerHoldsAHumansCaughtSpyAgainstIt)
{
    registry({true, true, true});
    players().makeHuman(id(0));
    AIManager* ai = AIManager::instance();
    ai->initRelations();
    const struct {
        const char* what;
        uint8_t spy, spied;
        bool wide;
        float attitude;  // of the spy and the spied on afterwards, from 0 at peace
    } cases[] = {
        {"a human's spy caught by a computer", 0, 1, false, -10.0f},
        {"on all its armies or cities", 0, 2, true, -15.0f},
        {"a computer's spy", 2, 1, false, 0.0f},
        {"a spy caught by a human", 1, 0, false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // State and attitude are set again for each pair, so one case's penalty cannot carry over
        // into the next.
        ai->setRelationState(c.spy, c.spied, 0);
        ai->setAttitude(c.spy, c.spied, 0.0f);
        // The report goes through the world's current observer, not through `ai`, so the check
        // also covers that the AI is the one registered. A spy on one target costs 10 and a wide
        // one 15.
        WorldObserver::current()->onSpyCaught(c.spy, c.spied, c.wide);
        EXPECT_FLOAT_EQ(ai->attitude(c.spy, c.spied), c.attitude);
    }
}
