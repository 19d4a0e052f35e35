// The army registry and the unit-class tables.
#include "game/world/ArmiesManager.h"

#include "game/framework/GameModeSettings.h"
#include "game/world/Army.h"

ArmiesManager::ArmiesManager() = default;
ArmiesManager::~ArmiesManager() { deleteAllArmies(); }

int ArmiesManager::unitClassOfType(int type)
{
    return GameData::unitClassOfType(type);
}

void ArmiesManager::adoptLoaded(std::map<int, std::vector<Army*>> nations, UnitStatsTable unitTypes)
{
    nations_ = std::move(nations);
    unitTypes_ = std::move(unitTypes);
    allArmies_.clear();
    for (const auto& [key, list] : nations_)
        allArmies_.insert(allArmies_.end(), list.begin(), list.end());
}

const UnitTypeStats* ArmiesManager::unitTypeStats(int type) const
{
    auto found = unitTypes_.find(type);
    return found == unitTypes_.end() ? nullptr : &found->second;
}

uint8_t ArmiesManager::movementOfClass(int unitClass)
{
    switch (unitClass) {
    case 0: case 4: return 8;
    case 1: return 6;
    case 2: case 3: return 12;
    default: return 255;
    }
}

Army* ArmiesManager::addArmy(std::unique_ptr<Army> army, uint16_t position)
{
    Army* added = army.get();
    added->setPosition(position);
    if (GameModeSettings::instance()->isSandboxMode() && added->arrivalCounter() < added->arrivalLimit()) {
        waitingArmies_.push_back(added);
    } else {
        nations_[added->owner()].push_back(added);
        allArmies_.push_back(added);
    }
    owned_.push_back(std::move(army));
    return added;
}

void ArmiesManager::deleteAllArmies()
{
    allArmies_.clear();
    waitingArmies_.clear();
    for (auto& [key, list] : nations_)
        list.clear();
    owned_.clear();
}

const std::vector<Army*>& ArmiesManager::armiesOf(int tribeKey)
{
    return nations_[tribeKey];
}
