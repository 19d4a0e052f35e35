// The build planner of one computer player's city: its build order, what it recruits, builds or saves for each turn, and the fields its owner's save record keeps.
#pragma once
#include "game/ai/AIServices.h"
#include "game/data/RuleTables.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Army;
class CampaignRules;
class City;
class CityAIManager;

class CityBuildPlanner {
public:
    static constexpr uint8_t kNoUnit = 29;
    static constexpr uint8_t kMaxSavedDelay = 3;
    enum Mode : uint8_t { ModeRecruit = 0, ModeBuild = 1, ModeRecruitThenBuild = 2, ModeUndecided = 3 };

    // The planner's fields the save keeps.
    struct SavedFields {
        uint8_t mode = ModeUndecided;
        uint8_t reservedUnit = kNoUnit;
        float valueWeight = 0;
        float rarityWeight = 0;
        uint8_t category = 0;       // plan a
        uint8_t variant = 0;        // plan b
        uint8_t stage = 0;          // plan c
        uint8_t delay = 0;
        bool operator==(const SavedFields&) const = default;
    };

    // A new planner: undecided, the unit weights jittered around 0.35 and 0.65, then a plan that
    // fits the city's buildings.
    CityBuildPlanner(const AIServices& services, CityAIManager* manager, CampaignRules* rules, City* city);
    // A planner rebuilt from a save: its plan, mode, reservation and weights as saved.
    CityBuildPlanner(const AIServices& services, CityAIManager* manager, CampaignRules* rules, City* city,
                     const SavedFields& fields);

    // What the planner works from besides its saved fields: the order of its military buildings,
    // whether it saves gold (for its next item or for a Vault), whether its plan is done, whether
    // it was rebuilt from a save, and the weights of its last turn.
    struct WorkingState {
        std::vector<int> militaryOrder;
        bool saving = false;
        bool vault = false;
        bool done = false;
        bool restored = false;
        float buildWeight = 45.0f;
        float recruitWeight = 55.0f;
        bool operator==(const WorkingState&) const = default;
    };
    WorkingState workingState() const;
    void restoreWorkingState(const WorkingState& state);
    // Whether a planner ever weighs building and recruiting so.
    static bool isWeighting(float build, float recruit);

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
    float buildWeight() const { return buildWeight_; }
    float recruitWeight() const { return recruitWeight_; }
    bool isDone() const { return done_; }
    bool isSaving() const { return saving_; }
    bool isVaultSaving() const { return vault_; }
    const std::vector<int>& militaryOrder() const { return militaryOrder_; }
    // The build order in force (empty before a plan is chosen).
    const std::vector<BuildingLevel>& currentList() const;

    // Automatic city management: without it no planner operation changes anything.
    bool enabled() const;

    // Weights back to 45 / 55; the plan and military order chosen again; a restored planner's
    // saving recomputed.
    void reinit();
    void choosePlan();
    void setMilitaryOrder();

    // --- The turn.
    // Recruits, builds, saves gold or waits, once per computer turn.
    void think();
    // Starts the next item of the build order; with `instant` it stands at once.
    void decide(bool instant);
    // Recruits the reserved unit (choosing one first).
    void recruit();
    // The unit to recruit: a jittered mix of value and rarity among what the city can recruit
    // (with `basicUnits` also types 1 and 3 without a Barracks); 29 when there is none.
    uint8_t chooseUnit(bool basicUnits);
    // 0 recruit, 1 build or 3 undecided, drawn by the weights among what the city can do.
    uint8_t chooseMode();
    // Frees a slot: a building outside the plan that nothing needs, else the plan's last built item.
    void demolishForSlot();

    // --- Build items.
    // 24 the city's wonder; 25 to 27 its military buildings in order; any other code itself.
    int resolveItemCode(int code) const;
    // The wonder the city holds, else its nation's.
    int wonderKind() const;
    // The first item of the order the city lacks (or what it needs first); {16, 0} when all stand.
    BuildingLevel nextItem() const;
    bool canAfford(BuildingLevel item) const;
    // A Vault below level 2 whose next level the owner can afford.
    bool wantsVaultUpgrade() const;
    void updateSaving();
    // The city's buildings whose kind is the raw code of no level-0 item of the list.
    uint8_t misfitCount(const std::vector<BuildingLevel>& list) const;

    // --- Plan control (nothing without automatic management, but planHasKind).
    void randomPlan();
    void setPlan(uint8_t a, uint8_t b, uint8_t c);
    void advanceStage();
    bool planHasKind(int code) const;
    void startVaultSaving();
    // Every building but the TownHall, without refund.
    void demolishAll();

    // --- Queries.
    // With `barracks` a Barracks and room; else room and a basic unit the city can recruit.
    bool canRecruit(bool barracks) const;
    // Something to build now; with `emptySlot` a free slot counts.
    bool canBuildNow(bool emptySlot) const;
    bool hasMilitaryBuilding() const;
    // No hostile army near, six years gone and the city's threat below -40.
    bool isSecure(const Army* nearThreat) const;

    // The garrison may be used again once the delay is over; a restart waits AS_SUMMON_TURN_DELAY
    // turns, at most 3 (the save keeps 2 bits).
    void resetDelay();
    bool delayOver() const { return fields_.delay == 0; }
    uint8_t delay() const { return fields_.delay; }
    // Units in the city's garrison.
    size_t garrisonSize() const;

private:
    void refreshList();
    uint16_t yearsElapsed() const;

    AIServices services_;
    CityAIManager* manager_;
    CampaignRules* rules_;
    City* city_;
    SavedFields fields_;
    const std::vector<BuildingLevel>* list_ = nullptr;
    std::vector<int> militaryOrder_;
    bool restored_ = false;
    bool done_ = false;
    bool saving_ = false;
    bool vault_ = false;
    float buildWeight_ = 45.0f;
    float recruitWeight_ = 55.0f;
};
