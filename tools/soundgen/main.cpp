// Synthesises the game's two tunes and its sound effects as MP3.
//   qm_soundgen --out assets [--wav DIR] [--only NAME]...
// --wav also writes the raw samples of each sound as NAME.wav (for checks).
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "synth.h"

using namespace snd;

namespace {

// Builds sample buffers from note lists and small tone and noise formulas, then writes each one to
// a file. A tune fills a Song, with phrase placing its melody in time, and render mixes all the
// parts into one loop. The effects compute their own samples, level them with normalise and only
// then taper the end with fade_out. main gives each chosen sound its own thread, takes turns at
// MP3 writing and collects the results in ok. Times in a Note are in beats; midi is a pitch in a
// melody but an offset from the root in render's bass line.
struct Note {
    double beat, len, midi;
};

// A loop of whole bars at a tempo with a whole number of samples per beat,
// so the loop length is exact and the last sample runs into the first.
struct Song {
    long beat_samples;
    int bars;
    // The first note of each chord must be its root, because render derives the bass from it. The
    // list must not be empty; a shorter one than bars repeats.
    std::vector<std::vector<int>> chords;  // one per bar, MIDI notes
    std::vector<Note> melody;
    // Has to be set before render, since calling an empty std::function throws.
    std::function<Samples(double hz, double secs, double gain)> lead;
    // Delay of the off-beat shaker, in beats; the other parts ignore it.
    double swing = 0;
};

Samples render(const Song& s) {
    long beat = s.beat_samples;
    double beat_s = double(beat) / kRate;
    long total = beat * 4 * s.bars;
    Samples loop(total, 0.0f);
    // Turns a position in beats into the nearest sample index.
    auto at = [&](double b) { return long(std::lround(b * beat)); };
    for (int bar = 0; bar < s.bars; ++bar) {
        const auto& ch = s.chords[bar % s.chords.size()];
        double b0 = bar * 4.0;
        // soft pad on the chord, in two halves to breathe
        for (int half = 0; half < 2; ++half)
            for (int n : ch) add_wrapped(loop, at(b0 + half * 2), pad(midi_hz(n), beat_s * 1.9, 0.055));
        // bass: root, fifth and octave in a bouncing figure
        int root = ch[0] - 24;
        // Offsets in semitones from a root two octaves below the chord's first note. For a chord
        // on 60 the root is 36 and the figure plays 36, 43, 36, 48, 43.
        const Note line[] = {{0, 0.9, 0}, {1.5, 0.45, 7}, {2, 0.9, 0}, {3, 0.45, 12}, {3.5, 0.45, 7}};
        for (auto& n : line)
            add_wrapped(loop, at(b0 + n.beat), bass(midi_hz(root + n.midi), beat_s * n.len, 0.30));
        // light kit
        for (int b = 0; b < 4; ++b) {
            // Kick on the first and third beats, clap on the second and fourth. The integers
            // passed to clap and shaker come from bar and beat alone, so they differ from hit to
            // hit yet repeat on every run. Over 12 bars their ranges stay apart: 2 to 48, 900 to
            // 991 and 500 to 591.
            if (b % 2 == 0)
                add_wrapped(loop, at(b0 + b), kick(0.42));
            else
                add_wrapped(loop, at(b0 + b), clap(0.20, uint32_t(bar * 4 + b + 1)));
            add_wrapped(loop, at(b0 + b + 0.5 + s.swing), shaker(0.16, uint32_t(900 + bar * 8 + b)));
            add_wrapped(loop, at(b0 + b), shaker(0.07, uint32_t(500 + bar * 8 + b)));
        }
    }
    for (auto& n : s.melody) add_wrapped(loop, at(n.beat), s.lead(midi_hz(n.midi), beat_s * n.len, 0.30));
    // The echo is applied to the whole mix, with three quarters of a beat as its time, and before
    // normalise so that the level is set on the final sound.
    loop_echo(loop, at(0.75), 0.3, 0.22);
    normalise(loop, 0.89);
    return loop;
}

// Melody written bar by bar as (length in beats, MIDI note; 0 is a rest).
std::vector<Note> phrase(const std::vector<std::vector<std::pair<double, int>>>& bars) {
    std::vector<Note> out;
    for (size_t i = 0; i < bars.size(); ++i) {
        // Each bar starts at its own multiple of 4, so a bar whose lengths do not add up to 4
        // cannot shift the ones after it. A rest only moves b forward.
        double b = i * 4.0;
        for (auto [len, m] : bars[i]) {
            if (m) out.push_back({b, len, double(m)});
            b += len;
        }
    }
    return out;
}

Samples menu_tune() {
    Song s;
    s.beat_samples = kRate / 2;  // 120 per minute
    // The 12 chords and 12 melody bars match this count, so change them together. At half a second
    // per beat the loop lasts 48 beats, or 24 seconds, and its closing G leads back to the opening
    // C.
    s.bars = 12;
    const std::vector<int> C = {60, 64, 67}, G = {55, 59, 62}, Am = {57, 60, 64}, F = {53, 57, 60};
    s.chords = {C, G, Am, F, C, G, F, G, Am, F, C, G};
    s.melody = phrase({{{1, 76}, {1, 79}, {0.5, 76}, {0.5, 74}, {1, 72}},
                       {{1, 74}, {0.5, 71}, {0.5, 74}, {1.5, 79}, {0.5, 0}},
                       {{1, 72}, {1, 76}, {1, 81}, {1, 79}},
                       {{1.5, 77}, {0.5, 76}, {1, 74}, {1, 72}},
                       {{0.5, 76}, {0.5, 77}, {1, 79}, {1, 84}, {1, 79}},
                       {{0.5, 81}, {0.5, 79}, {1, 77}, {2, 74}},
                       {{1, 72}, {1, 77}, {1, 81}, {1, 79}},
                       {{1, 79}, {0.5, 77}, {0.5, 76}, {2, 74}},
                       {{1, 76}, {1, 81}, {1, 84}, {1, 83}},
                       {{1.5, 81}, {0.5, 79}, {1, 77}, {1, 76}},
                       {{1, 79}, {0.5, 76}, {0.5, 79}, {1, 84}, {1, 76}},
                       {{1, 74}, {1, 79}, {1, 71}, {1, 74}}});
    s.lead = marimba;
    return render(s);
}

Samples startup_tune() {
    Song s;
    // Fixed in samples, so unlike the menu tune it does not follow kRate: 44100 * 60 / 126 =
    // 21000.
    s.beat_samples = 21000;  // 126 per minute
    s.bars = 12;
    const std::vector<int> F = {65, 69, 72}, Dm = {62, 65, 69}, Bb = {58, 62, 65}, Cc = {60, 64, 67},
                           Gm = {55, 58, 62};
    s.chords = {F, Dm, Bb, Cc, F, Dm, Gm, Cc, Bb, Cc, F, Cc};
    s.melody = phrase({{{0.5, 81}, {0.5, 84}, {0.5, 81}, {0.5, 77}, {1, 79}, {1, 81}},
                       {{1, 77}, {1, 74}, {0.5, 77}, {0.5, 81}, {1, 86}},
                       {{1, 86}, {0.5, 84}, {0.5, 82}, {1, 81}, {1, 77}},
                       {{1.5, 79}, {0.5, 81}, {1, 79}, {1, 76}},
                       {{0.5, 81}, {0.5, 84}, {1, 89}, {0.5, 88}, {0.5, 86}, {1, 84}},
                       {{1, 81}, {1, 77}, {1, 74}, {1, 77}},
                       {{0.5, 79}, {0.5, 81}, {1, 82}, {1, 86}, {1, 82}},
                       {{1, 84}, {0.5, 82}, {0.5, 81}, {2, 79}},
                       {{1, 77}, {1, 82}, {1, 86}, {1, 84}},
                       {{1, 76}, {1, 79}, {1, 84}, {1, 82}},
                       {{1.5, 81}, {0.5, 79}, {1, 77}, {1, 81}},
                       {{1, 79}, {1, 76}, {1, 72}, {1, 76}}});
    s.lead = bell;
    // The off-beat shaker falls at 0.58 of a beat, 12180 samples in rather than 10500.
    s.swing = 0.08;
    return render(s);
}

// Effects

void fade_out(Samples& s, double seconds) {
    long n = long(seconds * kRate);
    // Works back from the end: the last sample becomes 0 and the gain rises in a straight line to
    // full, n samples earlier. The size test covers sounds shorter than the fade.
    for (long i = 0; i < n && i < long(s.size()); ++i) s[s.size() - 1 - i] *= float(double(i) / n);
}

// Line whoosh: noise through a band pass that sweeps up, swelling and dying.
Samples rope() {
    Noise n(77);
    double T = 0.5;
    Samples s(long(T * kRate));
    double lp = 0, bp = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate, u = t / T;
        // The centre frequency climbs evenly in pitch from 350 to 4200 Hz, since u runs from 0 to
        // 1.
        double fc = 350 * std::pow(12.0, u);
        double f = 2 * std::sin(kPi * std::min(fc, 9000.0) / kRate);
        // A state-variable filter: lp and bp carry over between samples, and the updates must stay
        // in this order. The 0.5 is the damping; a smaller value would ring more.
        double hp = n.next() - lp - 0.5 * bp;
        bp += f * hp;
        lp += f * bp;
        // The power of 0.7 brings the peak forward, to about 37 % of the length.
        double env = std::pow(std::sin(kPi * std::pow(u, 0.7)), 2);
        // The phase 500t + 900t² has the slope 500 + 1800t, so this faint tone glides from 500 to
        // 1400 Hz.
        double zip = 0.08 * std::sin(2 * kPi * (500 * t + 900 * t * t)) * env;
        s[i] = float(env * bp + zip);
    }
    normalise(s, 0.85);
    fade_out(s, 0.01);
    return s;
}

// Splash: a burst of darkening noise and a few bloops of rising pitch.
Samples splash_sound() {
    Noise n(5150);
    double T = 0.75;
    Samples s(long(T * kRate));
    double lp = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double fc = 600 + 4200 * std::exp(-t * 7);
        // Coefficient of a one-pole low pass whose cutoff falls from 4800 towards 600 Hz, which is
        // what darkens the noise.
        double a = 1 - std::exp(-2 * kPi * fc / kRate);
        lp += a * (n.next() - lp);
        double env = std::min(1.0, t / 0.006) * (std::exp(-t * 7) * 0.8 + 0.2 * std::exp(-t * 2.5));
        s[i] = float(env * lp * 1.4);
    }
    // Start in seconds, base frequency in Hz, gain. The last one ends at 0.40 s, inside the 0.75 s
    // buffer.
    const double bloops[][3] = {{0.03, 320, 1.0}, {0.11, 420, 0.7}, {0.2, 360, 0.6}, {0.31, 520, 0.4}};
    for (auto& b : bloops) {
        Samples v(long(0.09 * kRate));
        double ph = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            double t = double(i) / kRate;
            // Phase is summed step by step because the frequency changes. Within its 0.09 s each
            // bloop rises by a factor of 1.54, so 320 Hz ends near 493.
            ph += 2 * kPi * b[1] * (1 + 6 * t) / kRate;
            v[i] = float(b[2] * 0.5 * std::sin(ph) * std::min(1.0, t / 0.004) * std::exp(-t * 40));
        }
        add_at(s, long(b[0] * kRate), v);
    }
    normalise(s, 0.85);
    fade_out(s, 0.02);
    return s;
}

// Bright rising chime: C, E, G, C in quick steps with a sparkle on top.
Samples chime() {
    Samples s(long(1.3 * kRate), 0.0f);
    const int notes[] = {84, 88, 91, 96};
    for (int i = 0; i < 4; ++i)
        add_at(s, long(i * 0.07 * kRate), bell(midi_hz(notes[i]), 0.35, i == 3 ? 0.5 : 0.35));
    add_at(s, long(0.28 * kRate), bell(midi_hz(103), 0.2, 0.12));
    // Pins the length at 1.3 s before the fade, which works back from the last sample.
    s.resize(long(1.3 * kRate));
    normalise(s, 0.85);
    fade_out(s, 0.15);
    return s;
}

// Crisp high tick for menu buttons.
Samples click() {
    Noise n(3);
    Samples s(long(0.07 * kRate));
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double v = std::sin(2 * kPi * 1650 * t) * std::exp(-t / 0.012) +
                   0.3 * std::sin(2 * kPi * 3300 * t) * std::exp(-t / 0.006) +
                   0.35 * n.next() * std::exp(-t / 0.0015);
        // The noise starts at full strength, so a ramp of half a millisecond removes the step at
        // the start.
        s[i] = float(v * std::min(1.0, t / 0.0005));
    }
    normalise(s, 0.8);
    fade_out(s, 0.005);
    return s;
}

// Rounder wooden tock with a falling pitch, for the dialog buttons.
Samples tap() {
    Samples s(long(0.12 * kRate));
    double ph = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        // The pitch drops from 920 Hz towards 500 and is already near 521 after 0.05 s.
        ph += 2 * kPi * (500 + 420 * std::exp(-t * 60)) / kRate;
        double v =
            std::sin(ph) * std::exp(-t / 0.025) + 0.5 * std::sin(2 * kPi * 240 * t) * std::exp(-t / 0.04);
        s[i] = float(v * std::min(1.0, t / 0.001));
    }
    normalise(s, 0.8);
    fade_out(s, 0.01);
    return s;
}

struct Sound {
    // Both the output file name and the key for --only, so it is given with its extension. It must
    // end in four characters such as .mp3, which main cuts off to name the WAV.
    std::string name;
    std::function<Samples()> make;
    int kbps;
};

}  // namespace

int main(int argc, char** argv) {
    std::string out = ".", wav;
    std::set<std::string> only;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--wav" && i + 1 < argc)
            wav = argv[++i];
        else if (a == "--only" && i + 1 < argc)
            only.insert(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s --out DIR [--wav DIR] [--only NAME]...\n", argv[0]);
            return 2;
        }
    }
    const std::vector<Sound> sounds = {
        {"BgMusicRipplecord.mp3", startup_tune, 80},
        {"BgMusic.mp3", menu_tune, 80},
        {"Fish_Rope.mp3", rope, 96},
        {"Fish_Pick.mp3", splash_sound, 96},
        {"FishPickSuccessfully.mp3", chime, 96},
        {"Button_Click.mp3", click, 96},
        {"TapButton.mp3", tap, 96},
    };
    std::vector<std::thread> jobs;
    // int rather than bool, because vector<bool> packs its elements into shared words and threads
    // writing neighbouring ones would race. Starting at 1 keeps skipped sounds from being reported
    // as failures.
    std::vector<int> ok(sounds.size(), 1);
    // synthesis runs in parallel; the encoder's start-up tables are shared, so
    // encoding takes turns
    std::mutex encoder;
    for (size_t i = 0; i < sounds.size(); ++i) {
        if (!only.empty() && !only.count(sounds[i].name)) continue;
        // i is copied because the loop goes on changing it. The rest is captured by reference and
        // stays alive until the joins below.
        jobs.emplace_back([&, i] {
            const Sound& s = sounds[i];
            Samples pcm = s.make();
            {
                std::lock_guard<std::mutex> l(encoder);
                ok[i] = write_mp3(out + "/" + s.name, pcm, s.kbps);
            }
            if (ok[i] && !wav.empty())
                ok[i] = write_wav(wav + "/" + s.name.substr(0, s.name.size() - 4) + ".wav", pcm);
        });
    }
    // All threads must finish before ok is read and before the locals they refer to go away.
    for (auto& j : jobs) j.join();
    for (size_t i = 0; i < sounds.size(); ++i)
        if (!ok[i]) {
            std::fprintf(stderr, "qm_soundgen: cannot write %s\n", sounds[i].name.c_str());
            return 1;
        }
    std::printf("qm_soundgen: %zu sounds in %s\n", jobs.size(), out.c_str());
    return 0;
}
