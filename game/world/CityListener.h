// What a city reports as it changes, to the screen that shows it: the city's own model knows no
// picture, label or card, and the view updates itself from these reports.
#pragma once
#include <cstdint>

class City;

class CityListener {
public:
    virtual ~CityListener() = default;
    // A building was put into the slot or taken out of it, or changed its level.
    virtual void onSlotChanged(uint8_t slot) = 0;
    // The slot became the selected one (also when it already was).
    virtual void onSlotSelected(uint8_t slot) = 0;
    // The task, the treasury or the population changed: what the city shows of them is out of date.
    virtual void onCityChanged() = 0;
    // The player gave the city an order: the task line takes the caption's place.
    virtual void onOrderGiven() = 0;
    // The player's demolition left a free slot.
    virtual void onDemolished(uint8_t slot) = 0;
    // The city is being deleted: its listener lets go of it.
    virtual void onCityDestroyed(City& city) = 0;
};
