// The checked bit reader and writer of saved records.
#include "game/framework/Serializable.h"

namespace {

// The low n bits of a value, for n from 1 to 32, without shifting a 32-bit value by 32.
uint32_t lowBits(uint64_t value, unsigned n)
{
    return uint32_t(value & ((uint64_t(1) << n) - 1));
}

}  // namespace

void BitWriter::write(uint32_t value, unsigned n)
{
    if (failed_ || n < 1 || n > 32 || size_ * 8 - bitsWritten() < n) {
        failed_ = true;
        return;
    }
    uint64_t rest = lowBits(value, n);
    while (n > freeBits_) {
        // The top freeBits_ bits of what is left fill the current byte.
        data_[position_] |= uint8_t(rest >> (n - freeBits_));
        n -= freeBits_;
        rest = lowBits(rest, n);
        ++position_;
        freeBits_ = 8;
    }
    data_[position_] |= uint8_t(rest << (freeBits_ - n));
    freeBits_ -= n;
    if (freeBits_ == 0) {
        ++position_;
        freeBits_ = 8;
    }
}

uint32_t BitReader::read(unsigned n)
{
    size_t consumed = position_ * 8 + (8 - freeBits_);
    if (failed_ || n < 1 || n > 32 || size_ * 8 - consumed < n) {
        failed_ = true;
        return 0;
    }
    uint64_t result = 0;
    while (n > 0) {
        unsigned m = n < freeBits_ ? n : freeBits_;
        unsigned bits = (data_[position_] >> (freeBits_ - m)) & ((1u << m) - 1);
        result = (result << m) | bits;
        freeBits_ -= m;
        n -= m;
        if (freeBits_ == 0) {
            ++position_;
            freeBits_ = 8;
        }
    }
    return uint32_t(result);
}
