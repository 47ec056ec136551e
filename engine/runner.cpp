// The runner: the command line, the replay script's built-in verbs, dumps
// and screenshots at simulated times, frame statistics, and the run itself.
#include "engine/runner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/engine.h"
#include "engine/files.h"
#include "engine/main_queue.h"
#include "engine/script.h"

namespace eng::runner {

using nlohmann::json;

namespace {

struct Registry {
    std::vector<std::pair<std::string, std::function<json()>>> fields;
    std::vector<ExtraOption> options;
    std::vector<std::function<void()>> launched;
    std::vector<std::function<int()>> exits;
};

Registry& registry() {
    static Registry r;
    return r;
}

void pushTouch(InputEvent::Kind kind, float x, float y) { engine().pushTouch(kind, {x, y}); }

void pushKind(InputEvent::Kind kind, KeyCode key = KeyCode::Unknown) { engine().pushEvent(kind, key); }

VerbParser pointVerb(InputEvent::Kind kind, bool tap) {
    return [kind, tap](const std::vector<std::string>& a, std::string& err) -> std::function<void()> {
        float x = 0, y = 0;
        if (!script::parsePoint(a, x, y, err)) return {};
        if (!tap) return [kind, x, y] { pushTouch(kind, x, y); };
        return [x, y] {
            pushTouch(InputEvent::Kind::TouchDown, x, y);
            // The lift comes one frame later, as a real tap would.
            runOnMainThread([x, y] { pushTouch(InputEvent::Kind::TouchUp, x, y); });
        };
    };
}

VerbParser plainVerb(std::function<void()> fn) {
    return [fn](const std::vector<std::string>& a, std::string& err) -> std::function<void()> {
        if (!script::parseNone(a, err)) return {};
        return fn;
    };
}

void registerBuiltinVerbs() {
    if (script::hasVerb("tap")) return;
    script::registerVerb("tap", pointVerb(InputEvent::Kind::TouchDown, true));
    script::registerVerb("down", pointVerb(InputEvent::Kind::TouchDown, false));
    script::registerVerb("move", pointVerb(InputEvent::Kind::TouchMove, false));
    script::registerVerb("up", pointVerb(InputEvent::Kind::TouchUp, false));
    script::registerVerb("back", plainVerb([] {
        pushKind(InputEvent::Kind::KeyDown, KeyCode::Back);
        pushKind(InputEvent::Kind::KeyUp, KeyCode::Back);
    }));
    script::registerVerb("background", plainVerb([] { pushKind(InputEvent::Kind::Background); }));
    script::registerVerb("foreground", plainVerb([] { pushKind(InputEvent::Kind::Foreground); }));
    script::registerVerb("quit", plainVerb([] { pushKind(InputEvent::Kind::Quit); }));
}

json nodeJson(const Node& n) {
    json j;
    j["type"] = n.typeName();
    if (*n.className()) j["class"] = n.className();
    if (auto* s = dynamic_cast<const Sprite*>(&n)) j["image"] = s->image();
    if (auto* l = dynamic_cast<const Label*>(&n)) j["text"] = l->text();
    j["tag"] = n.tag();
    j["z"] = n.localZ();
    j["global_z"] = n.globalZ();
    j["pos"] = {n.x(), n.y()};
    j["anchor"] = {n.anchor().x, n.anchor().y};
    j["size"] = {n.contentSize().width, n.contentSize().height};
    j["scale"] = {n.scaleX(), n.scaleY()};
    j["rotation"] = n.rotation();
    j["opacity"] = n.opacity();
    j["visible"] = n.visible();
    j["flip_x"] = n.flipX();
    j["actions"] = n.runningActions();
    Rect b = n.boundingBox();
    j["box"] = {b.x, b.y, b.width, b.height};
    json kids = json::array();
    for (const auto& c : n.children()) kids.push_back(nodeJson(*c));
    j["children"] = std::move(kids);
    return j;
}

bool parseTimedPath(const std::string& spec, double& t, std::string& path) {
    auto eq = spec.find('=');
    if (eq == std::string::npos) return false;
    path = spec.substr(eq + 1);
    return script::parseNumber(spec.substr(0, eq), t) && t >= 0 && !path.empty();
}

// A script is a small regular file: a FIFO, a device or a folder in its
// place is refused without reading it (a FIFO would block, /dev/zero never ends).
// A dump to its file; "-" is standard output, as one line "qm-dump {...}"
// that a reader picks out of everything else printed there.
bool writeDump(const std::string& path) {
    const json snap = snapshot();
    if (path == "-") {
        std::string line = "qm-dump " + snap.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
        bool ok = std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
        return std::fflush(stdout) == 0 && ok;
    }
    return files::writeWhole(path, snap.dump(1, ' ', false, json::error_handler_t::replace) + "\n");
}

bool readScriptFile(const std::string& path, std::string& text, std::string& why) {
    constexpr off_t kMost = 4 << 20;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ok = false;
    } else if (ok && st.st_size > kMost) {
        why = "larger than 4 MiB";
        ok = false;
    }
    if (ok) {
        text.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    }
    ::close(fd);
    return ok;
}

// Digits only, within 64 bits: "-1" or a 30-digit number is a mistake.
bool parseSeed(const std::string& v, std::uint64_t& out) {
    if (v.empty() || v.size() > 20) return false;
    std::uint64_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
        auto d = static_cast<std::uint64_t>(c - '0');
        if (n > (UINT64_MAX - d) / 10) return false;
        n = n * 10 + d;
    }
    out = n;
    return true;
}

bool makeDirs(const std::string& dir) {
    std::string cur;
    std::stringstream ss(dir);
    std::string part;
    if (!dir.empty() && dir[0] == '/') cur = "/";
    while (std::getline(ss, part, '/')) {
        if (part.empty()) continue;
        cur += part + "/";
        if (mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

}  // namespace

void registerVerb(const std::string& name, VerbParser parser) { script::registerVerb(name, std::move(parser)); }

void registerDumpField(const std::string& name, std::function<json()> make) {
    registry().fields.emplace_back(name, std::move(make));
}

void registerOption(ExtraOption opt) { registry().options.push_back(std::move(opt)); }

void onLaunched(std::function<void()> fn) { registry().launched.push_back(std::move(fn)); }

void onExit(std::function<int()> fn) { registry().exits.push_back(std::move(fn)); }

void resetExtensions() {
    registry() = Registry{};
    script::clearVerbs();
}

bool parseScript(const std::string& text, const std::string& name, std::vector<ScriptEvent>& out,
                 std::string& error) {
    registerBuiltinVerbs();
    return script::parse(text, name, out, error);
}

json snapshot() {
    auto& e = engine();
    json j;
    j["time"] = e.time();
    j["frame"] = e.frameIndex();
    Scene* scene = e.director().runningScene();
    j["scene"] = scene ? scene->className() : "";
    j["transition"] = e.director().inTransition();
    j["input_enabled"] = e.events().enabled();
    j["paused"] = e.director().paused();
    json settings = json::object();
    // Not a structured binding: the web toolchain's lambdas can't capture one.
    for (const auto& entry : e.settings().entries())
        std::visit([&](auto x) { settings[entry.first] = x; }, entry.second);
    j["settings"] = std::move(settings);
    const Audio& a = e.audio();
    json effects = json::array();
    for (const auto& fx : a.effects()) effects.push_back({{"t", fx.t}, {"file", fx.file}});
    j["audio"] = {{"music", a.music()},         {"music_loop", a.musicLoop()},
                  {"music_volume", a.musicVolume()}, {"effects_volume", a.effectsVolume()},
                  {"music_paused", a.musicPaused()}, {"effects", std::move(effects)}};
    json log_ = json::array();
    for (const auto& l : log().lines()) log_.push_back({{"t", l.t}, {"text", l.text}});
    j["log"] = std::move(log_);
    j["tree"] = scene ? nodeJson(*scene) : json(nullptr);
    for (const auto& [name, make] : registry().fields) j[name] = make();
    return j;
}

namespace {

// Wall-clock figures for benchmarks; the game never sees them. Headless
// they time each frame's work; in a window, the gaps between frames shown.
struct FrameStats {
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    double startupMs = -1;
    std::vector<double> ms;
    bool window = false;
    int late = 0;            // window: shown more than 1.5 frames after the last
    double lastShown = -1;   // window: the platform clock at the last frame shown
    double cpuAtStart = 0;   // seconds of CPU when the frames began
    double wallMs = 0;       // from the first frame to the last

    static double cpuSeconds() {
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
               static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    }

    void run(Engine& e, bool headless, double until) {
        window = !headless;
        // Room for the run, within reason: a huge --until must not ask for
        // terabytes up front (or overflow the cast).
        constexpr double kMostReserved = 1 << 20;
        ms.reserve(static_cast<std::size_t>(until > 0 ? std::min(until * 60 + 16, kMostReserved) : 1 << 16));
        // The first frame on screen ends start-up.
        auto t0 = Clock::now();
        e.requestDraw();
        e.frame(e.view().frameInterval);
        e.renderer().present();
        startupMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        cpuAtStart = cpuSeconds();
        if (!headless) {
            // At once, so a watcher can time the first frame from outside.
            std::printf("frame-stats: first frame on screen after %.1f ms\n", startupMs);
            std::fflush(stdout);
            const double interval = e.view().frameInterval;
            e.runWindow([this, interval](double now) {
                if (lastShown >= 0) {
                    double gap = now - lastShown;
                    ms.push_back(gap * 1000.0);
                    if (gap > 1.5 * interval) ++late;
                }
                lastShown = now;
            });
            wallMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            return;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        while (!e.quitting() && (until < 0 || e.time() + kTimeEpsilon < until)) {
            auto a = Clock::now();
            e.frame(e.view().frameInterval);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
        }
        wallMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }

    void print(const Engine& e) const {
        if (ms.empty()) {
            if (window) std::printf("frame-stats: start-up %.1f ms; no frame shown\n", startupMs);
            return;
        }
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        auto worst = std::max_element(ms.begin(), ms.end()) - ms.begin();
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        double cpuMs = (cpuSeconds() - cpuAtStart) * 1000.0;
        std::printf("frame-stats: start-up %.1f ms; %zu frames; median %.3f ms, p99 %.3f ms, "
                    "max %.3f ms (frame %td, %.2f x median); peak memory %.1f MB\n",
                    startupMs, ms.size(), sorted[sorted.size() / 2], sorted[sorted.size() * 99 / 100],
                    sorted.back(), worst + 1, sorted.back() / std::max(1e-9, sorted[sorted.size() / 2]),
                    ru.ru_maxrss / 1024.0);
        std::printf("frame-stats: CPU %.3f ms a frame (%.1f %% of a core)", cpuMs / static_cast<double>(ms.size()),
                    wallMs > 0 ? 100.0 * cpuMs / wallMs : 0.0);
        if (window)
            std::printf("; %d late (over 1.5 frame intervals); %.2f wake-ups a frame", late,
                        static_cast<double>(e.wakeUps()) / static_cast<double>(ms.size()));
        std::printf("\n");
    }
};

}  // namespace

int main(int argc, char** argv, const AppInfo& app, const std::function<void()>& makeApp) {
    FrameStats stats;
    CLI::App cli{app.about};
    const char* name = app.name.c_str();
    Options opts;
    opts.headless = false;
    opts.title = app.title;
    opts.appId = app.name;
    opts.assetDir = app.assetDir;
    double until = -1;
    std::string window, script, dataDir, assets;
    std::vector<std::string> dumps, shots;
    std::string seedText;
    cli.add_flag("--headless", opts.headless, "No window and no audio device; simulated time");
    cli.add_option("--until", until, "Stop after this many simulated seconds")->check([](const std::string& v) {
        double t = 0;
        return script::parseNumber(v, t) && t >= 0 ? std::string() : std::string("must be a number of seconds, 0 or more");
    });
    auto* seedOpt = cli.add_option("--seed", seedText,
                                   "Seed of every random source of the game, 0 to 2^64-1 (headless default 1; "
                                   "a window without it draws one and logs it)")
                        ->check([](const std::string& v) {
                            std::uint64_t s = 0;
                            return parseSeed(v, s) ? std::string()
                                                   : std::string("expects a whole number from 0 to 18446744073709551615");
                        });
    cli.add_option("--data-dir", dataDir,
                   "Writable directory (settings, screenshots); one running game each, exit code 4 if taken");
    cli.add_option("--assets", assets, "Folder of the pictures, sounds and font");
    cli.add_option("--window", window, "Window size at launch, WxH (1280x768; headless 1024x768)")->check([](const std::string& s) {
        int w = 0, h = 0;
        char extra = 0;
        return (std::sscanf(s.c_str(), "%dx%d%c", &w, &h, &extra) == 2 && w > 0 && h > 0 && w <= 8192 &&
                h <= 8192)
                   ? std::string()
                   : std::string("expects WxH, e.g. 1024x768");
    });
    cli.add_option("--lang", opts.language, "Device language, a two-letter code");
    cli.add_option("--script", script, "Timed input, one event a line");
    cli.add_option("--dump", dumps, "T=PATH: JSON snapshot at simulated time T");
    cli.add_option("--shot", shots, "T=PATH.png: screenshot at simulated time T");
    cli.add_flag("--render-every-frame", opts.renderEveryFrame, "Headless: draw every frame");
    cli.add_flag("--uncapped", opts.uncapped,
                 "Window: run frames back to back at the fixed step, no sleeping between them "
                 "(SDL_RENDER_VSYNC=0 drops vsync too); for measuring frame rates");
    bool quiet = false;
    cli.add_flag("--quiet", quiet, "Do not echo the log to stderr");
    bool verbose = false;
    cli.add_flag("--verbose", verbose, "Window: echo the whole log to stderr, not just warnings");
    bool frameStats = false;
    cli.add_flag("--frame-stats", frameStats,
                 "At exit, print start-up time, frame times (median, max), late frames (window), "
                 "CPU per frame and peak memory");
    std::map<std::string, std::string> extraValues;
    std::map<std::string, bool> extraFlags;
    for (const auto& o : registry().options) {
        if (o.flag) cli.add_flag("--" + o.name, extraFlags[o.name], o.help);
        else cli.add_option("--" + o.name, extraValues[o.name], o.help);
    }
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "%s: %s (see --help)\n", name, script::printable(e.what(), 200).c_str());
        return 2;
    }
    // An option given with an empty value is a mistake, not "use the default".
    for (const CLI::Option* o : cli.get_options()) {
        if (o->count() == 0 || o->get_expected_min() == 0) continue;
        for (const auto& r : o->results()) {
            if (r.empty()) {
                std::fprintf(stderr, "%s: %s needs a value\n", name, o->get_name().c_str());
                return 2;
            }
        }
    }
    // A window opens 5:3, the shape in which the menus' 0.8 squeeze leaves
    // circles round; headless keeps the design size the tests' pictures have.
    if (window.empty()) window = opts.headless ? "1024x768" : "1280x768";
    std::sscanf(window.c_str(), "%dx%d", &opts.windowWidth, &opts.windowHeight);
    if (!seedText.empty()) parseSeed(seedText, opts.seed);
    // A window is a player's game: a new one each time, unless asked. Read
    // once here; the game only ever sees the seed.
    if (!opts.headless && seedOpt->count() == 0) {
        std::random_device entropy;
        opts.seed = (static_cast<std::uint64_t>(entropy()) << 32 | entropy()) % 1000000000ULL + 1;
    }
    opts.echoLog = !quiet;
    if (!assets.empty()) opts.assetDir = assets;
    std::error_code assetsError;
    if (!assets.empty() && !std::filesystem::is_directory(assets, assetsError)) {
        std::fprintf(stderr, "%s: --assets %s is not a folder\n", name, assets.c_str());
        return 1;
    }
    if (opts.assetDir.empty() && !app.noAssets.empty()) {
        std::fprintf(stderr, "%s: %s\n", name, app.noAssets.c_str());
        return 1;
    }

    struct Timed {
        double t;
        std::string path;
        bool done = false;
    };
    std::vector<Timed> dumpAt, shotAt;
    using Pair = std::pair<std::vector<std::string>*, std::vector<Timed>*>;
    for (Pair pair : {Pair{&dumps, &dumpAt}, Pair{&shots, &shotAt}}) {
        for (const auto& s : *pair.first) {
            Timed t{0, {}};
            if (!parseTimedPath(s, t.t, t.path)) {
                std::fprintf(stderr, "%s: \"%s\" should be T=PATH (see --help)\n", name,
                             script::printable(s, 200).c_str());
                return 2;
            }
            pair.second->push_back(t);
        }
    }
    std::vector<ScriptEvent> events;
    if (!script.empty()) {
        std::string text, err;
        if (!readScriptFile(script, text, err)) {
            std::fprintf(stderr, "%s: can't read script %s: %s\n", name, script::printable(script, 200).c_str(),
                         err.c_str());
            return 2;
        }
        if (!parseScript(text, script, events, err)) {
            std::fprintf(stderr, "%s: %s\n", name, err.c_str());
            return 2;
        }
    }
    for (const auto& o : registry().options) {
        std::string err;
        bool given = cli.get_option("--" + o.name)->count() > 0;
        if (!given) continue;
        if (!o.apply(o.flag ? "1" : extraValues[o.name], err)) {
            std::fprintf(stderr, "%s: --%s: %s\n", name, o.name.c_str(), err.c_str());
            return 2;
        }
    }

    if (dataDir.empty()) {
        if (Platform* p = engine().platform()) dataDir = p->userDataDir(app.title, app.name);
        if (dataDir.empty()) dataDir = "./" + app.name + "-data/";
    }
    if (dataDir.back() != '/') dataDir += '/';
    if (!makeDirs(dataDir)) std::fprintf(stderr, "%s: can't create %s; progress will not be saved\n", name, dataDir.c_str());
    opts.dataDir = dataDir;

    // Benchmarks measure the frames a device would draw: all of them.
    if (frameStats && opts.headless) opts.renderEveryFrame = true;
    // Tests read the whole log headless; a player sees only what failed.
    log().setEchoLevel(!opts.headless && !verbose ? Log::Level::Notice : Log::Level::Info);
    if (!opts.headless && seedOpt->count() == 0)
        log().notice("Seed %llu (replay with --seed %llu)", static_cast<unsigned long long>(opts.seed),
                     static_cast<unsigned long long>(opts.seed));
    auto& e = engine();
    if (!e.boot(opts)) {
        // 4: another running instance holds the data folder.
        if (e.settings().folderInUse()) {
            // The log has said it already unless it is quiet.
            if (!opts.echoLog)
                std::fprintf(stderr, "%s: the data folder %s is in use by another running game\n", name,
                             script::printable(dataDir, 200).c_str());
            return 4;
        }
        std::fprintf(stderr, "%s: the engine could not start\n", name);
        return 1;
    }
    makeApp();
    e.launch();
    for (auto& fn : registry().launched) fn();

    // What the frame hooks use lives on the heap: where the host owns the
    // loop (a page), this function's frame is gone while the hooks still run.
    struct Hooked {
        std::string name;
        bool headless = false;
        double until = -1;
        std::vector<ScriptEvent> events;
        std::size_t next = 0;
        std::vector<Timed> dumpAt, shotAt;
        // A dump or a picture that could not be written fails the run,
        // loudly even with --quiet: a script that asked for it relies on it.
        bool outputLost = false;
        void outputFailed(const char* what, const std::string& path) {
            outputLost = true;
            log().write("Can't write %s %s", what, path.c_str());
            std::fprintf(stderr, "%s: can't write %s %s\n", name.c_str(), what, script::printable(path, 200).c_str());
        }
    };
    auto run = std::make_shared<Hooked>();
    run->name = name;
    run->headless = opts.headless;
    run->until = until;
    run->events = std::move(events);
    run->dumpAt = std::move(dumpAt);
    run->shotAt = std::move(shotAt);
    e.addFrameHook([run, &e] {
        auto& events = run->events;
        while (run->next < events.size() && events[run->next].t <= e.time() + kTimeEpsilon)
            events[run->next++].run();
        if (!run->headless && run->until >= 0 && e.time() + kTimeEpsilon >= run->until) e.quit(0);
    });
    e.addAfterFrameHook([run, &e] {
        for (auto& d : run->dumpAt) {
            if (d.done || d.t > e.time() + kTimeEpsilon) continue;
            d.done = true;
            if (!writeDump(d.path)) run->outputFailed("dump", d.path);
        }
        for (auto& s : run->shotAt) {
            if (s.done || s.t > e.time() + kTimeEpsilon) continue;
            s.done = true;
            if (!e.screenshot().savePng(s.path, false)) run->outputFailed("screenshot", s.path);
        }
    });
    if (frameStats) {
        // Headless drawing every frame, or the window's own loop, timed.
        stats.run(e, opts.headless, until);
    } else if (opts.headless) {
        double last = until;
        if (last < 0 && run->events.empty()) {
            // Without --until a headless run ends when the app quits; a run
            // that only takes pictures ends after the last one.
            for (const auto& d : run->dumpAt) last = std::max(last, d.t);
            for (const auto& s : run->shotAt) last = std::max(last, s.t);
            if (!run->dumpAt.empty() || !run->shotAt.empty()) last += 1.0 / 120.0;
        }
        e.runHeadless(last);
    } else {
        e.runWindow();
    }
    if (frameStats) stats.print(e);
    int rc = e.exitCode();
    e.settings().flush();
    for (auto& fn : registry().exits)
        if (int r = fn(); r != 0 && rc == 0) rc = r;
    if (run->outputLost && rc == 0) rc = 1;
    e.shutdown();
    return rc;
}

}  // namespace eng::runner
