// Small additive synthesiser for the game's tunes and effects. Everything is
// computed from closed-form voices and a seeded noise source, so the same
// program always produces the same samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace snd {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<float>;

double midi_hz(double note);

// Deterministic white noise in -1..1.
class Noise {
public:
    explicit Noise(uint32_t seed) : s_(seed ? seed : 1) {}
    float next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return float(int32_t(s_)) / 2147483648.0f;
    }

private:
    uint32_t s_;
};

// Voices: each returns a finished note, tail included.
Samples marimba(double hz, double seconds, double gain);
Samples bell(double hz, double seconds, double gain);
Samples pad(double hz, double seconds, double gain);
Samples bass(double hz, double seconds, double gain);
Samples kick(double gain);
Samples shaker(double gain, uint32_t seed);
Samples clap(double gain, uint32_t seed);

// Adds a note into a loop buffer, wrapping its tail round to the start so the
// loop stays seamless.
void add_wrapped(Samples& loop, long start, const Samples& note);
// Adds a note into a plain buffer, growing it as needed.
void add_at(Samples& buf, long start, const Samples& note);
// Feedback echo computed around the loop until it has settled.
void loop_echo(Samples& loop, long delay, double feedback, double mix);
// Scales to the given peak.
void normalise(Samples& s, double peak);

// Writes mono 16-bit MP3 through libmp3lame; with a lame info frame so
// players can trim the encoder's delay and padding.
bool write_mp3(const std::string& path, const Samples& s, int kbps);
bool write_wav(const std::string& path, const Samples& s);

}  // namespace snd
