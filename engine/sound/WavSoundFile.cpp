// Reading a WAV file into an OpenAL buffer.
#include "engine/sound/WavSoundFile.h"

#include "engine/files/FileHandle.h"
#include "engine/sound/OpenALLibrary.h"

#include <vector>

namespace Kestra {

// Loads a whole WAV file into memory, has it parsed and named, then copies its samples into one
// OpenAL buffer that lives as long as the object. Without an OpenAL library the layout and name
// are still filled in, but the sound stays unusable.
KESTRA_DEFINE_TYPE(WavSoundFile, Sound)

WavSoundFile::WavSoundFile(std::unique_ptr<FileHandle> handle, OpenALLibrary* al) : al(al)
{
    std::vector<uint8_t> bytes;
    if (handle && handle->isOpen()) {
        handle->seek(0, SeekStart);
        int32_t size = handle->size();
        if (size > 0) {
            bytes.resize(size_t(size));
            int32_t got = handle->read(bytes.data(), size);
            // A short or failed read shrinks the vector, so the parser sees only bytes that were
            // really read.
            bytes.resize(size_t(got > 0 ? got : 0));
        }
    }
    handle.reset();
    layout_ = parseWav(bytes.data(), bytes.size());
    formatName_ = wavFormatName(layout_);
    if (!al)
        return;
    ALenum format = al->alGetEnumValue(formatName_.c_str());
    // Drops any error the name lookup raised, so the check after alGenBuffers judges that call
    // alone.
    al->alGetError();
    al->alGenBuffers(1, &buffer);
    if (al->alGetError() != AL_NO_ERROR) {
        buffer = 0;
        return;
    }
    if (format == 0)
        return;
    al->alBufferData(buffer, format, layout_.dataSize ? bytes.data() + layout_.dataOffset : nullptr,
                     ALsizei(layout_.dataSize), ALsizei(layout_.sampleRate()));
    usable_ = al->alGetError() == AL_NO_ERROR;
}

WavSoundFile::~WavSoundFile()
{
    if (al && buffer)
        al->alDeleteBuffers(1, &buffer);
}

}  // namespace Kestra
