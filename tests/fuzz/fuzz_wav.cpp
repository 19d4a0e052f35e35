// libFuzzer target for the WAV chunk walk: it never reads past the file, and a format it names
// has whole frames of sample data inside the file.
#include "engine/sound/WavFormat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kestra::WavLayout layout = Kestra::parseWav(data, size);
    if (uint64_t(layout.dataOffset) + layout.dataSize > size)
        __builtin_trap();
    if (Kestra::wavFormatName(layout) != "AL_FORMAT_UNKNOWN") {
        const uint32_t frame = uint32_t(layout.channels()) * (layout.bitsPerSample() / 8u);
        if (frame == 0 || layout.dataSize % frame != 0)
            __builtin_trap();
    }
    return 0;
}
