// Every city of the campaign in list order and each tribe's treasury record.
#pragma once
#include "engine/core/Singleton.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class City;

// One tribe's treasury and its cities, in the order they were added.
struct PlayerCities {
    uint8_t ownsWonder = 0;
    uint16_t gold = 0;
    uint16_t goldCap = 0;
    std::vector<City*> cities;
};

class CitiesManager : public Kestra::Singleton<CitiesManager> {
public:
    // Cities the save image has room for.
    static constexpr size_t kMaxCities = 28;

    CitiesManager();
    ~CitiesManager();
    CitiesManager(const CitiesManager&) = delete;
    CitiesManager& operator=(const CitiesManager&) = delete;

    // Takes the city over for the tribe at the packed hex position. Returns it.
    City* addCity(int tribeKey, std::unique_ptr<City> city, uint16_t position);
    // Sorts all cities by hex position, column first, then row, and numbers them in that order.
    void indexCities();
    // Deletes every city and zeroes every treasury.
    void clearCities();

    // The tribe's record, made empty when there is none.
    PlayerCities& playerCities(int tribeKey) { return records_[tribeKey]; }
    const std::vector<City*>& allCities() const { return allCities_; }
    // Null when the index is not below the number of cities.
    City* cityAt(uint8_t index) const;

    // Moves the city from its owner's list to the new owner's and makes the new key its owner
    // and its garrison's (how a saved city returns to the tribe that held it).
    void transferCity(int newKey, City* city);

private:
    std::map<int, PlayerCities> records_;
    std::vector<City*> allCities_;
    std::vector<std::unique_ptr<City>> owned_;
};
