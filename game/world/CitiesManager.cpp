// The city registry and the tribes' treasuries.
#include "game/world/CitiesManager.h"

#include "engine/base/Base.h"
#include "game/data/CostsFile.h"
#include "game/world/City.h"

#include <algorithm>

CitiesManager::CitiesManager() = default;
CitiesManager::~CitiesManager() { clearCities(); }

City* CitiesManager::addCity(int tribeKey, std::unique_ptr<City> city, uint16_t position)
{
    City* added = city.get();
    added->setPosition(position);
    added->setOwnerKey(tribeKey);
    added->setIndex(uint8_t(std::min<size_t>(allCities_.size(), City::kNoIndex)));
    records_[tribeKey].cities.push_back(added);
    allCities_.push_back(added);
    owned_.push_back(std::move(city));
    return added;
}

void CitiesManager::indexCities()
{
    std::stable_sort(allCities_.begin(), allCities_.end(), [](const City* a, const City* b) {
        uint16_t pa = a->position(), pb = b->position();
        if ((pa & 0xFF) != (pb & 0xFF))
            return (pa & 0xFF) < (pb & 0xFF);
        return (pa >> 8) < (pb >> 8);
    });
    for (size_t i = 0; i < allCities_.size(); ++i)
        allCities_[i]->setIndex(uint8_t(std::min<size_t>(i, City::kNoIndex)));
}

void CitiesManager::clearCities()
{
    for (auto& [key, record] : records_) {
        record.cities.clear();
        record.ownsWonder = 0;
        record.gold = 0;
        record.goldCap = 0;
    }
    allCities_.clear();
    owned_.clear();
}

City* CitiesManager::cityAt(uint8_t index) const
{
    return index < allCities_.size() ? allCities_[index] : nullptr;
}

void CitiesManager::transferCity(int newKey, City* city)
{
    std::vector<City*>& old = records_[city->ownerKey()].cities;
    auto it = std::find(old.begin(), old.end(), city);
    if (it != old.end())
        old.erase(it);
    records_[newKey].cities.push_back(city);
    city->setOwnerKey(newKey);
}

void CitiesManager::adoptTables(std::map<int, PlayerCities> records, BuildingSpecTable specs, UnitCostTable costs)
{
    records_ = std::move(records);
    buildingSpecs_ = std::move(specs);
    unitCosts_ = std::move(costs);
    unitRequirements_.clear();
    applyPrerequisiteCorrections(buildingSpecs_);
    Kestra::FilesystemManager* files = Kestra::getBase()->filesystem;
    GameData::Costs::loadUnitCosts(files, unitCosts_, unitRequirements_, buildingSpecs_);
    GameData::Costs::loadBuildingCosts(files, buildingSpecs_);
}

const BuildingSpec* CitiesManager::buildingSpec(int kind) const
{
    auto found = buildingSpecs_.find(kind);
    return found == buildingSpecs_.end() ? nullptr : &found->second;
}

uint8_t CitiesManager::levelCount(int kind) const
{
    const BuildingSpec* spec = buildingSpec(kind);
    return spec ? spec->levelCount : 0;
}

const BuildingRequirements* CitiesManager::buildingRequirements(int kind, uint8_t level) const
{
    const BuildingSpec* spec = buildingSpec(kind);
    if (!spec || level >= spec->levelCount || level >= spec->requirements.size() || !spec->requirements[level])
        return nullptr;
    return &*spec->requirements[level];
}

const UnitCost* CitiesManager::unitCostRow(int type) const
{
    auto found = unitCosts_.find(type);
    return found == unitCosts_.end() ? nullptr : &found->second;
}

const UnitRequirements* CitiesManager::unitRequirements(int type) const
{
    auto found = unitRequirements_.find(type);
    return found == unitRequirements_.end() ? nullptr : &found->second;
}
