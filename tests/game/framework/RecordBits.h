// Records for tests written field by field with the widths the file formats give, and fresh settings services.
#pragma once
#include "game/framework/GameModeSettings.h"
#include "game/framework/Serializable.h"
#include "game/framework/TutorialHintsManager.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace SaveTest {

// A record written field by field with the widths the file formats give.
class Record {
public:
    explicit Record(size_t size) : bytes_(size, 0), out_(bytes_.data(), bytes_.size()) {}
    Record& operator()(uint32_t value, unsigned width)
    {
        out_.write(value, width);
        EXPECT_FALSE(out_.failed()) << "the test's record overflows";
        return *this;
    }
    Record& weight(float value) { return (*this)(std::bit_cast<uint32_t>(value), 32); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    BitWriter out_;
};

// Deletes the settings services, so the next use builds fresh ones.
inline void destroySettings()
{
    GameModeSettings::destroy();
    TutorialHintsManager::destroy();
}

}  // namespace SaveTest
