// Feeds arbitrary bytes to the settings parser; whatever it accepts must
// survive serialise -> parse unchanged, and serialise must be canonical.
#include "engine/settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using Map = std::map<std::string, eng::Settings::Value>;

// The end line is a checksum the fuzzer can't guess, so each input is also
// tried with a correct one appended; that lets mutations reach the entries.
std::string withEnd(const std::string& body) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : body) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    char end[16];
    std::snprintf(end, sizeof end, "end %08x\n", ~c);
    return body + end;
}

void check(const std::string& bytes) {
    Map first;
    if (!eng::Settings::parse(bytes, first)) return;
    std::string text = eng::Settings::serialise(first);
    Map second;
    if (!eng::Settings::parse(text, second) || second != first) __builtin_trap();
    if (eng::Settings::serialise(second) != text) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    check(bytes);
    check(withEnd(bytes));
    return 0;
}
