// Fuzzes the replay-script reader with verbs shaped like the runner's: a
// script either parses into events sorted by time or names a line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/script.h"

namespace {
void registerVerbs() {
    using namespace eng::script;
    // An empty function marks refused arguments. Accepted ones give a callable that does nothing
    // but is not empty, which the e.run check below relies on.
    auto point = [](const std::vector<std::string>& a, std::string& err) -> std::function<void()> {
        float x = 0, y = 0;
        if (!parsePoint(a, x, y, err)) return {};
        return [] {};
    };
    auto none = [](const std::vector<std::string>& a, std::string& err) -> std::function<void()> {
        if (!parseNone(a, err)) return {};
        return [] {};
    };
    for (const char* v : {"tap", "down", "move", "up"}) registerVerb(v, point);
    for (const char* v : {"back", "background", "foreground", "quit", "reward", "no-reward"})
        registerVerb(v, none);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The initialiser runs on the first input alone, so later inputs reuse the same registered
    // verbs.
    static bool once = (registerVerbs(), true);
    (void)once;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<eng::script::Event> ev;
    std::string err;
    bool ok = eng::script::parse(text, "f", ev, err);
    if (ok) {
        // Equal times pass: 1, 1, 2 is in order, while 2, 1 aborts.
        for (std::size_t i = 1; i < ev.size(); ++i)
            if (ev[i - 1].t > ev[i].t) std::abort();
        for (auto& e : ev)
            if (!e.run || e.t < 0) std::abort();
    } else if (err.rfind("f:", 0) != 0 || !ev.empty()) {
        // A refusal must leave no events behind and open its message with the name given to parse,
        // "f", and a colon; rfind from 0 matches only at the start.
        std::abort();
    }
    return 0;
}
