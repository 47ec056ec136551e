/*
 * Renders pitched and percussive sounds as mono float buffers, mixes them and writes them out as
 * MP3 or WAV. Each voice fills a fresh buffer sample by sample, multiplying oscillators or noise
 * by an envelope that depends on the time since the note began. The mixing functions add such
 * buffers into a caller's buffer without limiting the sum, so levels can pass 1. normalise can
 * bring the peak back down before writing, because both writers go through pcm16, which clips
 * whatever is still out of range. Everything runs at kRate, and no state is kept between calls.
 */
#include "synth.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace snd {

// Equal temperament with note 69 at 440 Hz: 12 notes up doubles the frequency, so 81 gives 880 and
// 57 gives 220. Fractional notes work too.
double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

namespace {

long len_of(double seconds) { return long(seconds * kRate); }

// Sine by recurrence: far cheaper than calling sin for every sample, and
// exact enough in double precision over a note's few seconds.
class Osc {
public:
    // Uses sin(w(n+1)) = 2cos(w)sin(wn) - sin(w(n-1)), where w is the phase step per sample.
    // Seeding with sin(0) and sin(-w) makes the first output 0 and the second sin(w), so every
    // partial starts at a zero crossing.
    explicit Osc(double hz)
        : k_(2 * std::cos(2 * kPi * hz / kRate)), y1_(0), y2_(-std::sin(2 * kPi * hz / kRate)) {}
    double next() {
        double y = y1_;
        double n = k_ * y1_ - y2_;
        y2_ = y1_;
        y1_ = n;
        return y;
    }

private:
    double k_, y1_, y2_;
};

// Short linear fade-in against clicks at the note start.
double attack(double t, double a) { return t < a ? t / a : 1.0; }

}  // namespace

Samples marimba(double hz, double seconds, double gain) {
    // bar partials at 1, 4 and ~10 times the fundamental, the upper ones short
    double tail = seconds + 0.9;
    Samples s(len_of(tail));
    Osc o1(hz), o4(hz * 4), o10(hz * 9.9);
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double env = attack(t, 0.003);
        double v = o1.next() * std::exp(-t * 3.2) + 0.22 * o4.next() * std::exp(-t * 14) +
                   0.05 * o10.next() * std::exp(-t * 30);
        // notes that are cut short die away a little faster
        if (t > seconds) env *= std::exp(-(t - seconds) * 6);
        s[i] = float(gain * env * v);
    }
    return s;
}

Samples bell(double hz, double seconds, double gain) {
    double tail = seconds + 1.2;
    Samples s(len_of(tail));
    Osc o1(hz), o2(hz * 2), o3(hz * 3.01), o5(hz * 5.43);
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double env = attack(t, 0.002);
        double v = o1.next() * std::exp(-t * 2.6) + 0.35 * o2.next() * std::exp(-t * 5) +
                   0.18 * o3.next() * std::exp(-t * 9) + 0.08 * o5.next() * std::exp(-t * 16);
        if (t > seconds) env *= std::exp(-(t - seconds) * 5);
        s[i] = float(gain * env * v);
    }
    return s;
}

Samples pad(double hz, double seconds, double gain) {
    double rel = 0.35;
    Samples s(len_of(seconds + rel));
    std::vector<Osc> osc;
    // Three slightly detuned copies beat against each other: at 200 Hz the fundamentals are 199.2,
    // 200 and 201 Hz. Harmonics must stay the inner loop, since the mix below finds each one's
    // weight by j % 3.
    for (double d : {-0.004, 0.0, 0.005})
        for (int h = 1; h <= 3; ++h) osc.emplace_back(hz * (1 + d) * h);
    const double weight[] = {1.0, 0.3, 0.12};
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double env = std::min(1.0, t / 0.12);
        // The partials here never decay by themselves, so this linear release has to reach zero
        // just as the buffer ends.
        if (t > seconds) env *= std::max(0.0, 1 - (t - seconds) / rel);
        double v = 0;
        for (size_t j = 0; j < osc.size(); ++j) v += weight[j % 3] * osc[j].next();
        s[i] = float(gain * env * v / 3);
    }
    return s;
}

Samples bass(double hz, double seconds, double gain) {
    double rel = 0.06;
    Samples s(len_of(seconds + rel));
    Osc o1(hz), o2(hz * 2), o3(hz * 3);
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        // Drops from a plucked start towards a steady 0.65, which holds until the release fades it
        // out.
        double env = attack(t, 0.004) * (0.65 + 0.35 * std::exp(-t * 9));
        if (t > seconds) env *= std::max(0.0, 1 - (t - seconds) / rel);
        double v = o1.next() + 0.35 * o2.next() * std::exp(-t * 6) + 0.12 * o3.next() * std::exp(-t * 10);
        s[i] = float(gain * env * v);
    }
    return s;
}

Samples kick(double gain) {
    Samples s(len_of(0.22));
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double f = 48 + 90 * std::exp(-t * 30);
        // The pitch falls from 138 Hz towards 48 Hz. Summing the phase step by step keeps the wave
        // continuous; sin(2 * kPi * f * t) with a changing f would sweep wrongly.
        phase += 2 * kPi * f / kRate;
        // At 0.2 s the exponential is still about 0.04, so the last 0.02 s fade linearly to avoid
        // a click at the cut.
        double env =
            attack(t, 0.002) * std::exp(-t * 16) * (t > 0.2 ? std::max(0.0, 1 - (t - 0.2) / 0.02) : 1);
        s[i] = float(gain * env * std::sin(phase));
    }
    return s;
}

Samples shaker(double gain, uint32_t seed) {
    Noise n(seed);
    Samples s(len_of(0.07));
    float prev = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        float w = n.next();
        float hp = w - prev;  // crude high pass: keeps the hiss, drops the rumble
        prev = w;
        double env = attack(t, 0.004) * std::exp(-t * 55);
        // The difference of two samples in -1..1 can reach 2, hence the 0.5.
        s[i] = float(gain * env * hp * 0.5);
    }
    return s;
}

Samples clap(double gain, uint32_t seed) {
    Noise n(seed);
    Samples s(len_of(0.16));
    double lp = 0, bp = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        // state-variable band pass around 1.6 kHz
        double f = 2 * std::sin(kPi * 1600.0 / kRate);
        // The order matters: hp uses the previous lp and bp, then bp takes the new hp and lp the
        // new bp. The 0.9 is the damping; lowering it narrows the band and makes it ring more.
        double hp = n.next() - lp - 0.9 * bp;
        bp += f * hp;
        lp += f * bp;
        double env = attack(t, 0.002) * std::exp(-t * 28);
        s[i] = float(gain * env * (bp * 0.6 + 0.25 * std::sin(2 * kPi * 190 * t) * std::exp(-t * 40)));
    }
    return s;
}

void add_wrapped(Samples& loop, long start, const Samples& note) {
    long n = long(loop.size());
    // start must not be negative, as % would then give a negative index. With a loop of 10, a note
    // of 5 at 8 lands on 8, 9, 0, 1, 2; a note longer than the loop laps over itself.
    for (size_t i = 0; i < note.size(); ++i) loop[(start + long(i)) % n] += note[i];
}

void add_at(Samples& buf, long start, const Samples& note) {
    // Only ever grows, and fills with silence, so notes may be added in any order and gaps stay
    // quiet.
    if (buf.size() < size_t(start) + note.size()) buf.resize(start + note.size(), 0.0f);
    for (size_t i = 0; i < note.size(); ++i) buf[start + i] += note[i];
}

void loop_echo(Samples& loop, long delay, double feedback, double mix) {
    long n = long(loop.size());
    Samples wet(n, 0.0f);
    // y[i] = x[i - d] + g * y[i - d], around the loop; a few passes settle it
    for (int pass = 0; pass < 8; ++pass)
        for (long i = 0; i < n; ++i) {
            // The second modulo lifts negative remainders: with n 10, delay 3 and i 1, -2 becomes
            // 8. Such wrapped reads take wet from the previous pass, which is why several passes
            // are needed; they converge only while feedback stays below 1 in size.
            long j = ((i - delay) % n + n) % n;
            wet[i] = float(loop[j] + feedback * wet[j]);
        }
    // Mixed in only after the last pass, because the passes must read the dry loop.
    for (long i = 0; i < n; ++i) loop[i] += float(mix * wet[i]);
}

void normalise(Samples& s, double peak) {
    double m = 0;
    for (float v : s) m = std::max(m, double(std::fabs(v)));
    // An empty or silent buffer has no peak to scale by and is left as it is.
    if (m <= 0) return;
    double k = peak / m;
    for (float& v : s) v = float(v * k);
}

static std::vector<short> pcm16(const Samples& s) {
    std::vector<short> out(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Clamping comes first, since a value beyond the range of short would not convert
        // properly. Scaling by 32767 keeps both signs symmetric, so -32768 never occurs.
        double v = std::clamp(double(s[i]), -1.0, 1.0) * 32767.0;
        out[i] = short(std::lround(v));
    }
    return out;
}

bool write_mp3(const std::string& path, const Samples& s, int kbps) {
    std::vector<short> pcm = pcm16(s);
    lame_t gf = lame_init();
    lame_set_in_samplerate(gf, kRate);
    lame_set_out_samplerate(gf, kRate);
    lame_set_num_channels(gf, 1);
    lame_set_mode(gf, MONO);
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, kbps);
    lame_set_quality(gf, 2);
    lame_set_bWriteVbrTag(gf, 1);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        return false;
    }
    std::vector<unsigned char> out;
    // LAME's worst case is 1.25 bytes per sample plus 7200. Sized here for the whole input, it
    // more than covers each chunk of 8192 as well as the flush.
    std::vector<unsigned char> buf(pcm.size() * 5 / 4 + 7200 + 16384);
    const size_t chunk = 8192;
    for (size_t at = 0; at < pcm.size(); at += chunk) {
        int n = int(std::min(chunk, pcm.size() - at));
        int got = lame_encode_buffer(gf, pcm.data() + at, pcm.data() + at, n, buf.data(), int(buf.size()));
        if (got < 0) {
            lame_close(gf);
            return false;
        }
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
    int got = lame_encode_flush(gf, buf.data(), int(buf.size()));
    if (got > 0) out.insert(out.end(), buf.begin(), buf.begin() + got);
    // the first frame was kept free for the info frame
    size_t tag = lame_get_lametag_frame(gf, buf.data(), buf.size());
    if (tag > 0 && tag <= out.size()) std::copy(buf.begin(), buf.begin() + tag, out.begin());
    lame_close(gf);
    // Opened only after encoding has succeeded, so a failed encode leaves an existing file
    // untouched.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

bool write_wav(const std::string& path, const Samples& s) {
    std::vector<short> pcm = pcm16(s);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // Values go out in the host's byte order, while WAV expects little-endian, so this relies on a
    // little-endian host.
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    uint32_t bytes = uint32_t(pcm.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own first 8 bytes of the 44-byte header: 44100 samples make
    // 88200 data bytes and 88236 here.
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    bool ok = std::fwrite(pcm.data(), 2, pcm.size(), f) == pcm.size();
    // fclose stands first so that the file is closed even after a short write, and an error on the
    // final flush also counts as failure.
    return std::fclose(f) == 0 && ok;
}

}  // namespace snd
