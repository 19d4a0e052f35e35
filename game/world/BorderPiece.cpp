// Territory outlines and the border pieces along the sides that face another owner.
#include "game/world/BorderPiece.h"

#include <algorithm>

namespace {

// Negative coordinates are caught before masking, which would otherwise turn -1 into 255 and keep
// the other coordinate.
uint16_t pack(int x, int y)
{
    if (x < 0 || y < 0)
        return kNoHex;
    return uint16_t((x & 0xFF) | ((y & 0xFF) << 8));
}

}  // namespace

std::array<uint16_t, 6> hexNeighbourPositions(uint16_t position)
{
    const int x = position & 0xFF, y = position >> 8;
    // For column 4 the upper neighbours are columns 3 and 4 when the row is even, but 4 and 5 when
    // it is odd.
    const int shift = y & 1;  // odd rows sit half a hex to the right
    return {pack(x - 1 + shift, y - 1), pack(x + shift, y - 1), pack(x - 1, y),
            pack(x + 1, y),             pack(x - 1 + shift, y + 1), pack(x + shift, y + 1)};
}

BorderPieces buildTerritoryOutline(City* city, const std::vector<uint16_t>& territory)
{
    BorderPieces out;
    for (uint16_t hex : territory) {
        const std::array<uint16_t, 6> around = hexNeighbourPositions(hex);
        uint8_t sides = 0;
        // Bit n stands for side n of hexNeighbourPositions. A territory of one hex gets all six
        // bits, 63, while a hex surrounded by its own territory gets 0 and no piece.
        for (int side = 0; side < 6; ++side)
            if (around[side] == kNoHex || std::find(territory.begin(), territory.end(), around[side]) == territory.end())
                sides = uint8_t(sides | (1 << side));
        if (sides)
            out.push_back(std::make_unique<BorderPiece>(hex, sides, city));
    }
    return out;
}

BorderPieces buildCityBorderPieces(const BorderPieces& outline, BorderContiditonChecker& checker)
{
    BorderPieces out;
    for (const auto& piece : outline) {
        // The copy keeps the position and city, and the outline itself stays unchanged for later
        // rebuilds.
        auto copy = std::make_unique<BorderPiece>(*piece);
        const std::array<uint16_t, 6> around = hexNeighbourPositions(piece->packedPosition());
        uint8_t sides = 0;
        // All six sides are asked afresh, whatever the outline marked, and the checker must cope
        // with kNoHex as the neighbour.
        for (int side = 0; side < 6; ++side)
            if (checker.hasBorder(piece->packedPosition(), around[side]))
                sides = uint8_t(sides | (1 << side));
        if (sides) {
            copy->setSides(sides);
            out.push_back(std::move(copy));
        }
    }
    return out;
}
