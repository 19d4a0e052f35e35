// The sound synthesiser of the content compiler: renders a small text score of instruments and
// notes to PCM, so the game's effects and music are made here rather than recorded.
//
// A score, one statement a line ("#" starts a comment):
//   rate 22050            sample rate (8000 to 48000; default 22050)
//   channels 2            1 or 2 (default 1)
//   tempo 90              beats a minute (default 60: a beat is a second)
//   length 16             the sound's length in beats (required)
//   loop                  notes that ring past the end come back in at the start, so the sound
//                         repeats without a seam
//   peak 0.8              the loudest sample after mixing, as a share of full scale
//   quality 0.3           Ogg Vorbis quality, for music
//   instrument NAME WAVE [gain G] [attack S] [decay S] [release S] [pan P] [lowpass HZ]
//                        [highpass HZ] [vibrato HZ DEPTH]
//       WAVE: sine, triangle, square, saw, noise, pluck (decaying harmonics), bell (inharmonic
//       partials). attack and release are linear ramps in seconds; decay is the time in seconds
//       to fall to about a third (0 holds the level); pan runs from -1 (left) to 1 (right).
//   at BEAT [every BEATS times N]: NAME TOKEN...
//       plays the tokens one after another from BEAT (repeated N times, BEATS apart). A token is
//       PITCH/BEATS, several pitches joined by "+" for a chord, "-/BEATS" for a rest, or
//       PITCH>PITCH/BEATS for a slide. A pitch is a note name (C4, F#3, Bb2; A4 is 440 Hz) or a
//       frequency in Hz.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Content {

struct SynthResult {
    int sampleRate = 0;
    int channels = 0;
    float quality = 0.3f;
    bool loop = false;
    // Interleaved, from -1 to 1.
    std::vector<float> samples;
};

// Renders the score; false with `error` ("line N: ...") when it cannot be read.
bool renderScore(const std::string& text, SynthResult& result, std::string& error);

// Frequency in Hz of a note name such as "A4" or "C#3"; 0 when it is not one.
double noteFrequency(const std::string& name);

// To 16-bit with rounding and clipping.
std::vector<int16_t> toPcm16(const std::vector<float>& samples);

}  // namespace Content
