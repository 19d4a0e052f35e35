// The army registry and the unit-class tables.
#include "game/world/ArmiesManager.h"

#include "game/framework/GameModeSettings.h"
#include "game/world/Army.h"

ArmiesManager::ArmiesManager() = default;
ArmiesManager::~ArmiesManager() { deleteAllArmies(); }

int ArmiesManager::unitClassOfType(int type)
{
    switch (type) {
    case 1: case 3: case 6: case 7: case 11: case 12:
        return 0;
    case 13: case 14: case 17: case 18: case 19:
        return 3;
    case 15: case 16: case 20: case 21:
        return 2;
    case 22: case 23: case 24: case 25: case 26: case 27:
        return 4;
    default:
        return type >= 0 && type <= 27 ? 1 : kNoClass;
    }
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
