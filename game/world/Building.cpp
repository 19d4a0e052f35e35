// The building family: construction by kind, picture frames and the nations' wonders.
#include "game/world/Building.h"

#include "game/world/City.h"

Building::Building(City* city, uint8_t slot, int kind, uint8_t level) : city_(city), slot_(slot), kind_(kind), level_(level) {}

Building::~Building() = default;

// The caller owns the result and must expect null for a kind without a case. The city is only
// pointed to, and the level is handed on without a range check.
std::unique_ptr<Building> Building::create(City* city, uint8_t slot, int kind, uint8_t level)
{
    switch (kind) {
    case KindTownHall: return std::make_unique<TownHall>(city, slot, level);
    case KindHouses: return std::make_unique<Houses>(city, slot, level);
    case KindWell: return std::make_unique<Well>(city, slot, level);
    case KindInn: return std::make_unique<Inn>(city, slot, level);
    case KindMarket: return std::make_unique<Market>(city, slot, level);
    case KindQuarry: return std::make_unique<Quarry>(city, slot, level);
    case KindMine: return std::make_unique<Mine>(city, slot, level);
    case KindVault: return std::make_unique<Vault>(city, slot, level);
    case KindBarracks: return std::make_unique<Barracks>(city, slot, level);
    case KindIronMine: return std::make_unique<IronMine>(city, slot, level);
    case KindBlacksmith: return std::make_unique<Blacksmith>(city, slot, level);
    case KindArmoury: return std::make_unique<Armoury>(city, slot, level);
    case KindStables: return std::make_unique<Stables>(city, slot, level);
    case KindPractiseRange: return std::make_unique<PractiseRange>(city, slot, level);
    case KindFortification: return std::make_unique<Fortification>(city, slot, level);
    // The one case that drops the level: an empty slot's constructor takes none.
    case KindEmptySlot: return std::make_unique<EmptyBuildingSlot>(city, slot);
    case KindCastle: return std::make_unique<Castle>(city, slot, level);
    case KindIshtarGate: return std::make_unique<IshtarGate>(city, slot, level);
    case KindZiggurat: return std::make_unique<Ziggurat>(city, slot, level);
    case KindPyramid: return std::make_unique<Pyramid>(city, slot, level);
    case KindTumulus: return std::make_unique<Tumulus>(city, slot, level);
    case KindBabel: return std::make_unique<Babel>(city, slot, level);
    case KindPalace: return std::make_unique<Palace>(city, slot, level);
    default: return nullptr;
    }
}

uint16_t buildingKindFrame(int kind)
{
    // Indexed directly by kind, so the order of the entries must follow the numbering of the
    // kinds, and a new kind needs an entry here as well as a case in Building::create.
    static const uint16_t kFrames[24] = {16, 8, 18, 9, 11, 13, 7, 17, 1, 10, 3, 0, 14, 12, 5, 4, 4, 20, 21, 25, 23, 24, 19, 22};
    // The range test guards the array: kind 0 gives 16 and kind 23 gives 22, while -1 or 24 falls
    // back to 4.
    return kind >= 0 && kind < 24 ? kFrames[kind] : 4;
}

uint16_t Building::spriteFrame() const
{
    // A fortification has two pictures: at level 0 it takes its table entry like other kinds, from
    // level 1 on it takes frame 6, which the table never yields.
    return kind_ == KindFortification && level_ >= 1 ? 6 : buildingKindFrame(kind_);
}

void Building::startUpgrade()
{
    // The city carries out the upgrade; a building without one ignores the call.
    if (city_)
        city_->startUpgrade(*this, false);
}

int wonderKindForNation(int tribeKey)
{
    // Several nations share a wonder: keys 6 and 7 both give KindTumulus. A key without a case,
    // negative ones included, gives KindPalace, so the result is always a kind that
    // Building::create can build.
    switch (tribeKey) {
    case 4: case 5: case 9: case 17: case 18: case 19: case 25: case 30: case 35: case 36: case 37: case 39:
    case 40: case 43:
        return KindCastle;
    case 10: return KindIshtarGate;
    case 11: case 20: case 22: case 24: case 42: return KindZiggurat;
    case 15: case 31: return KindPyramid;
    case 6: case 7: return KindTumulus;
    case 8: return KindBabel;
    default: return KindPalace;
    }
}
