// The runner: the command line, the replay script's built-in verbs, dumps
// and screenshots at simulated times, frame statistics, and the run itself.
#include "engine/runner.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/engine.h"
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
    for (const auto& [k, v] : e.settings().entries())
        std::visit([&](auto x) { settings[k] = x; }, v);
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
        ms.reserve(until > 0 ? static_cast<std::size_t>(until * 60) + 16 : 1 << 16);
        // The first frame on screen ends start-up.
        auto t0 = Clock::now();
        e.requestDraw();
        e.frame(e.view().frameInterval);
        e.renderer().present();
        startupMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        cpuAtStart = cpuSeconds();
        if (!headless) {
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
    std::uint64_t seed = 1;
    cli.add_flag("--headless", opts.headless, "No window and no audio device; simulated time");
    cli.add_option("--until", until, "Stop after this many simulated seconds")->check([](const std::string& v) {
        double t = 0;
        return script::parseNumber(v, t) && t >= 0 ? std::string() : std::string("must be a number of seconds, 0 or more");
    });
    auto* seedOpt = cli.add_option("--seed", seed,
                                   "Seed of every random source of the game (headless default 1; "
                                   "a window without it draws one and logs it)");
    cli.add_option("--data-dir", dataDir, "Writable directory (settings, screenshots)");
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
    } catch (const CLI::ParseError& e) {
        int rc = cli.exit(e);
        return rc == 0 ? 0 : 2;
    }
    // A window opens 5:3, the shape in which the menus' 0.8 squeeze leaves
    // circles round; headless keeps the design size the tests' pictures have.
    if (window.empty()) window = opts.headless ? "1024x768" : "1280x768";
    std::sscanf(window.c_str(), "%dx%d", &opts.windowWidth, &opts.windowHeight);
    // A window is a player's game: a new one each time, unless asked. Read
    // once here; the game only ever sees the seed.
    if (!opts.headless && seedOpt->count() == 0) {
        std::random_device entropy;
        seed = (static_cast<std::uint64_t>(entropy()) << 32 | entropy()) % 1000000000ULL + 1;
    }
    opts.seed = seed;
    opts.echoLog = !quiet;
    if (!assets.empty()) opts.assetDir = assets;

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
                std::fprintf(stderr, "%s: \"%s\" should be T=PATH\n%s", name, s.c_str(), cli.help().c_str());
                return 2;
            }
            pair.second->push_back(t);
        }
    }
    std::vector<ScriptEvent> events;
    if (!script.empty()) {
        std::ifstream in(script, std::ios::binary);
        std::error_code ec;
        if (!in || std::filesystem::is_directory(script, ec)) {
            std::fprintf(stderr, "%s: can't read script %s\n", name, script.c_str());
            return 2;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        std::string err;
        if (!parseScript(ss.str(), script, events, err)) {
            std::fprintf(stderr, "%s: %s\n", name, err.c_str());
            return 2;
        }
    }
    for (const auto& o : registry().options) {
        std::string err;
        bool given = o.flag ? extraFlags[o.name] : !extraValues[o.name].empty();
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
        log().notice("Seed %llu (replay with --seed %llu)", static_cast<unsigned long long>(seed),
                     static_cast<unsigned long long>(seed));
    auto& e = engine();
    if (!e.boot(opts)) {
        std::fprintf(stderr, "%s: the engine could not start\n", name);
        return 1;
    }
    makeApp();
    e.launch();
    for (auto& fn : registry().launched) fn();

    std::size_t next = 0;
    e.addFrameHook([&] {
        while (next < events.size() && events[next].t <= e.time() + kTimeEpsilon) events[next++].run();
        if (!opts.headless && until >= 0 && e.time() + kTimeEpsilon >= until) e.quit(0);
    });
    e.addAfterFrameHook([&] {
        for (auto& d : dumpAt) {
            if (d.done || d.t > e.time() + kTimeEpsilon) continue;
            d.done = true;
            std::ofstream out(d.path);
            out << snapshot().dump(1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
            if (!out) log().warn("Can't write dump %s", d.path.c_str());
        }
        for (auto& s : shotAt) {
            if (s.done || s.t > e.time() + kTimeEpsilon) continue;
            s.done = true;
            if (!e.screenshot().savePng(s.path, false)) log().warn("Can't write screenshot %s", s.path.c_str());
        }
    });
    if (frameStats) {
        // Headless drawing every frame, or the window's own loop, timed.
        stats.run(e, opts.headless, until);
    } else if (opts.headless) {
        double last = until;
        if (last < 0 && events.empty()) {
            // Without --until a headless run ends when the app quits; a run
            // that only takes pictures ends after the last one.
            for (const auto& d : dumpAt) last = std::max(last, d.t);
            for (const auto& s : shotAt) last = std::max(last, s.t);
            if (!dumpAt.empty() || !shotAt.empty()) last += 1.0 / 120.0;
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
    e.shutdown();
    return rc;
}

}  // namespace eng::runner
