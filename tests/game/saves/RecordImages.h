// Saved records as the game wrote them when they were first kept here (record-images/), held against what it writes now, byte for byte.
#pragma once
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace RecordImages {

// Expects `bytes` to be the kept image of that name. With MERIDAN_WRITE_RECORD_IMAGES=1 in the
// environment the image is kept afresh instead (only when a format is meant to change).
inline void expectKept(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path file = std::filesystem::path(MERIDAN_RECORD_IMAGES_DIR) / (name + ".bin");
    if (const char* write = std::getenv("MERIDAN_WRITE_RECORD_IMAGES"); write && std::string(write) == "1") {
        TestSupport::writeBytes(file, bytes);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    const std::vector<uint8_t> kept = TestSupport::readBytes(file);
    ASSERT_EQ(bytes.size(), kept.size()) << name;
    size_t at = 0;
    while (at < bytes.size() && bytes[at] == kept[at])
        ++at;
    EXPECT_EQ(at, bytes.size()) << name << " differs first at byte " << at;
}

}  // namespace RecordImages
