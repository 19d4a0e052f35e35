// Campaign world tests' ground: fresh world services, small hex maps in whole-pixel geometry, and
// players, cities and armies placed on them. It needs nothing above the world: the players are the
// world's own (tests/game/ai/AIWorldFixture.h adds the AI for the layers above).
#pragma once
#include "game/framework/GameModeSettings.h"
#include "game/framework/TextsManager.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace WorldTest {

inline uint16_t hex(int x, int y) { return uint16_t(x | (y << 8)); }

// Deletes every service the world reaches, so each test starts from fresh ones.
inline void destroyServices()
{
    ArmiesManager::destroy();
    CitiesManager::destroy();
    PlayersManager::destroy();
    TextsManager::destroy();
    GameModeSettings::destroy();
}

// Every unit type of its class with 3 moves, the melee and second attacks given and nothing else.
inline UnitStatsTable plainUnitTable(uint8_t melee, uint8_t second)
{
    UnitStatsTable table;
    for (int type = 0; type < 28; ++type) {
        UnitTypeStats row{};
        row.unitClass = ArmiesManager::unitClassOfType(type);
        row.movement = 3;
        row.meleeAttack = melee;
        row.secondAttack = second;
        table[type] = row;
    }
    return table;
}

// The units' table taken by the armies, with no nation holding an army yet.
inline void adoptUnitTable(UnitStatsTable table)
{
    std::map<int, std::vector<Army*>> nations;
    for (int key = 0; key < 44; ++key)
        nations[key];
    ArmiesManager::instance()->adoptLoaded(std::move(nations), std::move(table));
}

// Upkeep of round numbers: a unit of type 0 costs 10 gold (and 10 a turn to keep), a building of
// kind 0 has one level of 40 gold.
inline void adoptPlainUpkeep()
{
    UnitCostTable costs;
    costs[0] = UnitCost{10, 1, 1};
    BuildingSpecTable specs;
    specs[0].levelCount = 1;
    specs[0].gold = {40, 0, 0};
    CitiesManager::instance()->adoptTables({}, specs, costs);
}

// Pitch 76 x 66 "pixels", the view's top-left corner at (-512, -384), 1024 wide and 768 high less
// the bottom margin: every map point is a whole number.
inline MapGeometry pixelGeometry(float bottomMargin = 0)
{
    return {76.0f, 66.0f, -512.0f, -384.0f, 1024.0f, 768.0f - bottomMargin};
}

class WorldFixture : public ::testing::Test {
protected:
    WorldFixture() { destroyServices(); }
    ~WorldFixture() override
    {
        map.reset();
        destroyServices();
    }

    // A map linked to the cities and armies, all terrain 0.
    HexMap& makeMap(uint8_t width, uint8_t height, MapGeometry geometry = pixelGeometry())
    {
        map = std::make_unique<HexMap>(width, height, geometry);
        CitiesManager::instance()->setHexMap(map.get());
        ArmiesManager::instance()->setHexMap(map.get());
        return *map;
    }

    static Player* addPlayer(int key)
    {
        PlayersManager* players = PlayersManager::instance();
        players->addPlayer(key, true);
        return players->playerByKey(GameData::TribeKey(key));
    }

    // A field army of the units (10 men each) standing on its hex, its turn started.
    static Army* addArmy(int owner, uint16_t position, const std::vector<int>& types)
    {
        auto army = std::make_unique<Army>(owner, false, 0);
        for (int type : types)
            army->addUnit(std::make_unique<UnitLite>(owner, type, 0, 10), true);
        Army* added = ArmiesManager::instance()->addArmy(std::move(army), position);
        added->startTurn();
        return added;
    }

    // A city with its TownHall standing on its hex (no territory unless given).
    City* addCity(int owner, uint16_t position, std::vector<uint16_t> territory = {}, const char* name = "City")
    {
        std::array<City::Slot, City::kSlotCount> slots;
        slots[0] = {0, 0};
        City* city = CitiesManager::instance()->addCity(
            owner, std::make_unique<City>(name, owner, slots, std::move(territory)), position);
        if (map)
            if (HexNode* node = map->nodeAtPos(position))
                node->setCity(city);
        return city;
    }

    HexNode& node(int x, int y) { return *map->nodeAt(x, y); }

    std::unique_ptr<HexMap> map;
};

}  // namespace WorldTest
