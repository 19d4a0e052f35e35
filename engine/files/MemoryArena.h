// A bump allocator for file buffers: one block, handed out in aligned pieces until reset.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Kestra {

class MemoryArena {
public:
    // An arena of `capacity` bytes; `alignment` must be a power of two.
    MemoryArena(size_t capacity, size_t alignment = 16);
    ~MemoryArena();
    MemoryArena(const MemoryArena&) = delete;
    MemoryArena& operator=(const MemoryArena&) = delete;

    // An aligned block of `size` bytes, or null when it does not fit (the arena is then unchanged).
    void* allocate(size_t size);
    // Gives every block back at once.
    void reset();

private:
    uintptr_t alignment_;
    uint8_t* memory_;
    uintptr_t base_;
    uintptr_t limit_;
    uintptr_t top_;
};

}  // namespace Kestra
