// The base of loadable assets: a name, a loaded flag, and a load from file bytes in memory.
#pragma once
#include "engine/core/IObject.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kestra {

class IAssetData : public IObject {
    KESTRA_DECLARE_TYPE()

public:
    // Builds the asset from the bytes of its file; the bytes are not kept. True on success.
    virtual bool load(const uint8_t* bytes, size_t length, int32_t value) = 0;
    // Releases what load created.
    virtual void unload() = 0;

    // The file name it was loaded under; empty while not loaded.
    std::string name;
    // Set by the cache after a successful load.
    bool loaded = false;
    // After a load that failed on the bytes of a file: that file's name, this asset's own or one
    // it needs (an atlas's or a font's picture). The same bytes would fail again, so the loader
    // does not retry; the player is told which file is damaged. Empty for any other failure.
    std::string damagedFile;
};

}  // namespace Kestra
