// libFuzzer target for Ogg Vorbis sounds read through the engine's file callbacks: decoding a
// damaged stream, whole or in pieces, stays within the sizes the sound reports.
#include "engine/files/MemoryFileHandle.h"
#include "engine/sound/OggSoundFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    for (bool all : {true, false}) {
        Kestra::OggSoundFile sound(std::make_unique<Kestra::MemoryFileHandle>(bytes), all);
        if (sound.size() > (1u << 24))
            continue;
        std::vector<uint8_t> out(4096);
        uint32_t position = 0;
        for (int step = 0; step < 64; ++step) {
            int32_t n = sound.decode(position, out.data(), int32_t(out.size()));
            if (n < 0 || n > int32_t(out.size()))
                __builtin_trap();
            if (n == 0)
                break;
            position += uint32_t(n);
        }
        if (all && position > sound.size())
            __builtin_trap();
    }
    return 0;
}
