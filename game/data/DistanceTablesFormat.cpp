// The distance tables file: size, writer and the checked reader.
#include "game/data/DistanceTablesFormat.h"

#include "engine/files/BinaryReader.h"

namespace DistanceTables {

size_t hexCount(int width, int height)
{
    size_t count = 0;
    for (int y = 0; y < height; ++y)
        if (width - (y & 1) > 0)
            count += size_t(width - (y & 1));
    return count;
}

size_t fileSize(int width, int height, size_t nA, size_t nB)
{
    return kHeaderSize + (nA + nB) * hexCount(width, height);
}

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

}  // namespace DistanceTables
