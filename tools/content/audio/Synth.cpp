// The score reader and the additive synthesiser behind it.
#include "tools/content/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace Content {

namespace {

// Turns a text score into normalised PCM in two passes. renderScore first reads each line into
// instruments and a flat list of notes timed in beats, then mixes the notes one at a time into a
// buffer of doubles, where oscillator supplies the raw wave and the loop adds envelope, filters
// and pan. Notes keep pointers into the instrument map, so that map has to outlive the mixing.
// Loudness is settled at the end, when the whole mix is scaled to the asked peak. Noise is seeded
// from the note's position in the list, so equal scores give equal samples.
constexpr double kTwoPi = 6.283185307179586;

enum Wave { Sine, Triangle, Square, Saw, WhiteNoise, Pluck, Bell };
const char* const kWaveNames[] = {"sine", "triangle", "square", "saw", "noise", "pluck", "bell"};

struct Instrument {
    Wave wave = Sine;
    double gain = 0.5;
    double attack = 0.005;
    double decay = 0.0;
    double release = 0.05;
    double pan = 0.0;
    double lowpass = 0.0;
    double highpass = 0.0;
    double vibratoHz = 0.0;
    double vibratoDepth = 0.0;
    int index = 0;
};

struct Note {
    const Instrument* instrument;
    double startBeat;
    double lengthBeats;
    double fromHz;
    double toHz;
};

// A small deterministic noise source.
struct Noise {
    // Zero is a fixed point of the shifts below and would give the same value for ever, so a zero
    // seed is replaced by a constant.
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The state runs from 1 to 2^32 - 1, so dividing by 2^31 and taking 1 away gives values
        // just above -1 to just below 1.
        return double(state) / 2147483648.0 - 1.0;
    }
};

// One raw sample. Phase counts cycles since the note began and t counts seconds. Pluck and bell
// use t and decay to fade each partial by itself; noise ignores the phase and advances the
// generator.
double oscillator(Wave wave, double phase, double t, double decay, Noise& noise)
{
    const double p = phase - std::floor(phase);
    switch (wave) {
    case Sine:
        return std::sin(kTwoPi * p);
    case Triangle:
        // Rises from -1 at p = 0 through 0 at 0.25 to 1 at 0.5, then falls back the same way.
        return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    case Square:
        // Softened edges keep it from buzzing.
        return std::tanh(4.0 * std::sin(kTwoPi * p)) * 0.8;
    case Saw: {
        double sum = 0.0;
        // Eight harmonics at 1/k strength approximate the ramp; a true jump would hold far more
        // high frequencies than the sample rate can carry.
        for (int k = 1; k <= 8; ++k)
            sum += std::sin(kTwoPi * p * k) / k;
        return sum * 0.55;
    }
    case WhiteNoise:
        return noise.next();
    case Pluck: {
        // Higher harmonics die away sooner, as on a plucked string.
        static const double rates[] = {1.0, 1.741, 2.408, 3.031, 3.624, 4.193, 4.743, 5.278};
        const double d = decay > 0.0 ? decay : 0.6;
        double sum = 0.0;
        for (int k = 1; k <= 8; ++k)
            sum += std::sin(kTwoPi * p * k) / k * std::exp(-t * rates[k - 1] / d);
        return sum * 0.7;
    }
    case Bell: {
        static const double ratios[] = {1.0, 2.0, 2.76, 5.4, 8.93};
        static const double levels[] = {1.0, 0.55, 0.5, 0.25, 0.15};
        const double d = decay > 0.0 ? decay : 1.5;
        // The partials are not whole multiples of the base, so wrapping at each cycle would make
        // them jump. After 100 cycles every ratio has made a whole number of turns (2.76 gives
        // 276, 8.93 gives 893), so wrapping there is seamless and keeps the sine's argument small.
        const double q = phase - std::floor(phase / 100.0) * 100.0;
        double sum = 0.0;
        for (int k = 0; k < 5; ++k)
            sum += levels[k] * std::sin(kTwoPi * q * ratios[k]) * std::exp(-t * (1.0 + 0.6 * k) / d);
        return sum * 0.45;
    }
    }
    return 0.0;
}

// The whole text has to be one finite number: trailing characters, "nan" and "inf" are refused.
// The output may be overwritten even when the answer is false.
bool parseNumber(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

// A number is tried first as a frequency, then the text as a note name. Zero stands for failure,
// which renderScore turns into an error.
double pitchOf(const std::string& text)
{
    double hz = 0.0;
    if (parseNumber(text, hz))
        return hz > 0.0 && hz < 20000.0 ? hz : 0.0;
    return noteFrequency(text);
}

}  // namespace

double noteFrequency(const std::string& name)
{
    // Semitones from the A of the same octave. Octaves change at C, so C to G lie below their A
    // and only B lies above it.
    static const std::map<char, int> steps = {{'C', -9}, {'D', -7}, {'E', -5}, {'F', -4}, {'G', -2}, {'A', 0}, {'B', 2}};
    if (name.size() < 2 || !steps.count(name[0]))
        return 0.0;
    int semitone = steps.at(name[0]);
    size_t at = 1;
    if (name[at] == '#') {
        ++semitone;
        ++at;
    } else if (name[at] == 'b') {
        --semitone;
        ++at;
    }
    // Exactly one octave digit must remain. The length is tested before the character is read, so
    // a name that stops after its accidental is refused without reading past it.
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '8')
        return 0.0;
    int octave = name[at] - '0';
    // C4 is -9 semitones, 440 * 2^(-9/12) = 261.63 Hz. Cb4 gives -10, the same as B3 (2 - 12).
    return 440.0 * std::pow(2.0, (semitone + 12 * (octave - 4)) / 12.0);
}

std::vector<int16_t> toPcm16(const std::vector<float>& samples)
{
    std::vector<int16_t> out(samples.size());
    // Scaling by 32767 on both sides keeps the range symmetric: -1 becomes -32767, and -32768 does
    // not occur.
    for (size_t i = 0; i < samples.size(); ++i)
        out[i] = int16_t(std::lround(std::clamp(double(samples[i]), -1.0, 1.0) * 32767.0));
    return out;
}

// The result is cleared first and filled only after the last check, so a failed call leaves it in
// its default state with the reason in error.
bool renderScore(const std::string& text, SynthResult& result, std::string& error)
{
    result = SynthResult{};
    int rate = 22050, channels = 1;
    double tempo = 60.0, lengthBeats = 0.0, peak = 0.8, quality = 0.3;
    bool loop = false;
    std::map<std::string, Instrument> instruments;
    std::vector<Note> notes;

    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Returns false so that a branch can report and leave in one statement. After the reading loop
    // the number is still that of the last line read.
    auto fail = [&](const std::string& message) {
        error = "line " + std::to_string(number) + ": " + message;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        const std::string& key = w[0];
        double value = 0.0;
        // Accepts a statement with exactly one operand inside the closed range and leaves it in
        // value for the branch to use.
        auto single = [&](double low, double high) {
            return w.size() == 2 && parseNumber(w[1], value) && value >= low && value <= high;
        };
        if (key == "rate") {
            if (!single(8000, 48000))
                return fail("rate takes a number from 8000 to 48000");
            rate = int(value);
        } else if (key == "channels") {
            if (!single(1, 2) || (value != 1 && value != 2))
                return fail("channels takes 1 or 2");
            channels = int(value);
        } else if (key == "tempo") {
            if (!single(10, 400))
                return fail("tempo takes beats a minute from 10 to 400");
            tempo = value;
        } else if (key == "length") {
            if (!single(0.001, 1000))
                return fail("length takes a number of beats");
            lengthBeats = value;
        } else if (key == "loop") {
            if (w.size() != 1)
                return fail("loop takes nothing");
            loop = true;
        } else if (key == "peak") {
            if (!single(0.01, 1))
                return fail("peak takes a share from 0.01 to 1");
            peak = value;
        } else if (key == "quality") {
            if (!single(-0.1, 1))
                return fail("quality takes a number from -0.1 to 1");
            quality = value;
        } else if (key == "instrument") {
            auto wave = w.size() < 3 ? std::end(kWaveNames) : std::find(std::begin(kWaveNames), std::end(kWaveNames), w[2]);
            if (wave == std::end(kWaveNames))
                return fail("instrument takes a name and a wave: sine, triangle, square, saw, noise, pluck or bell");
            Instrument instrument;
            instrument.wave = Wave(wave - std::begin(kWaveNames));
            instrument.index = int(instruments.size());
            // Settings come as name and number pairs, hence the step of two; vibrato has a second
            // number and moves i one further. A value out of range falls through to the same error
            // as an unknown name.
            for (size_t i = 3; i < w.size(); i += 2) {
                double a = 0.0;
                if (i + 1 >= w.size() || !parseNumber(w[i + 1], a))
                    return fail("\"" + w[i] + "\" needs a number");
                const std::string& p = w[i];
                if (p == "gain" && a >= 0 && a <= 4) instrument.gain = a;
                else if (p == "attack" && a >= 0 && a <= 10) instrument.attack = a;
                else if (p == "decay" && a >= 0 && a <= 60) instrument.decay = a;
                else if (p == "release" && a >= 0 && a <= 10) instrument.release = a;
                else if (p == "pan" && a >= -1 && a <= 1) instrument.pan = a;
                else if (p == "lowpass" && a >= 0 && a < rate / 2.0) instrument.lowpass = a;
                else if (p == "highpass" && a >= 0 && a < rate / 2.0) instrument.highpass = a;
                else if (p == "vibrato" && a >= 0 && a <= 20 && i + 2 < w.size() && parseNumber(w[i + 2], instrument.vibratoDepth)) {
                    instrument.vibratoHz = a;
                    ++i;
                } else {
                    return fail("unknown or out-of-range instrument setting \"" + p + " " + w[i + 1] + "\"");
                }
            }
            // Notes point at this map entry, and std::map keeps entries in place as it grows.
            // Naming an instrument again overwrites the entry, so notes already read under that
            // name take the new settings too.
            instruments[w[1]] = instrument;
        } else if (key == "at") {
            size_t colon = line.find(':');
            if (colon == std::string::npos)
                return fail("at needs \":\" before the instrument");
            std::istringstream head(line.substr(0, colon));
            std::vector<std::string> h;
            for (std::string word; head >> word;)
                h.push_back(word);
            double start = 0.0, every = 0.0, times = 1.0;
            bool headOk = h.size() >= 2 && parseNumber(h[1], start) && start >= 0;
            // "at 4 every 2 times 3:" has six words before the colon and starts its tokens at
            // beats 4, 6 and 8.
            if (headOk && h.size() == 6)
                headOk = h[2] == "every" && parseNumber(h[3], every) && every > 0 && h[4] == "times" &&
                         parseNumber(h[5], times) && times >= 1 && times <= 1000 && times == std::floor(times);
            else if (h.size() != 2)
                headOk = false;
            if (!headOk)
                return fail("write \"at BEAT:\" or \"at BEAT every BEATS times N:\"");
            std::istringstream body(line.substr(colon + 1));
            std::string name;
            body >> name;
            auto found = instruments.find(name);
            if (found == instruments.end())
                return fail("unknown instrument \"" + name + "\"");
            std::vector<std::string> tokens;
            for (std::string token; body >> token;)
                tokens.push_back(token);
            if (tokens.empty())
                return fail("no notes after \"" + name + "\"");
            // Each repeat starts from its own multiple of the interval, not where the last one
            // ended, so a phrase longer than the interval overlaps itself.
            for (int r = 0; r < int(times); ++r) {
                double beat = start + r * every;
                for (const std::string& token : tokens) {
                    size_t slash = token.rfind('/');
                    double beats = 0.0;
                    if (slash == std::string::npos || !parseNumber(token.substr(slash + 1), beats) || beats <= 0)
                        return fail("\"" + token + "\" needs a length: PITCH/BEATS");
                    std::string pitches = token.substr(0, slash);
                    // A rest adds no note but still moves the beat on below. The notes of a chord
                    // all share one start and one length.
                    if (pitches != "-") {
                        std::istringstream chord(pitches);
                        for (std::string part; std::getline(chord, part, '+');) {
                            size_t arrow = part.find('>');
                            double from = pitchOf(part.substr(0, arrow));
                            double to = arrow == std::string::npos ? from : pitchOf(part.substr(arrow + 1));
                            if (from <= 0 || to <= 0)
                                return fail("\"" + part + "\" is not a note or a frequency");
                            notes.push_back(Note{&found->second, beat, beats, from, to});
                        }
                    }
                    beat += beats;
                }
            }
        } else {
            return fail("unknown statement \"" + key + "\"");
        }
    }
    if (lengthBeats <= 0)
        return fail("the score needs a length");
    const double secondsPerBeat = 60.0 / tempo;
    // At tempo 90, 16 beats last 10.667 seconds, which is 235200 frames at a rate of 22050.
    const size_t frames = size_t(std::llround(lengthBeats * secondsPerBeat * rate));
    if (frames == 0 || frames > size_t(rate) * 180)
        return fail("the sound must last from one sample to three minutes");

    std::vector<double> mix(frames * size_t(channels), 0.0);
    for (size_t n = 0; n < notes.size(); ++n) {
        const Note& note = notes[n];
        const Instrument& in = *note.instrument;
        const double noteSeconds = note.lengthBeats * secondsPerBeat;
        const size_t start = size_t(std::llround(note.startBeat * secondsPerBeat * rate));
        // The release is added after the written length, so a note rings on past the beat at which
        // the next token starts.
        const size_t held = size_t(noteSeconds * rate);
        const size_t total = held + size_t(in.release * rate);
        // Without loop, a note starting past the end can never be heard. With loop it is kept, and
        // its position wraps round below.
        if (!loop && start >= frames)
            continue;
        Noise noise(uint32_t(n * 2654435761u + 12345u));
        double phase = 0.0, low = 0.0, lowForHigh = 0.0, levelAtRelease = 0.0;
        // Equal-power panning: the angle runs from 0 to a quarter turn and the squares of the two
        // gains always add to 2. The centre gives 1 on both sides; hard left gives about 1.414 and
        // 0.
        const double gainLeft = channels == 2 ? std::cos((in.pan + 1.0) * kTwoPi / 8.0) * std::sqrt(2.0) : 1.0;
        const double gainRight = channels == 2 ? std::sin((in.pan + 1.0) * kTwoPi / 8.0) * std::sqrt(2.0) : 1.0;
        // Coefficient of a one-pole low-pass. A cutoff of 1000 Hz at 22050 gives about 0.248, the
        // share of the gap closed at each sample; 1 passes the input unchanged.
        const double lowCoef = in.lowpass > 0 ? 1.0 - std::exp(-kTwoPi * in.lowpass / rate) : 1.0;
        const double highCoef = in.highpass > 0 ? 1.0 - std::exp(-kTwoPi * in.highpass / rate) : 0.0;
        for (size_t i = 0; i < total; ++i) {
            const double t = double(i) / rate;
            double level;
            if (i < held) {
                level = in.attack > 0 && t < in.attack ? t / in.attack : 1.0;
                // Pluck and bell already decay inside oscillator; applying the decay here as well
                // would fade them twice.
                if (in.decay > 0 && in.wave != Pluck && in.wave != Bell)
                    level *= std::exp(-t / in.decay);
                // Remembered so that the release starts from the level really reached, even when
                // the note ends in the middle of its attack; starting from 1 would click.
                levelAtRelease = level;
            } else {
                level = levelAtRelease * (1.0 - double(i - held) / std::max<double>(1.0, double(total - held)));
            }
            const double progress = held > 0 ? std::min(1.0, double(i) / double(held)) : 1.0;
            // The slide is even in pitch, not in Hz: from 220 to 880 it passes 440 halfway.
            // Through the release it stays on the target.
            double hz = note.fromHz == note.toHz ? note.fromHz : note.fromHz * std::pow(note.toHz / note.fromHz, progress);
            if (in.vibratoHz > 0)
                hz *= 1.0 + in.vibratoDepth * std::sin(kTwoPi * in.vibratoHz * t);
            // Phase is summed step by step because the frequency may change at each sample;
            // computing it as hz * t would make slides and vibrato jump.
            phase += hz / rate;
            double x = oscillator(in.wave, phase, t, in.decay, noise);
            low += lowCoef * (x - low);
            x = low;
            if (highCoef > 0) {
                // The high-pass is the signal less its own low-passed copy, taken after the
                // low-pass above.
                lowForHigh += highCoef * (x - lowForHigh);
                x -= lowForHigh;
            }
            x *= level * in.gain;
            size_t at = start + i;
            if (at >= frames) {
                if (!loop)
                    break;
                // Tails past the end are added to the start of the buffer, going round more than
                // once if the note is long enough.
                at %= frames;
            }
            if (channels == 2) {
                mix[at * 2] += x * gainLeft;
                mix[at * 2 + 1] += x * gainRight;
            } else {
                mix[at] += x;
            }
        }
    }
    // One scale for both channels keeps the balance between them. A silent mix gets scale 0, which
    // avoids dividing by zero.
    double loudest = 0.0;
    for (double s : mix)
        loudest = std::max(loudest, std::abs(s));
    const double scale = loudest > 0 ? peak / loudest : 0.0;
    result.samples.resize(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        result.samples[i] = float(mix[i] * scale);
    if (!loop) {
        // A short fade keeps a cut tail from clicking.
        const size_t fade = std::min(frames, size_t(rate / 200));
        // Counts back from the last frame, which is multiplied by 0. At 22050 the fade covers 110
        // frames, about 5 ms. Looping sounds skip it, since it would leave a dip at the seam.
        for (size_t f = 0; f < fade; ++f)
            for (int c = 0; c < channels; ++c)
                result.samples[(frames - 1 - f) * size_t(channels) + size_t(c)] *= float(f) / float(fade);
    }
    result.sampleRate = rate;
    result.channels = channels;
    result.quality = float(quality);
    result.loop = loop;
    return true;
}

}  // namespace Content
