// Fuzz target: the ".atl" texture atlas reader and the binary reader under it.
#include "engine/graphics2d/AtlasFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kestra::Atlas::Contents contents;
    if (!Kestra::Atlas::parse(data, size, contents))
        return 0;
    // Every table stays within what the file could describe.
    if (contents.frames.size() > size / Kestra::Atlas::kFrameRecordSize ||
        contents.sizes.size() > contents.frames.size())
        __builtin_trap();
    return 0;
}
