// Raw blocks from the process heap for objects the game allocates by size.
#pragma once
#include <cstddef>

namespace Kestra {

// The tag names the caller for diagnostics and is otherwise ignored. Freed with std::free.
void* memAlloc(std::size_t size, const char* tag);

}  // namespace Kestra
