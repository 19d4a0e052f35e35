// Every army of the campaign by nation and in one list, the waiting armies, their link to the hex
// map, the unit-class tables and the unit-type table.
#pragma once
#include "engine/core/Singleton.h"
#include "game/data/RuleTables.h"
#include "game/data/Tribes.h"
#include "game/world/TimedEntity.h"
#include "game/world/WorldServices.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class Army;
class HexMap;
class Player;

class ArmiesManager : public Kestra::Singleton<ArmiesManager>, public TimedEntity {
public:
    static constexpr int kNoClass = GameData::kNoClass;
    // In look-ups by hex: any owner.
    static constexpr int kAnyOwner = GameData::kNoTribe;
    // Armies a campaign holds at most (and the room the save image has for them).
    static constexpr size_t kMaxArmies = 84;

    ArmiesManager();
    ~ArmiesManager() override;
    ArmiesManager(const ArmiesManager&) = delete;
    ArmiesManager& operator=(const ArmiesManager&) = delete;

    // The registries the manager's rules reach (the players, the cities and the armies).
    const WorldServices& services() const { return services_.get(); }
    // Forgets them (a registry is going); they are named again when next asked.
    void forgetServices() { services_.forget(); }

    // 0 for types 1, 3, 6, 7, 11, 12; 3 for 13, 14, 17-19; 2 for 15, 16, 20, 21; 4 for 22-27;
    // 1 for the other types up to 27; 100 above.
    static int unitClassOfType(int type);
    // The unit-type table and one (empty) army list per tribe key, from the game-data schema at
    // start-up; the army lists replace the nation lists, and the list of all armies is made from them.
    void adoptLoaded(std::map<int, std::vector<Army*>> nations, UnitStatsTable unitTypes);
    // The type's statistics as the schema gave them, or null for a type it did not give.
    const UnitTypeStats* unitTypeStats(int type) const;
    // A copy of the type's row with the experience tier applied (a row of class 100 and no
    // statistics for a type without one).
    UnitTypeStats unitTypeStats(int type, int tier) const;
    // The grade of a type 0-27 (its rank within its class, used by unit costs); 0 for another.
    static int unitGrade(int type);
    // Whether the nation may have units of the type (a few types belong to a few nations).
    static bool isUnitAvailableTo(int type, int tribeKey);

    // Campaign movement points of a unit class: 8, 6, 12, 12, 8 for classes 0-4, else 255.
    static uint8_t movementOfClass(int unitClass);
    // Experience 0-1 is tier 0, 2-4 tier 1, 5 and more tier 2.
    static int experienceTier(uint8_t experience);
    // Step i = 1 .. tier: an odd step adds 1 to melee, second and (when not 0) ranged attack, an
    // even step 1 to defence.
    static void applyExperienceTier(UnitTypeStats& row, int tier);
    // Melee and second attack += all + attack; defence += all + defence; a ranged attack that is
    // not 0 += all + attack.
    static void applyStatBonuses(UnitTypeStats& row, uint8_t all, uint8_t defence, uint8_t attack);
    // Melee + second attack + defence, plus ranged attack and range with ammunition, at the tier;
    // 0 for a type without a row.
    float unitValue(int type, int tier) const;
    // The greatest value of a type 0-27 at tier 2 (the computer players' city planner measures by it).
    void updateMaxUnitValue();
    float maxUnitValue() const { return maxUnitValue_; }

    // Takes the army over at the packed hex position: in sandbox mode an army still on its way
    // waits; otherwise it joins its nation's list (named by its ordinal there) and the list of
    // all armies, stands on its node when a map is linked, and the AI is told when `notify`.
    Army* addArmy(std::unique_ptr<Army> army, uint16_t position, bool notify = false);
    // Takes the army off the map and out of the lists, renames its nation's others, tells the AI
    // and deletes it; a waiting army is deleted too. An army the manager does not hold only
    // loses its marks and leaves the map.
    void removeArmy(Army* army);
    // Deletes every army of every nation and every waiting army (off the map first).
    void deleteAllArmies();
    // Deletes the armies and forgets the map and the ranking.
    void clear();
    // The army at the position: that nation's first, then any; key 55 searches every army.
    Army* armyAt(uint16_t position, int tribeKey) const;
    // The nation's armies (an empty list for a nation without any); keys 0 to 43.
    const std::vector<Army*>& armiesOf(int tribeKey);
    // The first army of the player's nation; with movableOnly the first that can still move.
    Army* firstArmyOf(const Player* player, bool movableOnly);
    // The army the cycling keys select next (forward: the next that can move, wrapping; back:
    // the one before, wrapping); the player's first army when the selection is not the player's.
    // The result (maybe null) becomes the selection.
    Army* cycleArmy(const Player* player, bool forward);
    Army* selectedArmy() const { return selectedArmy_; }
    void setSelectedArmy(Army* army) { selectedArmy_ = army; }
    // How many armies the nation may have: 84 / all cities x its cities (0 on a map without cities).
    uint8_t armyQuota(int tribeKey) const;
    // Below its quota, and the total below 84 less one army kept for every other nation that
    // holds cities but no army.
    bool canRaiseArmy(int tribeKey);
    const std::vector<Army*>& allArmies() const { return allArmies_; }
    const std::vector<Army*>& waitingArmies() const { return waitingArmies_; }
    // Some army of the nation is not known to the player.
    bool hasArmyUnknownTo(int tribeKey, const Player* player);

    // The army the first human player finished last, and the same for anyone else.
    Army* lastFinishedArmy(int tribeKey) const;
    void setLastFinishedArmy(int tribeKey, Army* army);

    // Links every army to its hex (attached and standing on its node). A move is shown through
    // the map's camera (HexMap::scroller), when it has one.
    void setHexMap(HexMap* map);
    HexMap* hexMap() const { return hexMap_; }
    void linkArmiesToMap();
    // Every army off its node; the map is forgotten.
    void unlinkArmiesFromMap();
    // One step of a move: movement left less the hex's cost (never below 0), the new position,
    // the army's figure moved to the new node (the nodes' army links are the caller's), the
    // camera told.
    void moveArmy(Army* army, uint16_t position);

    // Every player of the registry, unsorted.
    void initStrengthRanking();
    const std::vector<Player*>& strengthRanking() const { return strengthRanking_; }
    bool isStrengthRankingSorted() const { return rankingSorted_; }
    // The player's place from 0 by total army strength, the strongest first (ties keep registry
    // order); the ranking's size for a player not in it.
    size_t strengthRank(const Player* player);
    // Armies came or changed out of the ranking's sight: the next rank sorts again.
    void markStrengthRankingUnsorted() { rankingSorted_ = false; }
    // The ranking put back as it was (a stable sort keeps the order of equal players from the one
    // before); false, changing nothing, unless it lists every registered player once (or none, a
    // ranking not set up).
    bool restoreStrengthRanking(const std::vector<Player*>& ranking, bool sorted);

    // The end of a nation's turn: its armies start their next turn; waiting armies that have
    // arrived are placed on a free hex near theirs.
    void processTurn(int tribeKey) override;

private:
    void renameArmiesOf(int tribeKey);
    void placeOnMap(Army* army);
    void takeOffMap(Army* army);
    // Where an arrived army can stand: its own hex, or one found by a bounded random walk from
    // it, or the first free hex in map order; false when there is none.
    bool findArrivalHex(uint16_t& position) const;
    bool isFreeHex(int x, int y) const;
    std::unique_ptr<Army> release(Army* army);

    std::vector<Army*> allArmies_;
    std::vector<Army*> waitingArmies_;
    std::map<int, std::vector<Army*>> nations_;
    UnitStatsTable unitTypes_;
    // Owns the armies of the nation lists and the waiting list.
    std::vector<std::unique_ptr<Army>> owned_;
    HexMap* hexMap_ = nullptr;
    Army* lastFinishedFirstHuman_ = nullptr;
    Army* lastFinishedOthers_ = nullptr;
    Army* selectedArmy_ = nullptr;
    float maxUnitValue_ = 0;
    std::vector<Player*> strengthRanking_;
    bool rankingSorted_ = false;
    HeldWorldServices services_;
};
