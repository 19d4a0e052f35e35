// The AI's two small random operations: picking an index from cumulative percentages, and jittering a weight.
#pragma once
#include <cstdint>
#include <vector>

class RandomBag {
public:
    explicit RandomBag(uint8_t capacity) : capacity_(capacity) { entries_.reserve(capacity); }

    // Entries beyond the capacity are refused.
    bool push(uint8_t cumulativePercent);
    // With v the next draw mod 100: the first index whose entry is at least v, else the count.
    uint8_t pick() const;
    uint8_t count() const { return uint8_t(entries_.size()); }

private:
    uint8_t capacity_;
    std::vector<uint8_t> entries_;
};

// x moved by a draw of whole hundredths within +-width, clamped to [0, 1].
float jitter(float x, float width);
