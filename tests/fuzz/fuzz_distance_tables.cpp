// Fuzz target: the distance tables ".dist": the checked reader hands over exactly the entries the
// bytes hold, whatever the map and table sizes asked for.
#include "game/data/DistanceTablesFormat.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The map tool writes the map's width and height in the two bytes the game does not read.
    const int width = data[0] & 63, height = data[1] & 63;
    const size_t hexes = DistanceTables::hexCount(width, height);
    const size_t perHex = hexes ? (size - 2) / hexes : 0;
    for (size_t extra : {size_t(0), size_t(1)}) {
        const size_t nA = (perHex + extra) / 2, nB = perHex + extra - nA;
        size_t entries = 0;
        const bool whole = DistanceTables::read(data, size, width, height, nA, nB,
                                                [&](uint8_t x, uint8_t y, int table, size_t i, uint8_t) {
                                                    if (x >= width || y >= height || table > 1 ||
                                                        i >= (table ? nB : nA))
                                                        __builtin_trap();
                                                    ++entries;
                                                });
        const size_t expected = (nA + nB) * hexes;
        if (whole != (size >= DistanceTables::fileSize(width, height, nA, nB)) ||
            entries != std::min(expected, size - 2))
            __builtin_trap();
    }
    return 0;
}
