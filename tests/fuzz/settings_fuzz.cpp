// Feeds arbitrary bytes to the settings readers; whatever they accept must
// survive serialise -> parse unchanged, and serialise must be canonical.
#include "engine/settings.h"
#include "tests/settings_end_line.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using Map = std::map<std::string, eng::Settings::Value>;

void check(const std::string& bytes) {
    // The forgiving reader: whatever it keeps must make an exact file, and
    // an exact file must read back the same with nothing to say.
    eng::Settings::Reading r = eng::Settings::read(bytes);
    if (r.exact && !r.problems.empty()) __builtin_trap();
    Map salvaged;
    if (!eng::Settings::parse(eng::Settings::serialise(r.values, r.tag), salvaged, r.tag) ||
        salvaged != r.values)
        __builtin_trap();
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
