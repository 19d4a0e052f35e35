// The build planner of one computer player's city: its plan, unit weights, garrison delay and the fields its owner's save record keeps.
#pragma once
#include <cstddef>
#include <cstdint>

class CampaignRules;
class City;
class CityAIManager;

class CityBuildPlanner {
public:
    static constexpr uint8_t kNoUnit = 29;
    static constexpr uint8_t kMaxSavedDelay = 3;

    // The planner's fields the save keeps.
    struct SavedFields {
        uint8_t mode = 3;           // 0 recruit, 1 build, 2 recruit then build, 3 undecided
        uint8_t reservedUnit = kNoUnit;
        float valueWeight = 0;
        float rarityWeight = 0;
        uint8_t category = 0;       // plan a
        uint8_t variant = 0;        // plan b
        uint8_t stage = 0;          // plan c
        uint8_t delay = 0;
        bool operator==(const SavedFields&) const = default;
    };

    // A new planner: undecided, plan (0, 0, 0), the unit weights jittered around 0.35 and 0.65.
    CityBuildPlanner(CityAIManager* manager, CampaignRules* rules, City* city);
    // A planner rebuilt from a save.
    CityBuildPlanner(CityAIManager* manager, CampaignRules* rules, City* city, const SavedFields& fields);

    CityAIManager* manager() const { return manager_; }
    City* city() const { return city_; }
    const SavedFields& savedFields() const { return fields_; }
    bool isRestored() const { return restored_; }
    uint8_t mode() const { return fields_.mode; }
    uint8_t reservedUnit() const { return fields_.reservedUnit; }
    float valueWeight() const { return fields_.valueWeight; }
    float rarityWeight() const { return fields_.rarityWeight; }
    uint8_t category() const { return fields_.category; }
    uint8_t variant() const { return fields_.variant; }
    uint8_t stage() const { return fields_.stage; }
    // The plan's build list names the kind (or code).
    bool planHasKind(int code) const;

    // The garrison may be used again once the delay is over; a restart waits AS_SUMMON_TURN_DELAY
    // turns, at most 3 (the save keeps 2 bits).
    void resetDelay();
    bool delayOver() const { return fields_.delay == 0; }
    uint8_t delay() const { return fields_.delay; }
    void countDownDelay()
    {
        if (fields_.delay)
            --fields_.delay;
    }
    // Units in the city's garrison.
    size_t garrisonSize() const;

private:
    void reinit();

    CityAIManager* manager_;
    CampaignRules* rules_;
    City* city_;
    SavedFields fields_;
    bool restored_ = false;
    float buildWeight_ = 45.0f;
    float recruitWeight_ = 55.0f;
};
