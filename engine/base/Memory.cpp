// Raw heap blocks.
#include "engine/base/Memory.h"

#include <cstdlib>

namespace Kestra {

void* memAlloc(std::size_t size, const char*)
{
    return std::malloc(size);
}

}  // namespace Kestra
