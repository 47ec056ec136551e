// Random: seedable 32-bit generators (PCG32). Game logic draws only from
// these, never from an unseeded source, so a seed replays a run exactly.
#pragma once

#include <cstdint>

namespace eng {

class Random {
public:
    explicit Random(std::uint64_t seed = 0, std::uint64_t stream = 0) { reseed(seed, stream); }

    void reseed(std::uint64_t seed, std::uint64_t stream = 0) {
        state_ = 0;
        inc_ = (stream << 1u) | 1u;
        next();
        state_ += seed;
        next();
    }

    std::uint32_t next() {
        std::uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + inc_;
        auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }

    // Uniform in [0, 1): a 32-bit draw divided by 2^32.
    double uniform() { return next() / 4294967296.0; }
    // Uniform integer in [lo, hi], both ends included.
    int range(int lo, int hi) {
        if (hi <= lo) return lo;
        auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo + 1);
        return static_cast<int>(lo + static_cast<std::int64_t>(next() % span));
    }
    bool coin() { return (next() & 1u) != 0; }

private:
    std::uint64_t state_ = 0;
    std::uint64_t inc_ = 1;
};

// The game's streams; reseeded by Engine::boot from the run's seed.
enum class Stream { Main = 0, Side = 1, Share = 2, Bot = 3, Count = 4 };
Random& rng(Stream s = Stream::Main);
void seedRandom(std::uint64_t seed);

}  // namespace eng
