// Writes pack archives in the layout the engine's reader expects.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Content {

struct PackEntry {
    std::string key;
    const std::vector<uint8_t>* bytes;
};

// Header text written into every index (the reader skips it).
inline constexpr std::string_view kPackHeaderText = "PACK1 meridan-content";

// One archive holding the entries: index with keys sorted, then the data in the same order.
// The same entries always give the same bytes. The caller has checked that keys are unique and
// that everything stays below 4 GiB.
std::vector<uint8_t> writeArchive(std::vector<PackEntry> entries,
                                  std::string_view headerText = kPackHeaderText);

}  // namespace Content
