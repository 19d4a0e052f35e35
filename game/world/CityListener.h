// What a city reports as it changes, to the views that show it (the city screen's and the map's):
// the city's own model knows no picture, label or card, and each view updates itself from these
// reports, hearing only those it overrides.
#pragma once
#include <cstdint>

class City;

class CityListener {
public:
    virtual ~CityListener() = default;
    // A building was put into the slot or taken out of it, or changed its level.
    virtual void onSlotChanged(uint8_t slot) { (void)slot; }
    // The slot became the selected one (also when it already was).
    virtual void onSlotSelected(uint8_t slot) { (void)slot; }
    // The task, the treasury or the population changed: what the city shows of them is out of date.
    virtual void onCityChanged() {}
    // The player gave the city an order: the task line takes the caption's place.
    virtual void onOrderGiven() {}
    // The player's demolition left a free slot.
    virtual void onDemolished(uint8_t slot) { (void)slot; }
    // What the map shows of the city may have changed: its Fortification, its garrison (a turn,
    // a unit in or out) or anything else a turn changes.
    virtual void onMapChanged() {}
    // The city has a new owner (while a saved game is restored, the save's owner); the listener
    // hears of it after the change.
    virtual void onOwnerChanged(bool whileLoading) { (void)whileLoading; }
    // The city is being deleted: its listener lets go of it.
    virtual void onCityDestroyed(City& city) { (void)city; }
};
