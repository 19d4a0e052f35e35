// The distance tables file: size, writer and the checked reader.
#include "game/data/DistanceTablesFormat.h"

#include "engine/files/BinaryReader.h"

#include <algorithm>

namespace DistanceTables {

// A 3 x 3 map has 3 + 2 + 3 = 8 hexes. The test skips rows without hexes, such as the odd rows of
// a map one hex wide, and keeps a negative width from turning into a huge size_t.
size_t hexCount(int width, int height)
{
    size_t count = 0;
    for (int y = 0; y < height; ++y)
        if (width - (y & 1) > 0)
            count += size_t(width - (y & 1));
    return count;
}

// For 3 x 3 hexes, two cities and one point: 2 + 3 x 8 = 26 bytes.
size_t fileSize(int width, int height, size_t nA, size_t nB)
{
    return kHeaderSize + (nA + nB) * hexCount(width, height);
}

// Hexes or values absent from entries are written as kNoDistance and surplus ones are ignored, so
// the output has exactly fileSize bytes whatever entries holds. The header keeps only the low 8
// bits of width and height.
std::vector<uint8_t> write(const Tables& tables)
{
    std::vector<uint8_t> out;
    out.reserve(fileSize(tables.width, tables.height, tables.nA, tables.nB));
    out.push_back(uint8_t(tables.width));
    out.push_back(uint8_t(tables.height));
    const size_t perHex = tables.nA + tables.nB;
    for (size_t hex = 0; hex < hexCount(tables.width, tables.height); ++hex)
        for (size_t i = 0; i < perHex; ++i)
            out.push_back(hex < tables.entries.size() && i < tables.entries[hex].size() ? tables.entries[hex][i]
                                                                                        : kNoDistance);
    return out;
}

// Entries go to the sink as they are read, so after a false result it has already received those
// before the end. The index restarts for table B: with nA = 2, i = 3 arrives as table 1, index 1.
// Coordinates are passed as bytes, so they must stay below 256.
bool read(const uint8_t* bytes, size_t size, int width, int height, size_t nA, size_t nB, const EntrySink& set)
{
    Kestra::BinaryReader in(bytes, size);
    if (!in.skip(kHeaderSize))
        return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width - (y & 1); ++x) {
            for (size_t i = 0; i < nA + nB; ++i) {
                uint8_t value = in.readByte();
                if (in.failed())
                    return false;
                set(uint8_t(x), uint8_t(y), i < nA ? 0 : 1, i < nA ? i : i - nA, value);
            }
        }
    return true;
}

std::string fault(const uint8_t* bytes, size_t size, int width, int height, size_t nA, size_t nB)
{
    const size_t expected = fileSize(width, height, nA, nB);
    // Must come first: the lookups below index bytes without a bounds check and rely on this exact
    // size.
    if (size != expected)
        return std::to_string(size) + " bytes where the map's tables take " + std::to_string(expected);
    // Where each hex's record starts, by row and column (odd rows hold one hex fewer).
    const size_t perHex = nA + nB;
    std::vector<size_t> rowStart(size_t(std::max(height, 0)), 0);
    size_t at = kHeaderSize;
    for (int y = 0; y < height; ++y) {
        // With 3 x 3 hexes and 3 bytes per hex the rows start at 2, 11 and 17.
        rowStart[size_t(y)] = at;
        at += size_t(std::max(width - (y & 1), 0)) * perHex;
    }
    auto onMap = [&](int x, int y) { return y >= 0 && y < height && x >= 0 && x < width - (y & 1); };
    auto entry = [&](int x, int y, size_t i) { return bytes[rowStart[size_t(y)] + size_t(x) * perHex + i]; };
    for (size_t i = 0; i < perHex; ++i) {
        const std::string table = i < nA ? "city " + std::to_string(i) : "point " + std::to_string(i - nA);
        int zeros = 0, known = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width - (y & 1); ++x) {
                const uint8_t d = entry(x, y, i);
                if (d == kNoDistance)
                    continue;
                ++known;
                zeros += d == 0 ? 1 : 0;
                // Odd rows lie half a hex to the right. In the rows above and below, a hex of an
                // even row touches columns x - 1 and x, one of an odd row x and x + 1.
                const int e = (y & 1) ? 0 : 1, o = 1 - e;
                const int around[6][2] = {{x - e, y + 1}, {x - e, y - 1}, {x - 1, y}, {x + 1, y}, {x + o, y + 1}, {x + o, y - 1}};
                // A 0 is the table's own starting hex and needs no nearer neighbour.
                bool nearer = d == 0;
                for (const auto& a : around) {
                    if (!onMap(a[0], a[1]))
                        continue;
                    const uint8_t n = entry(a[0], a[1], i);
                    if (n == kNoDistance)
                        continue;
                    // The sums are made in int, so 254 + 1 does not wrap. Both directions are
                    // tested: 3 beside 5 fails from either hex.
                    if (n + 1 < d || d + 1 < n)
                        return "the distances to " + table + " jump by more than a step at hex (" + std::to_string(x) +
                               ", " + std::to_string(y) + ")";
                    // Two adjacent 254s are accepted because the greatest value may cover a whole
                    // area with nothing nearer beside it.
                    nearer = nearer || n + 1 == d || (d == kMaxDistance && n == kMaxDistance);
                }
                if (!nearer)
                    return "hex (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(d) +
                           " from " + table + " with no neighbour nearer";
            }
        // A table of nothing but 255 passes. Without a 0, the lowest distance has already failed
        // the neighbour test unless it is 254, so the second case catches tables whose only
        // distances are 254.
        if (zeros > 1 || (zeros == 0 && known > 0))
            return "the distances to " + table + " start from " + std::to_string(zeros) + " hexes";
    }
    return {};
}

}  // namespace DistanceTables
