// The city registry and the tribes' treasuries.
#include "game/world/CitiesManager.h"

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
