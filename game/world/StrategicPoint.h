// A strategic point of a campaign: a hex a city's record names as worth holding.
#pragma once
#include <cstdint>

class City;

struct StrategicPoint {
    City* city = nullptr;
    uint16_t position = 0xFFFF;
};
