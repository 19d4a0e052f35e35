// A campaign city: owner, population, building slots, its one task, garrison, spies, and its 23-byte save record.
#pragma once
#include "game/framework/Serializable.h"
#include "game/ui/BannerRow.h"
#include "game/ui/ListItem.h"
#include "game/world/Renderable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Army;
class HexMap;
class Player;

class City : public ListItem, public Renderable, public Serializable {
public:
    static constexpr uint16_t kRecordSize = 23;
    static constexpr uint8_t kSlotCount = 8;
    static constexpr uint8_t kNoIndex = 255;
    static constexpr uint8_t kClosedSlot = 16;  // building kind of a slot that is not open
    static constexpr uint8_t kNoBuilding = 16;
    static constexpr uint8_t kNoUnit = 29;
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
    };

    // What the save record holds; spied-by entries are positions in the human list, 3 for none.
    struct Record {
        struct Unit {
            uint8_t type = 29;
            uint8_t experience = 0;
            uint8_t men = 0;
        };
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
        Unit garrison[6];
        bool garrisonFresh = false;
    };
    static bool decode(const uint8_t* bytes, size_t size, Record& record);
    // True when a record names registered players and keeps every field within its range.
    static bool isValid(const Record& record, uint8_t playerCount, uint8_t humanCount);

    // A city of the owner's tribe with all slots closed and an empty garrison of the same owner.
    City(std::string name, int ownerKey);
    // A city as the campaign map builds it: its eight slots {kind, level} (16 a closed slot, 15
    // an empty one) and its territory hexes.
    City(std::string name, int ownerKey, const std::array<Slot, kSlotCount>& slots, std::vector<uint16_t> territory);
    ~City() override;

    const uint8_t* write(uint16_t& length) override;
    // Restores the city's state over the city the campaign map file made; an owner that differs
    // moves the city to that tribe.
    bool read(std::vector<uint8_t> buffer) override;
    uint16_t saveSize() const override { return kRecordSize; }

    const std::string& name() const { return name_; }
    int ownerKey() const { return ownerKey_; }
    // Sets the owner of the city and of its garrison (CitiesManager keeps its lists).
    void setOwnerKey(int key);
    uint16_t position() const { return position_; }
    void setPosition(uint16_t position);
    uint8_t index() const { return index_; }
    void setIndex(uint8_t index) { index_ = index; }
    uint8_t population() const { return population_; }
    uint16_t flags() const { return flags_; }
    bool isRecentlyCaptured() const { return flags_ & FlagRecentlyCaptured; }
    const Task& task() const { return task_; }
    bool hasTask() const { return task_.type != TaskNone; }
    const Slot& slot(uint8_t slot) const { return slots_[slot < kSlotCount ? slot : 0]; }
    Army& garrison() { return *garrison_; }
    const Army& garrison() const { return *garrison_; }

    const std::vector<Player*>& spiedBy() const { return spiedBy_; }
    // Appends the player unless present (at most two are kept).
    void addSpiedBy(Player* player);
    // The owner reveals its cities to the player, or the player has spied on the city.
    bool isKnownTo(const Player* player) const;

    // The city's row in the spy card's list (ListRows.cpp): a banner with its name.
    void setVisibleFlag(bool flag) override;
    void activate() override {}
    void addToGroup(Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group, void* context, void* owner,
                    RowCallback rowCallback) override;
    void addToRenderLayer(uint8_t, void*, void*, RowCallback) override {}
    void removeFromGroup(Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group) override;
    void removeFromRenderLayer(uint8_t) override {}
    void layout() override;
    const BannerRow& listRow() const { return listRow_; }
    // The owner's registry index (255 when the owner has no player).
    uint8_t ownerIndex() const;
    const std::vector<uint16_t>& territory() const { return territory_; }
    // Writes the city's index into the territory byte of its territory's nodes.
    void markTerritory(HexMap& map) const;
    // The territory hexes on its edge (a neighbour outside it or off the map), in territory order.
    std::vector<uint16_t> territoryOutline(const HexMap& map) const;
    // The level of the kind's building, or -1 without one.
    int buildingLevel(uint8_t kind) const;
    // Some slot holds a wonder (kinds 17 to 23).
    bool hasWonder() const;
    // The stat bonuses the garrison fights with: the Fortification's defence and attack, and
    // 1 for all from a wonder at level 2 (the first wonder in slot order counts).
    struct BattleBonuses {
        uint8_t all = 0;
        uint8_t defence = 0;
        uint8_t attack = 0;
    };
    BattleBonuses battleBonuses() const;
    // 120 without a Vault; 300, 600 or 1000 with one of level 0, 1 or 2.
    uint16_t goldCapacity() const;
    // For a human owner the unscaled gold of every building's current level (0 counting as 1);
    // 0 for a computer owner.
    uint16_t buildingUpkeepBase() const;
    // The gold the city earns a turn, as its economy last worked it out.
    uint16_t income() const { return income_; }
    void setAttackHighlight(bool on);

    // On the campaign map (the city's pictures come with its views).
    void addToLayer(uint8_t) override {}
    void removeFromLayer(uint8_t) override {}
    void setScreenPosition(float x, float y) override;
    uint8_t renderOrder() const override { return 3; }

private:
    std::string name_;
    int ownerKey_;
    uint16_t flags_ = FlagGarrisonFresh;
    uint16_t position_ = 0xFFFF;
    uint8_t index_ = kNoIndex;
    uint8_t population_ = 20;
    Slot slots_[kSlotCount];
    Task task_;
    std::unique_ptr<Army> garrison_;
    std::vector<Player*> spiedBy_;
    BannerRow listRow_{*this};
    std::vector<uint16_t> territory_;
    uint16_t income_ = 0;
    bool attackHighlight_ = false;
    float screenX_ = 0;
    float screenY_ = 0;
};
