// One building slot of a city: a building of some kind at a level, or a free slot; the picture
// frames of the kinds and each nation's wonder. Its picture and menus are the city view's
// (game/screens/CityView.h, BuildingMenus.h).
#pragma once
#include "game/data/RuleTables.h"

#include <cstdint>
#include <memory>

class City;

// Building kinds as the rule tables number them.
enum BuildingKind : int {
    KindTownHall = 0,
    KindHouses = 1,
    KindWell = 2,
    KindInn = 3,
    KindMarket = 4,
    KindQuarry = 5,
    KindMine = 6,
    KindVault = 7,
    KindBarracks = 8,
    KindIronMine = 9,
    KindBlacksmith = 10,
    KindArmoury = 11,
    KindStables = 12,
    KindPractiseRange = 13,
    KindFortification = 14,
    KindEmptySlot = 15,
    KindNone = 16,
    KindCastle = 17,
    KindIshtarGate = 18,
    KindZiggurat = 19,
    KindPyramid = 20,
    KindTumulus = 21,
    KindBabel = 22,
    KindPalace = 23,
};

inline bool isWonderKind(int kind) { return kind >= KindCastle && kind <= KindPalace; }
// Kinds a slot may hold a building of: 0 to 14 and the wonders.
inline bool isBuildingKind(int kind) { return (kind >= 0 && kind <= KindFortification) || isWonderKind(kind); }

// The one wonder the nation may build.
int wonderKindForNation(int tribeKey);
// The picture (CityBuildings frame) of a kind in lists: the Fortification's is 5, any unknown kind 4.
uint16_t buildingKindFrame(int kind);

class Building {
public:
    Building(City* city, uint8_t slot, int kind, uint8_t level);
    virtual ~Building();
    Building(const Building&) = delete;
    Building& operator=(const Building&) = delete;

    // A building of the kind in the slot (an EmptyBuildingSlot for kind 15); null for a kind no
    // building has.
    static std::unique_ptr<Building> create(City* city, uint8_t slot, int kind, uint8_t level);

    int kind() const { return kind_; }
    uint8_t level() const { return level_; }
    uint8_t slotIndex() const { return slot_; }
    City* city() const { return city_; }
    BuildingLevel kindAndLevel() const { return {kind_, level_}; }
    bool isEmptySlot() const { return kind_ == KindEmptySlot; }
    void raiseLevel() { ++level_; }
    void lowerLevel()
    {
        if (level_ > 0)
            --level_;
    }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    // The frame of the kind at this level: the Fortification shows 6 from level 1 on.
    uint16_t spriteFrame() const;

    // The player's upgrade order for this building.
    void startUpgrade();

private:
    City* city_;
    uint8_t slot_;
    int kind_;
    uint8_t level_;
    bool selected_ = false;
};

template <int Kind>
class BuildingOf : public Building {
public:
    BuildingOf(City* city, uint8_t slot, uint8_t level) : Building(city, slot, Kind, level) {}
};

class TownHall : public Building {
public:
    TownHall(City* city, uint8_t slot, uint8_t level) : Building(city, slot, KindTownHall, level) {}
};
using Houses = BuildingOf<KindHouses>;
using Well = BuildingOf<KindWell>;
using Inn = BuildingOf<KindInn>;
using Market = BuildingOf<KindMarket>;
using Quarry = BuildingOf<KindQuarry>;
using Mine = BuildingOf<KindMine>;
using Vault = BuildingOf<KindVault>;
class Barracks : public Building {
public:
    Barracks(City* city, uint8_t slot, uint8_t level) : Building(city, slot, KindBarracks, level) {}
};
using IronMine = BuildingOf<KindIronMine>;
using Blacksmith = BuildingOf<KindBlacksmith>;
using Armoury = BuildingOf<KindArmoury>;
using Stables = BuildingOf<KindStables>;
using PractiseRange = BuildingOf<KindPractiseRange>;
using Fortification = BuildingOf<KindFortification>;
using Castle = BuildingOf<KindCastle>;
using IshtarGate = BuildingOf<KindIshtarGate>;
using Ziggurat = BuildingOf<KindZiggurat>;
using Pyramid = BuildingOf<KindPyramid>;
using Tumulus = BuildingOf<KindTumulus>;
using Babel = BuildingOf<KindBabel>;
using Palace = BuildingOf<KindPalace>;

class EmptyBuildingSlot : public Building {
public:
    EmptyBuildingSlot(City* city, uint8_t slot) : Building(city, slot, KindEmptySlot, 0) {}
};
