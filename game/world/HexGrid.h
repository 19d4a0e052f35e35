// The geometry the campaign map and the battle board share: rows of hexes with the odd rows half a
// hex to the right, each hex's six neighbours and the steps between two hexes.
#pragma once
#include <array>
#include <cstdlib>

namespace HexGrid {

struct Cell {
    int column = 0;
    int row = 0;
    bool operator==(const Cell&) const = default;
};

// The sides in the searches' order, the index into neighbours().
enum Side { West, East, NorthWest, NorthEast, SouthWest, SouthEast };

// The six cells around one, in Side order; some may lie off the grid.
constexpr std::array<Cell, 6> neighbours(Cell at)
{
    const int c = at.column, r = at.row, shifted = c + (r & 1);
    return {{{c - 1, r}, {c + 1, r}, {shifted - 1, r - 1}, {shifted, r - 1}, {shifted - 1, r + 1}, {shifted, r + 1}}};
}

// The fewest steps from one cell to the other on an unbounded grid.
constexpr int distance(Cell a, Cell b)
{
    const int qa = a.column - (a.row - (a.row & 1)) / 2;
    const int qb = b.column - (b.row - (b.row & 1)) / 2;
    const int dq = qa - qb;
    const int dr = a.row - b.row;
    return (std::abs(dq) + std::abs(dr) + std::abs(dq + dr)) / 2;
}

constexpr bool adjacent(Cell a, Cell b) { return distance(a, b) == 1; }

}  // namespace HexGrid
