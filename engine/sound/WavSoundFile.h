// A RIFF WAVE sound decoded at once into one OpenAL buffer.
#pragma once
#include "engine/sound/Sound.h"
#include "engine/sound/WavFormat.h"

#include <AL/al.h>

#include <memory>
#include <string>

namespace Kestra {

class FileHandle;
class OpenALLibrary;

class WavSoundFile : public Sound {
    KESTRA_DECLARE_TYPE()

public:
    // Reads the file through the handle, fills the buffer and releases the handle.
    WavSoundFile(std::unique_ptr<FileHandle> handle, OpenALLibrary* al);
    ~WavSoundFile() override;

    // False when the format is unknown or OpenAL refused the samples: the sound would play
    // nothing.
    bool usable() const { return usable_; }
    ALuint bufferId() const { return buffer; }
    const std::string& formatName() const { return formatName_; }
    const WavLayout& layout() const { return layout_; }

private:
    OpenALLibrary* al;
    WavLayout layout_;
    std::string formatName_;
    ALuint buffer = 0;
    bool usable_ = false;
};

}  // namespace Kestra
