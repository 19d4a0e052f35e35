// A unit on the battle board: the record a campaign unit fills when a battle begins.
#pragma once
#include <cstdint>

struct UnitLite;

class BattleUnit {
public:
    // Fills the record: no board, position 0, 0, scale 1, no kills.
    void init(uint8_t side, int unitType, int unitClass, uint8_t movement, uint8_t attackVsFoot,
              uint8_t attackVsMounted, uint8_t defence, uint8_t rangedAttack, uint8_t range, uint8_t ammunition,
              uint8_t ignoresTerrain, int8_t men, UnitLite* source)
    {
        *this = BattleUnit{};
        this->side = side;
        this->unitType = unitType;
        this->unitClass = unitClass;
        this->movement = movement;
        this->attackVsFoot = attackVsFoot;
        this->attackVsMounted = attackVsMounted;
        this->defence = defence;
        this->rangedAttack = rangedAttack;
        this->range = range;
        this->ammunition = ammunition;
        this->ignoresTerrain = ignoresTerrain;
        this->men = men;
        this->source = source;
    }

    uint8_t side = 0;
    int unitType = 0;
    int unitClass = 100;
    float scale = 1.0f;
    uint8_t movement = 0;
    uint8_t attackVsFoot = 0;     // against classes 0, 1 and 4
    uint8_t attackVsMounted = 0;  // against classes 2 and 3
    uint8_t defence = 0;
    uint8_t rangedAttack = 0;
    uint8_t range = 0;
    int8_t men = 0;  // alive while above 0
    uint8_t ammunition = 0;
    float x = 0, y = 0;
    uint8_t kills = 0;
    uint8_t ignoresTerrain = 0;
    // The campaign unit the losses are written back to; not owned.
    UnitLite* source = nullptr;
};
