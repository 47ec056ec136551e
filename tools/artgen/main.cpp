// Draws every picture of the game into a folder.
//   qm_artgen --font assets/LuckiestGuy.ttf --out assets [--only NAME]... [--list]
//             [--windows-icon FILE.ico]
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "art.h"

// Exit codes: 0 when the pictures are listed or drawn, 1 when any picture or the Windows icon
// failed, 2 for bad arguments or a missing font.
int main(int argc, char** argv) {
    std::string out = ".", font, windowsIcon;
    std::set<std::string> only;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that needs a value but comes last fails its i + 1 < argc test and falls
        // through to the usage message.
        if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--font" && i + 1 < argc)
            font = argv[++i];
        else if (a == "--only" && i + 1 < argc)
            only.insert(argv[++i]);
        else if (a == "--windows-icon" && i + 1 < argc)
            windowsIcon = argv[++i];
        else if (a == "--list")
            list = true;
        else {
            std::fprintf(
                stderr,
                "usage: %s --font FILE.ttf --out DIR [--only NAME]... [--list] [--windows-icon FILE.ico]\n",
                argv[0]);
            return 2;
        }
    }
    art::Assets all;
    art::add_scenery(all);
    art::add_creatures(all);
    art::add_boat(all);
    art::add_ui(all);
    art::add_screens(all);
    art::add_icons(all);
    // Listing comes before the font check, so --list works without --font; it prints every name,
    // whatever --only says.
    if (list) {
        for (auto& a : all) std::printf("%s\n", a.name.c_str());
        return 0;
    }
    if (font.empty()) {
        std::fprintf(stderr, "qm_artgen: --font is required\n");
        return 2;
    }
    art::set_font_file(font);

    // These point into all, which must not grow or shrink from here until the workers are joined.
    std::vector<const art::Asset*> todo;
    for (auto& a : all)
        if (only.empty() || only.count(a.name)) todo.push_back(&a);

    // Pictures are independent, so they are drawn in parallel; each one's bytes
    // depend only on its own drawing code.
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex log;
    auto worker = [&] {
        // fetch_add hands each index to one worker only. With 3 pictures and 8 workers, five of
        // them draw 3 or more and leave at once.
        for (size_t i; (i = next.fetch_add(1)) < todo.size();) {
            const art::Asset& a = *todo[i];
            // An exception escaping a thread would end the whole program; caught here, it costs
            // one picture and the rest are still drawn.
            try {
                art::Canvas c = a.draw();
                if (!c.save(out + "/" + a.name)) throw std::runtime_error("cannot write");
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> l(log);
                std::fprintf(stderr, "qm_artgen: %s: %s\n", a.name.c_str(), e.what());
                failed = true;
            }
        }
    };
    // hardware_concurrency may return 0 when unknown, which becomes 1 worker; 16 becomes 8.
    unsigned n = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < n; ++t) pool.emplace_back(worker);
    for (auto& t : pool) t.join();
    if (!windowsIcon.empty() && !art::write_windows_icon(windowsIcon)) {
        std::fprintf(stderr, "qm_artgen: can't write %s\n", windowsIcon.c_str());
        failed = true;
    }
    if (failed) return 1;
    std::printf("qm_artgen: %zu pictures in %s\n", todo.size(), out.c_str());
    return 0;
}
