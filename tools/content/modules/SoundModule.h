// The game's sounds, synthesised from text scores: ".sfx" scores become WAV effects and ".tune"
// scores Ogg Vorbis music, each stored under its path without the extension ("snd/fx/bow").
#pragma once
#include "tools/content/ContentModule.h"

namespace Content {

class SoundModule : public ContentModule {
public:
    std::string_view name() const override { return "sound"; }
    bool handles(std::string_view path) const override;
    // Renders the score, writes the file and reads it back through the engine's own readers:
    // effects must come back as 16-bit mono or stereo WAV of the rendered length, music as an Ogg
    // stream of the rendered length. Effects may not be Ogg (streams share four slots) and music
    // must lie under "snd/mus/".
    bool compile(const ContentFile& source, std::vector<ContentFile>& out, Report& report) const override;
};

// The stream serial number of a music file: the same path always gives the same bytes.
uint32_t serialFor(std::string_view path);

}  // namespace Content
