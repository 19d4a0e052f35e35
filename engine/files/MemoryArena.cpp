// A bump allocator for file buffers.
#include "engine/files/MemoryArena.h"

namespace Kestra {

namespace {
// Adding alignment - 1 and then clearing the low bits rounds up, which works for powers of two
// only: 21 with 16 becomes 36, then 32, while 32 stays 32.
uintptr_t alignUp(uintptr_t value, uintptr_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}
}  // namespace

MemoryArena::MemoryArena(size_t capacity, size_t alignment)
    : alignment_(alignment ? alignment : 1),
      memory_(new uint8_t[capacity + alignment_]),
      base_(reinterpret_cast<uintptr_t>(memory_)),
      limit_(base_ + capacity + alignment_),
      top_(0)
{
    reset();
}

MemoryArena::~MemoryArena()
{
    delete[] memory_;
}

void* MemoryArena::allocate(size_t size)
{
    // Compared by subtraction, since top_ + size could wrap for a huge size; top_ never passes
    // limit_, so the difference cannot.
    if (size > limit_ - top_)
        return nullptr;
    uintptr_t newTop = alignUp(top_ + size, alignment_);
    if (newTop > limit_ || newTop < top_)
        return nullptr;
    uintptr_t block = top_;
    top_ = newTop;
    return reinterpret_cast<void*>(block);
}

void MemoryArena::reset()
{
    top_ = alignUp(base_, alignment_);
}

}  // namespace Kestra
