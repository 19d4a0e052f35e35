// The exerciser's check of a battle's outcome against the battle itself: the units each army fielded, less those the battle's result lists as dead, are the units that come back, each with the men the battle left it.
#pragma once
#include "game/world/WorldReport.h"

#include <cstdint>
#include <string>
#include <vector>

class Army;

// Takes the armies' units as the battle decided their fate, before the outcome is written, and
// compares the armies with that once it is: a dead unit still there, a living one gone, a unit
// with other men than the battle left it, or one that changed owner or type is a fault.
class BattleBook {
public:
    void onDecided(const Army* first, const Army* second, const std::vector<WorldReport::Fallen>& units);
    // The outcome is written: the fault found, else "".
    std::string onWritten();
    int checked() const { return checked_; }

private:
    struct Fielded {
        const UnitLite* unit;
        int owner;
        int type;
        // What the battle left it: -1 when it was not in the result (it stays as it was).
        int men;
        int menBefore;
    };
    struct Side {
        const Army* army = nullptr;
        std::vector<Fielded> units;
    };
    Side sides_[2];
    bool pending_ = false;
    int checked_ = 0;
};
