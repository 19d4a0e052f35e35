// A campaign city: owner, population, building slots, its one task, garrison, spies, and its 23-byte save record.
#pragma once
#include "game/data/RuleTables.h"
#include "game/data/Tribes.h"
#include "game/framework/Serializable.h"
#include "game/world/BorderPiece.h"
#include "game/world/RecordBits.h"
#include "game/world/Building.h"
#include "game/world/WorldServices.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Army;
class CityListener;
class HexMap;
class Player;

class City : public Serializable {
public:
    static constexpr uint16_t kRecordSize = 23;
    static constexpr uint8_t kSlotCount = 8;
    static constexpr uint8_t kNoIndex = 255;
    static constexpr uint8_t kClosedSlot = 16;  // building kind of a slot that is not open
    static constexpr uint8_t kNoBuilding = 16;
    static constexpr uint8_t kNoUnit = 29;
    static constexpr uint8_t kNoSlot = 99;
    static constexpr size_t kGarrisonRoom = 6;
    // Turns done are saved in five bits.
    static constexpr uint8_t kMaxTaskTurns = 31;
    static constexpr uint8_t kFortification = 14;

    enum Flags : uint16_t {
        FlagCloseRequested = 1 << 0,
        FlagArmyScreenRequested = 1 << 1,
        FlagSpyScreenRequested = 1 << 2,
        FlagRecentlyCaptured = 1 << 3,
        FlagAIRecruit = 1 << 4,
        FlagRepeatRecruit = 1 << 5,
        FlagModeAction = 1 << 8,
        FlagRecruitWaiting = 1 << 9,
        FlagGarrisonFresh = 1 << 10,
    };
    enum TaskType : uint8_t { TaskNone = 0, TaskUpgrade = 1, TaskBuild = 2, TaskRecruit = 3 };

    struct Task {
        uint8_t type = TaskNone;
        uint8_t turnsNeeded = 0;
        uint8_t turnsDone = 0;
        uint8_t slot = 0;
        uint8_t buildingKind = kNoBuilding;
        uint8_t unitType = kNoUnit;
    };
    // A building slot: its building kind (16 = not open, 15 = open and free) and level.
    struct Slot {
        uint8_t kind = kClosedSlot;
        uint8_t level = 0;

        // As the save record keeps it; kinds 24 to 31 are read as a closed slot.
        template <class V, class R>
        static void describe(V& v, R& r)
        {
            v.field({"building kind", 5}, r.kind);
            v.field({"building level", 2, &BitRecord::upTo<2>}, r.level);
        }
    };

    // What the save record holds; spied-by entries are positions in the human list, 3 for none.
    struct Record {
        using Unit = RecordBits::Unit;
        uint8_t ownerId = 0;
        uint8_t population = 0;
        bool recentlyCaptured = false;
        uint8_t taskType = TaskNone;
        uint8_t taskTurnsDone = 0;
        uint8_t taskSlot = 0;
        uint8_t taskBuildingKind = kNoBuilding;
        uint8_t taskUnitType = kNoUnit;
        bool aiRecruit = false;
        bool repeatRecruit = false;
        uint8_t spiedBy[2] = {3, 3};
        Slot slots[kSlotCount];
        Unit garrison[kGarrisonRoom];
        bool garrisonFresh = false;
        // In the record's trailing bits: a record written before they were used reads 0 and false.
        bool recruitWaiting = false;

        template <class V, class R>
        static void describe(V& v, R& r)
        {
            v.field(RecordBits::kOwner, r.ownerId);
            v.field({"population", 8}, r.population);
            v.field({"recently captured", 1}, r.recentlyCaptured);
            v.field({"task type", 3, &BitRecord::upTo<TaskRecruit>}, r.taskType);
            v.field({"task turns done", 2}, r.taskTurnsDone);
            v.field({"task slot", 3}, r.taskSlot);
            v.field({"task building kind", 5, &BitRecord::upTo<23>}, r.taskBuildingKind);
            v.field({"task unit type", 5, &BitRecord::upToOr<27, kNoUnit>}, r.taskUnitType);
            v.field({"computer recruitment", 1}, r.aiRecruit);
            v.field({"repeat recruitment", 1}, r.repeatRecruit);
            v.each(RecordBits::kSpiedBy, r.spiedBy);
            v.parts(r.slots);
            v.parts(r.garrison);
            v.field({"garrison fresh", 1}, r.garrisonFresh);
            v.field({"recruitment waiting", 1}, r.recruitWaiting);
            v.field({"task turns done, high bits", 3, nullptr, 2}, r.taskTurnsDone);
        }
    };
    static bool decode(const uint8_t* bytes, size_t size, Record& record);
    static std::vector<uint8_t> encode(const Record& record);
    // True when a record names a registered owner and keeps its task and units' experience and
    // men within their ranges. Values that name nothing are read as nothing: a spied-by entry
    // without its human, a unit type 28 or 31, a slot kind 24 to 31 (a closed slot); a placeholder
    // unit (30) is read as one.
    static bool isValid(const Record& record, uint8_t playerCount, uint8_t humanCount);

    // A city of the owner's tribe with all slots closed and an empty garrison of the same owner;
    // its rules reach the registries given (by default the game's).
    City(std::string name, int ownerKey, const WorldServices& services = WorldServices::fromSingletons());
    // A city as the campaign map builds it: its eight slots {kind, level} (16 a closed slot, 15
    // an empty one) and its territory hexes.
    City(std::string name, int ownerKey, const std::array<Slot, kSlotCount>& slots, std::vector<uint16_t> territory,
         const WorldServices& services = WorldServices::fromSingletons());
    ~City() override;
    City(const City&) = delete;
    City& operator=(const City&) = delete;

    std::vector<uint8_t> record() const override;
    // Restores the city's state over the city the campaign map file made; an owner that differs
    // moves the city to that tribe.
    bool read(std::vector<uint8_t> buffer) override;
    uint16_t saveSize() const override { return kRecordSize; }

    const std::string& name() const { return name_; }
    GameData::TribeKey ownerKey() const { return GameData::TribeKey(ownerKey_); }
    // Sets the owner of the city and of its garrison (CitiesManager keeps its lists).
    void setOwnerKey(int key);
    uint16_t position() const { return position_; }
    void setPosition(uint16_t position);
    uint8_t index() const { return index_; }
    void setIndex(uint8_t index) { index_ = index; }
    uint8_t population() const { return population_; }
    void setPopulation(uint8_t population) { population_ = population; }
    uint16_t flags() const { return flags_; }
    void setFlag(uint16_t flag, bool on) { flags_ = on ? uint16_t(flags_ | flag) : uint16_t(flags_ & ~flag); }
    bool isRecentlyCaptured() const { return flags_ & FlagRecentlyCaptured; }
    bool isAIRecruit() const { return flags_ & FlagAIRecruit; }
    bool isRecruitWaiting() const { return flags_ & FlagRecruitWaiting; }
    void setRepeatRecruitment() { setFlag(FlagRepeatRecruit, true); }
    void clearRepeatRecruitment() { setFlag(FlagRepeatRecruit, false); }
    void setArmyScreenRequest(bool on) { setFlag(FlagArmyScreenRequested, on); }
    void setSpyScreenRequest(bool on) { setFlag(FlagSpyScreenRequested, on); }
    void setModeActionRequest(bool on) { setFlag(FlagModeAction, on); }
    const Task& task() const { return task_; }
    bool hasTask() const { return task_.type != TaskNone; }
    uint8_t taskTurnsDone() const { return task_.turnsDone; }
    uint8_t taskTurnsNeeded() const { return task_.turnsNeeded; }
    // What the running task makes, by name; "<<invalid tta>>" without a task.
    std::wstring taskName() const;
    // The slot's kind (16 for a closed slot) and level.
    Slot slot(uint8_t slot) const;
    Army& garrison() { return *garrison_; }
    const Army& garrison() const { return *garrison_; }
    size_t garrisonSize() const;
    bool isGarrisonEmpty() const { return garrisonSize() == 0; }
    bool isGarrisonFull() const { return garrisonSize() >= kGarrisonRoom; }

    // Buildings: null for a slot that is not open.
    Building* buildingInSlot(uint8_t slot) const { return slot < kSlotCount ? buildings_[slot].get() : nullptr; }
    Building* selectedBuilding() const { return buildingInSlot(selectedSlot_); }
    uint8_t selectedSlot() const { return selectedSlot_; }
    void selectSlot(uint8_t slot);
    // The building of the kind in the highest slot, or null.
    Building* findBuilding(int kind) const;
    // Some building of the kind stands at the level or above.
    bool hasBuilding(int kind, uint8_t level) const;
    bool hasBuildingLevel(BuildingLevel b) const { return hasBuilding(b.kind, b.level); }
    // The level of the kind's building, or -1 without one.
    int buildingLevel(uint8_t kind) const;
    // Some slot holds a wonder (kinds 17 to 23).
    bool hasWonder() const;
    bool hasEmptySlot() const { return emptySlotCount() > 0; }
    uint8_t emptySlotCount() const;
    uint8_t openSlotCount() const;
    uint8_t buildingCount() const { return buildingCount_; }
    // Every building but the free slots, slots 7 down to 0.
    std::vector<BuildingLevel> builtBuildings() const;
    // A TownHall of level 1 opens slot 6, of level 2 slot 7.
    void extendSlots();
    // A free slot drawn with the game's random generator while one lies below TownHall level + 6,
    // otherwise the lowest free slot; 99 without one.
    uint8_t randomEmptySlot() const;

    // The economy the buildings give; run at creation and loading, after a completed build or
    // upgrade and after a player's demolition.
    void recomputeBuildingEffects();
    // The gold the city earns a turn.
    uint16_t income() const;
    // The city's income less its truncated share of building upkeep, signed.
    int netIncome() const;
    // For a human owner the unscaled gold of every building's current level; 0 for a computer owner.
    uint16_t buildingUpkeepBase() const;
    // 120 without a Vault; 300, 600 or 1000 with one of level 0, 1 or 2.
    uint16_t goldCapacity() const;
    uint8_t populationCap() const { return populationCap_; }
    uint8_t growthBonus() const { return growthBonus_; }
    uint8_t quarryTurnBonus() const { return quarryBonus_; }
    uint16_t buildingsValue() const { return buildingsValue_; }
    // The experience tier of new recruits: the Fortification's level when it is 1 or 2, else 0.
    int recruitExperienceTier() const;
    struct BattleBonuses {
        uint8_t all = 0;
        uint8_t defence = 0;
        uint8_t attack = 0;
    };
    BattleBonuses battleBonuses() const { return bonuses_; }
    float taxRate() const { return taxRate_; }
    float marketRate() const { return marketRate_; }
    float incomeMultiplier() const { return incomeMultiplier_; }
    uint8_t baseIncome() const { return baseIncome_; }
    uint8_t innGold() const { return innGold_; }

    // The city's own turn: waiting marks, a computer owner's income, growth, the garrison
    // refilled, the task advanced and completed.
    void processTurn();
    void completeUpgrade(uint8_t slot);
    void setBuildingInSlot(int kind, uint8_t slot);

    // Info labels of the city view: 0 the name (24 characters), 1 the population, 2 the owner's
    // population, 3 the owner's gold and net a turn, 5 the city's net; 4 is the caption (empty).
    std::array<std::wstring, 6> infoTexts() const;
    // "gold\n+ net" for a net of 0 or more, "gold\n  -5" for a deficit.
    static std::wstring goldAndNetText(uint16_t gold, int net);
    // The requirement cards' texts: what a new building, the next level of a building or a unit
    // still needs, in message, label and building-name texts.
    std::wstring buildingRequirementsText(int kind) const;
    std::wstring upgradeRequirementsText(const Building& building) const;
    std::wstring unitRequirementsText(int type) const;
    // What building `kind` at `level` still needs: gold, population, then each missing building.
    std::wstring levelRequirementsText(int kind, uint8_t level) const;
    // The unit's description, followed when the city cannot recruit it by each missing building.
    std::wstring unitCaption(int type) const;
    // What may be started now.
    bool canUpgrade(int kind) const;
    bool canUpgradeAny() const;
    bool canStartBuildItem(BuildingLevel item) const;
    std::set<BuildingLevel> buildableKinds(bool check) const;
    bool hasAvailableAction() const;
    // What a recruiting check asks beside the buildings and the nation's units: the treasury, and
    // that the city was not just captured.
    struct RecruitChecks {
        bool gold = true;
        bool capture = true;
    };
    bool canRecruit(int type) const { return canRecruitWith(type, {.gold = true, .capture = true}); }
    bool canRecruitWith(int type, RecruitChecks checks) const;
    bool canRecruitBasicUnit() const;
    // Which units the list holds: only those the treasury pays for, and the basic units of a city
    // without Barracks.
    struct RecruitList {
        bool checkGold = true;
        bool addBasic = true;
    };
    std::set<int> recruitableUnits(RecruitList list) const;

    // Tasks. Prices are the owner's (a computer owner's scaled); the AI flag marks the computer's
    // orders. Each start expects no running task.
    void startUpgrade(Building& building, bool ai);
    void startBuilding(int kind, uint8_t slot, bool ai);
    // How a recruiting starts: repeated when it ends, and whether it is the computer's order.
    struct RecruitOrder {
        bool repeat = false;
        bool ai = false;
    };
    bool startRecruiting(int type, RecruitOrder order);
    void orderBuild(int kind, uint8_t slot);
    void orderRecruit(int type);
    // Refunds by the task's progress (nothing while a repeat waits) and ends the task.
    void cancelTask();
    // The gold cancelling the task now gives back: the full price before a worked turn, 70 % after.
    uint16_t taskRefund() const;
    // The player's demolition: the refund, a free slot in its place, the economy recomputed.
    void demolishSlot(uint8_t slot);
    // The computer's: level by level with refunds when asked; false without such a building.
    bool demolishBuilding(int kind, bool refund);
    // No other building needs {kind, level}.
    bool isUnneeded(int kind, uint8_t level, bool exact) const;
    // The computer's production: each cancels the running task first.
    bool aiBuild(int kind);
    bool aiUpgrade(int kind);
    bool aiRecruit(int type);
    bool aiPerformBuildItem(int kind, bool upgrade) { return upgrade ? aiUpgrade(kind) : aiBuild(kind); }

    // The task is cancelled with its refund going to the new owner, the garrison emptied, the
    // city marked recently captured.
    void changeOwner(int newKey, bool notifyAI);

    const std::vector<Player*>& spiedBy() const { return spiedBy_; }
    // Appends the player unless present (at most two are kept).
    void addSpiedBy(Player* player);
    // The owner reveals its cities to the player, or the player has spied on the city.
    bool isKnownTo(const Player* player) const;
    bool isVisibleTo(const Player* player) const { return isKnownTo(player); }

    // The owner's registry index (255 when the owner has no player).
    GameData::PlayerId ownerIndex() const;
    // The owner's treasury.
    uint16_t ownerGold() const;
    const std::vector<uint16_t>& territory() const { return territory_; }
    // The outline of the territory, made once at creation.
    const BorderPieces& outline() const { return outline_; }
    // Writes the city's index into the territory byte of its territory's nodes.
    void markTerritory(HexMap& map) const;
    // The territory hexes on its edge (a neighbour outside it or off the map), in territory order.
    std::vector<uint16_t> territoryOutline(const HexMap& map) const;

    // The views showing the city hear of its changes here (the city screen's and the map's); each
    // is told when the city goes.
    void addListener(CityListener* listener);
    void removeListener(CityListener* listener);
    const std::vector<CityListener*>& listeners() const { return listeners_; }
    // What the map shows of the city (its figure, banner and garrison marker) may have changed:
    // its views are told.
    void notifyMapChanged();

private:
    void setSlots(const std::array<Slot, kSlotCount>& slots);
    // The gold a level costs this city's owner.
    uint16_t price(int kind, uint8_t level) const;
    uint8_t turnsFor(int kind, uint8_t level) const;
    // Pays the unit's price and takes its population.
    void payRecruit(int type);
    // Ends the task; the refund, if any, goes to the tribe.
    void cancelTaskFor(int refundKey);
    void clearTask();
    void refillGarrison();
    // Task progress and completion, the last step of the city's turn.
    void advanceTask();
    // Tells every listener; the list is copied first, since a listener may take itself off.
    template <class Report>
    void tell(Report report) const
    {
        if (listeners_.empty())
            return;
        const std::vector<CityListener*> heard = listeners_;
        for (CityListener* listener : heard)
            report(*listener);
    }

    WorldServices services_;
    std::string name_;
    int ownerKey_;
    uint16_t flags_ = FlagGarrisonFresh;
    uint16_t position_ = 0xFFFF;
    uint8_t index_ = kNoIndex;
    uint8_t population_ = 20;
    std::array<std::unique_ptr<Building>, kSlotCount> buildings_;
    uint8_t selectedSlot_ = 0;
    Task task_;
    std::unique_ptr<Army> garrison_;
    std::vector<Player*> spiedBy_;
    std::vector<uint16_t> territory_;
    BorderPieces outline_;
    bool loading_ = false;
    // The economy, as the buildings last gave it.
    float taxRate_ = 1.0f;
    float marketRate_ = 0.0f;
    float incomeMultiplier_ = 1.0f;
    uint8_t baseIncome_ = 5;
    uint8_t innGold_ = 0;
    uint8_t growthBonus_ = 0;
    uint8_t populationCap_ = 25;
    uint8_t quarryBonus_ = 0;
    BattleBonuses bonuses_;
    uint8_t buildingCount_ = 0;
    uint16_t buildingsValue_ = 0;
    std::vector<CityListener*> listeners_;
};
