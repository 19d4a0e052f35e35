// Every army of the campaign by nation and in one list, the waiting armies, the unit-class tables and
// the unit-type table.
#pragma once
#include "engine/core/Singleton.h"
#include "game/data/RuleTables.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class Army;

class ArmiesManager : public Kestra::Singleton<ArmiesManager> {
public:
    static constexpr int kNoClass = GameData::kNoClass;
    // Armies a campaign holds at most (and the room the save image has for them).
    static constexpr size_t kMaxArmies = 84;

    ArmiesManager();
    ~ArmiesManager();
    ArmiesManager(const ArmiesManager&) = delete;
    ArmiesManager& operator=(const ArmiesManager&) = delete;

    // 0 for types 1, 3, 6, 7, 11, 12; 3 for 13, 14, 17-19; 2 for 15, 16, 20, 21; 4 for 22-27;
    // 1 for the other types up to 27; 100 above.
    static int unitClassOfType(int type);
    // The unit-type table and one (empty) army list per tribe key, from the game-data schema at
    // start-up; the army lists replace the nation lists, and the list of all armies is made from them.
    void adoptLoaded(std::map<int, std::vector<Army*>> nations, UnitStatsTable unitTypes);
    // The type's statistics as the schema gave them, or null for a type it did not give.
    const UnitTypeStats* unitTypeStats(int type) const;

    // Campaign movement points of a unit class: 8, 6, 12, 12, 8 for classes 0-4, else 255.
    static uint8_t movementOfClass(int unitClass);

    // Takes the army over at the packed hex position: in sandbox mode an army still on its way
    // waits; otherwise it joins its nation's list and the list of all armies. Returns it.
    Army* addArmy(std::unique_ptr<Army> army, uint16_t position);
    // Deletes every army of every nation and every waiting army.
    void deleteAllArmies();
    // The nation's armies (an empty list for a nation without any).
    const std::vector<Army*>& armiesOf(int tribeKey);
    const std::vector<Army*>& allArmies() const { return allArmies_; }
    const std::vector<Army*>& waitingArmies() const { return waitingArmies_; }

private:
    std::vector<Army*> allArmies_;
    std::vector<Army*> waitingArmies_;
    std::map<int, std::vector<Army*>> nations_;
    UnitStatsTable unitTypes_;
    // Owns the armies of the nation lists and the waiting list.
    std::vector<std::unique_ptr<Army>> owned_;
};
