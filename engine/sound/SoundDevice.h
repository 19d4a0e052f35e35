// The sound device interface the engine record holds; null when the game runs silent.
#pragma once

namespace Kestra {

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
};

// Opens sound files as playable sounds for the device.
class SoundAssetsManager {
public:
    virtual ~SoundAssetsManager() = default;
};

}  // namespace Kestra
