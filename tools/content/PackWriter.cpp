// Writes pack archives: size word, index block, then the files' bytes.
#include "tools/content/PackWriter.h"

#include <algorithm>

namespace Content {

namespace {
// Lays out an archive in memory: a size word, the index sorted by key, then the files' bytes in
// index order. Numbers are 32-bit, low byte first. The index is measured before it is written,
// because its entries store absolute data positions.
void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 24));
}
}  // namespace

std::vector<uint8_t> writeArchive(std::vector<PackEntry> entries, std::string_view headerText)
{
    std::sort(entries.begin(), entries.end(),
              [](const PackEntry& a, const PackEntry& b) { return a.key < b.key; });
    // Three words and the header text, then three words and the key for each entry: 21 header
    // characters and one 5-byte key give 12 + 21 + 12 + 5 = 50.
    uint64_t blockSize = 12 + headerText.size();
    for (const PackEntry& e : entries)
        blockSize += 12 + e.key.size();

    std::vector<uint8_t> out;
    putU32(out, uint32_t(blockSize));
    putU32(out, 1);  // format version; the reader does not look at it
    putU32(out, uint32_t(headerText.size()));
    out.insert(out.end(), headerText.begin(), headerText.end());
    putU32(out, uint32_t(entries.size()));
    // The block size leaves out its own word, so in that example data starts at 54.
    uint64_t offset = 4 + blockSize;
    for (const PackEntry& e : entries) {
        putU32(out, uint32_t(e.key.size()));
        out.insert(out.end(), e.key.begin(), e.key.end());
        putU32(out, uint32_t(offset));
        putU32(out, uint32_t(e.bytes->size()));
        offset += e.bytes->size();
    }
    for (const PackEntry& e : entries)
        out.insert(out.end(), e.bytes->begin(), e.bytes->end());
    return out;
}

}  // namespace Content
