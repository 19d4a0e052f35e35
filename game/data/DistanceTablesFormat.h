// The distance tables file "<campaign>.dist": for every hex of the map, one byte per city (table A)
// and one per strategic point (table B), 255 meaning no distance. The reader and the map tool's
// writer share this description.
//
// Layout: 2 bytes the game does not interpret (the tool writes the map's width and height), then
// the hexes row by row, y = 0 .. H-1, x = 0 .. W-(y & 1)-1 (odd rows have no last hex here), each
// with nA bytes of table A then nB bytes of table B.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace DistanceTables {

inline constexpr uint8_t kNoDistance = 255;
// The greatest distance the tables hold; 255 is "none".
inline constexpr uint8_t kMaxDistance = 254;
inline constexpr size_t kHeaderSize = 2;

// Hexes of a W x H map (odd rows hold one fewer).
size_t hexCount(int width, int height);
// 2 + (nA + nB) x hexes.
size_t fileSize(int width, int height, size_t nA, size_t nB);

// The tables of one map: entries[hex][i], hexes in file order, i < nA for table A, then table B.
struct Tables {
    int width = 0;
    int height = 0;
    size_t nA = 0;
    size_t nB = 0;
    std::vector<std::vector<uint8_t>> entries;
};

std::vector<uint8_t> write(const Tables& tables);

// Hands every entry the file holds, in file order, to `set` (x, y, table 0 for A or 1 for B,
// index, value). Reading stops at the end of the bytes: the result is true when the file holds
// every entry (bytes beyond them are ignored), false when it is shorter.
using EntrySink = std::function<void(uint8_t x, uint8_t y, int table, size_t index, uint8_t value)>;
bool read(const uint8_t* bytes, size_t size, int width, int height, size_t nA, size_t nB, const EntrySink& set);

// Why the bytes are not tables the map tool makes, or empty when they could be. The tool counts
// steps from each city and point over the hexes: a table holds one 0 (its own hex) or nothing at
// all, neighbouring hexes that both have a distance differ by at most 1, and every other distance
// but the greatest, 254, has a neighbour one nearer. The file must be exactly fileSize long. A
// single changed entry nearly always breaks one of these.
std::string fault(const uint8_t* bytes, size_t size, int width, int height, size_t nA, size_t nB);

}  // namespace DistanceTables
