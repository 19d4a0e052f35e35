// Fuzz target: the pack archive index reader over a whole archive file in memory.
#include "engine/files/PackFormat.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<Kestra::Pack::IndexEntry> entries;
    std::string error;
    if (Kestra::Pack::parseArchive(data, size, entries, error)) {
        // Every accepted entry must lie within the file.
        for (const auto& e : entries)
            if (uint64_t(e.offset) + e.size > size)
                std::abort();
    } else if (!entries.empty() || error.empty()) {
        std::abort();
    }
    return 0;
}
