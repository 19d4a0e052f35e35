// Small battle fixtures: units made to measure and boards with units placed by hand.
#pragma once
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleUnit.h"

#include <string>

namespace BattleFixtures {

struct Stats {
    int unitClass = 0;
    uint8_t movement = 3;
    uint8_t attackVsFoot = 5;
    uint8_t attackVsMounted = 5;
    uint8_t defence = 3;
    uint8_t rangedAttack = 0;
    uint8_t range = 1;
    uint8_t ammunition = 0;
    int8_t men = 10;
};

inline BattleUnit* makeUnit(uint8_t side, const Stats& s)
{
    auto* unit = new BattleUnit;
    unit->init(side, 0, s.unitClass, s.movement, s.attackVsFoot, s.attackVsMounted, s.defence, s.rangedAttack,
               s.range, s.ammunition, 0, s.men, nullptr);
    return unit;
}

// A unit of the side placed on the board at (row, column); the board owns it.
inline BattleUnit* put(BattleBoard& board, uint8_t side, int row, int column, const Stats& s = {})
{
    BattleUnit* unit = makeUnit(side, s);
    board.placeUnit(*unit, *board.hexAt(row, column));
    return unit;
}

// Paints terrain codes from rows of characters: '.' plain (0), digits their code, '~' a river
// (6, impassable), '=' a bridge (667), '#' impassable plain.
inline void paint(BattleBoard& board, const char* const rows[6])
{
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < BattleBoard::rowSize(r); ++c) {
            BattleHex& hex = *board.hexAt(r, c);
            const char k = rows[r][c];
            hex.impassable = 0;
            hex.terrain = 0;
            if (k >= '0' && k <= '9')
                hex.terrain = k - '0';
            else if (k == '~') {
                hex.terrain = kTerrainRiver;
                hex.impassable = 1;
            } else if (k == '=')
                hex.terrain = kTerrainBridge;
            else if (k == '#')
                hex.impassable = 1;
        }
}

}  // namespace BattleFixtures
