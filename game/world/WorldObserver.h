// What the world reports as it changes, to the one observer that listens: the strategic AI.
#pragma once
#include <cstdint>
#include <vector>

class Army;
class City;

// The world's objects report here instead of calling the players' planners: an army moved,
// created, destroyed or changed, a city that changed owner. The AI registers its observer at the
// game's start-up (AIManager::observeWorld); without one the events go nowhere.
class WorldObserver {
public:
    virtual ~WorldObserver() = default;
    // An army's move ended on its last hex after crossing these (its start first).
    virtual void onArmyPlaced(Army* army, const std::vector<uint16_t>& hexes) = 0;
    // Then the move is over: the map has nothing more to do for it.
    virtual void onArmyMoveEnded() = 0;
    // The camera set off after a moving army: the world is busy until the move ends.
    virtual void onArmyMoveStarted() = 0;
    virtual void onCityOwnerChanged(City* city, uint8_t oldOwnerId) = 0;
    // The army's strength is up to date when these three are reported.
    virtual void onArmyCreated(Army* army) = 0;
    virtual void onArmyRemoved(Army* army) = 0;
    // A garrison's units changed.
    virtual void onArmyChanged(Army* army) = 0;
    // A field army's units changed.
    virtual void onArmyUnitsChanged(Army* army) = 0;
    // A player's spy was caught by the owner of the army or city it spied on (registry ids; wide:
    // the mission was on all the owner's armies or cities).
    virtual void onSpyCaught(uint8_t /*spy*/, uint8_t /*spied*/, bool /*wide*/) {}

    // The observer now listening, or null.
    static WorldObserver* current() { return current_; }
    // Replaces the observer; null stops the reports.
    static void setCurrent(WorldObserver* observer) { current_ = observer; }

private:
    static inline WorldObserver* current_ = nullptr;
};
