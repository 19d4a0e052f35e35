// Synthesised effects and music.
#include "tools/content/modules/SoundModule.h"

#include "engine/files/MemoryFileHandle.h"
#include "engine/sound/OggSoundFile.h"
#include "engine/sound/WavFormat.h"
#include "tools/content/audio/OggEncoder.h"
#include "tools/content/audio/Synth.h"
#include "tools/content/audio/WavWriter.h"

namespace Content {

namespace {


}  // namespace

// compile treats whatever is not ".tune" as an effect, so a new extension here needs a branch
// there.
bool SoundModule::handles(std::string_view path) const
{
    return hasSuffix(path, ".sfx") || hasSuffix(path, ".tune");
}

uint32_t serialFor(std::string_view path)
{
    uint32_t hash = 2166136261u;
    // The cast keeps bytes above 127 from being sign-extended where char is signed; the product
    // wraps at 32 bits.
    for (char c : path)
        hash = (hash ^ uint8_t(c)) * 16777619u;
    // Clearing the top bit keeps the number non-negative in a signed 32-bit field.
    return hash & 0x7FFFFFFF;
}

bool SoundModule::compile(const ContentFile& source, std::vector<ContentFile>& out, Report& report) const
{
    const std::string& path = source.path;
    auto fail = [&](const std::string& message) {
        report.error(path, message);
        return false;
    };
    const bool music = hasSuffix(path, ".tune");
    // Only the last extension goes: "snd/fx/bow.sfx" becomes "snd/fx/bow".
    const std::string target = path.substr(0, path.rfind('.'));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (music && target.rfind("snd/mus/", 0) != 0)
        return fail("music scores belong under snd/mus/");
    if (!music && target.rfind("snd/mus/", 0) == 0)
        return fail("effects are WAV and do not belong under snd/mus/");

    SynthResult sound;
    std::string error;
    if (!renderScore(std::string(source.bytes.begin(), source.bytes.end()), sound, error))
        return fail(error);
    // Samples of all channels lie in one vector: 48000 stereo samples are 24000 frames.
    const size_t frames = sound.samples.size() / size_t(sound.channels);

    ContentFile file{target, {}};
    if (music) {
        if (!encodeOggVorbis(sound.samples, sound.channels, sound.sampleRate, sound.quality, serialFor(target),
                             file.bytes, error))
            return fail(error);
        Kestra::OggSoundFile check(std::make_unique<Kestra::MemoryFileHandle>(file.bytes), false);
        // Sizes are in bytes of 16-bit samples, so 24000 stereo frames must give 96000.
        if (check.size() != frames * 2u * size_t(sound.channels) || check.sampleRate() != sound.sampleRate)
            return fail("the Ogg stream does not read back with its length and rate");
    } else {
        file.bytes = writeWav16(toPcm16(sound.samples), uint16_t(sound.channels), uint32_t(sound.sampleRate));
        Kestra::WavLayout layout = Kestra::parseWav(file.bytes.data(), file.bytes.size());
        const char* expected = sound.channels == 1 ? "AL_FORMAT_MONO16" : "AL_FORMAT_STEREO16";
        // Format, length and rate are all compared, since a wrong channel count could still give
        // the right number of bytes.
        if (Kestra::wavFormatName(layout) != expected || layout.dataSize != frames * 2u * size_t(sound.channels) ||
            layout.sampleRate() != uint32_t(sound.sampleRate))
            return fail("the WAV file does not read back as written");
    }
    out.push_back(std::move(file));
    return true;
}

}  // namespace Content
