/*
 * Keeps one generator per stream in an array built on first use, and seeds them all from one
 * number, told apart by index plus one.
 */
#include "engine/random.h"

#include <array>

namespace eng {

namespace {
std::array<Random, static_cast<int>(Stream::Count)>& streams() {
    static std::array<Random, static_cast<int>(Stream::Count)> s;
    return s;
}
}  // namespace

Random& rng(Stream s) { return streams()[static_cast<int>(s)]; }

void seedRandom(std::uint64_t seed) {
    auto& s = streams();
    for (std::size_t i = 0; i < s.size(); ++i) s[i].reseed(seed, i + 1);
}

}  // namespace eng
