// The runner: the command line, the replay script's built-in verbs, dumps
// and screenshots at simulated times, frame statistics, and the run itself.
#include "engine/runner.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/data_dir.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/main_queue.h"
#include "engine/script.h"
#include "engine/storage.h"

namespace eng::runner {

using nlohmann::json;

namespace {

// The dump path that means standard output. parseCommandLine refuses it for a screenshot, and
// writeDump compares against it before it opens a file.
constexpr const char* kStandardOutput = "-";

// What the game hands the runner before a run. The lists are read at different stages, so an entry
// must be in place by then: options when the command line is parsed, launched after
// Engine::launch, fields at each snapshot, exits in Session::finish.
struct Registry {
    std::vector<std::pair<std::string, std::function<json()>>> fields;
    std::vector<ExtraOption> options;
    std::vector<std::function<void()>> launched;
    std::vector<std::function<int()>> exits;
};

// A local static is built on the first call, so code that registers something during static
// initialisation doesn't depend on the order in which source files are initialised.
Registry& registry() {
    static Registry r;
    return r;
}

void pushTouch(InputEvent::Kind kind, float x, float y) { engine().pushTouch(kind, {x, y}); }

void pushKind(InputEvent::Kind kind, KeyCode key = KeyCode::Unknown) { engine().pushEvent(kind, key); }

// Arguments are checked while the script is read, and the function returned here runs later, at
// the event's time. A bad point gives an empty function with the reason in err. With tap set, kind
// is not used: the press and the lift name their own kinds.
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

// A verb without arguments. fn is handed back to run at the event's time; arguments that parseNone
// rejects give an empty function instead, and err holds the reason.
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
    // What a phone's platform reports: the GL surface gone and back, focus.
    script::registerVerb("surface-lost", plainVerb([] { pushKind(InputEvent::Kind::SurfaceLost); }));
    script::registerVerb("surface-restored", plainVerb([] { pushKind(InputEvent::Kind::SurfaceRestored); }));
    script::registerVerb("focus-lost", plainVerb([] { pushKind(InputEvent::Kind::FocusLost); }));
    script::registerVerb("focus-gained", plainVerb([] { pushKind(InputEvent::Kind::FocusGained); }));
}

// Describes a node and, by calling itself, everything below it, with children in the order the
// node holds them. Hidden nodes are included, with "visible" false, so a dump shows more than the
// screen does.
json nodeJson(const Node& n) {
    json j;
    j["type"] = n.typeName();
    if (*n.className()) j["class"] = n.className();
    // The casts also match classes derived from Sprite and Label. Other nodes have no "image" or
    // "text" key at all, so a reader must test for the key.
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

// Splits at the first '=', so the path may hold more of them: "2.5=out=1.json" gives t 2.5 and
// path "out=1.json". A missing '=', a negative time or an empty path fails. t and path may have
// been changed even then, so use them only when the result is true.
bool parseTimedPath(const std::string& arg, double& t, std::string& path) {
    auto eq = arg.find('=');
    if (eq == std::string::npos) return false;
    path = arg.substr(eq + 1);
    return script::parseNumber(arg.substr(0, eq), t) && t >= 0 && !path.empty();
}

// A script is a small regular file: a FIFO, a device or a folder in its
// place is refused without reading it (a FIFO would block, /dev/zero never ends).
bool readScriptFile(const std::string& path, std::string& text, std::string& why) {
    // 4 << 20 is 4,194,304 bytes, the 4 MiB that the refusal message below names; change the two
    // together.
    constexpr std::size_t kMost = 4 << 20;
    FileRead r = storage().read(path, kMost, true);
    switch (r.state) {
        case FileRead::State::Read:
            text = std::move(r.bytes);
            return true;
        case FileRead::State::Missing:
            why = errorText(std::make_error_code(std::errc::no_such_file_or_directory));
            break;
        case FileRead::State::Refused:
            // Refused covers two cases, and the kind tells them apart: a regular file can only
            // have been turned down for its size.
            why = r.kind == FileKind::File ? "larger than 4 MiB" : "not a regular file";
            break;
        case FileRead::State::Failed:
            why = errorText(r.error);
            break;
    }
    return false;
}

// Digits only, within 64 bits: "-1" or a 30-digit number is a mistake.
bool parseSeed(const std::string& v, std::uint64_t& out) {
    // 2^64-1 has 20 digits, so anything longer is refused at once. Leading zeros count towards the
    // 20.
    if (v.empty() || v.size() > 20) return false;
    std::uint64_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
        auto d = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, since unsigned overflow would wrap unnoticed. For
        // 18446744073709551615 the last step has n = 1844674407370955161 and d = 5; the limit is
        // that same n, so it passes. With a final 6 the limit drops to 1844674407370955160 and the
        // number is refused.
        if (n > (UINT64_MAX - d) / 10) return false;
        n = n * 10 + d;
    }
    out = n;
    return true;
}

}  // namespace

void registerVerb(const std::string& name, VerbParser parser) {
    script::registerVerb(name, std::move(parser));
}

// make is called again for every snapshot, so it should report the state of that moment, and
// whatever it refers to must live as long as dumps can be made.
void registerDumpField(const std::string& name, std::function<json()> make) {
    registry().fields.emplace_back(name, std::move(make));
}

void registerOption(ExtraOption opt) { registry().options.push_back(std::move(opt)); }

void onLaunched(std::function<void()> fn) { registry().launched.push_back(std::move(fn)); }

void onExit(std::function<int()> fn) { registry().exits.push_back(std::move(fn)); }

// Drops the built-in verbs along with the game's own; parseScript registers the built-in ones
// again when next called.
void resetExtensions() {
    registry() = Registry{};
    script::clearVerbs();
}

bool parseScript(const std::string& text, const std::string& name, std::vector<ScriptEvent>& out,
                 std::string& error) {
    registerBuiltinVerbs();
    return script::parse(text, name, out, error);
}

// Gathers the engine's state for a dump. It also works with no scene running: "scene" is then an
// empty string and "tree" is null.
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
    j["audio"] = {{"music", a.music()},
                  {"music_loop", a.musicLoop()},
                  {"music_volume", a.musicVolume()},
                  {"effects_volume", a.effectsVolume()},
                  {"music_paused", a.musicPaused()},
                  {"effects", std::move(effects)}};
    json log_ = json::array();
    for (const auto& l : log().lines()) log_.push_back({{"t", l.t}, {"text", l.text}});
    j["log"] = std::move(log_);
    j["tree"] = scene ? nodeJson(*scene) : json(nullptr);
    // The game's fields come last, so one that reuses a built-in name such as "time" replaces that
    // value.
    for (const auto& [name, make] : registry().fields) j[name] = make();
    return j;
}

namespace {

// Wall-clock figures for benchmarks; the game never sees them. Headless
// they time each frame's work; in a window, the gaps between frames shown.
struct FrameStats {
    using Clock = std::chrono::steady_clock;
    // Session's constructor overwrites this with the time it was given, so that start-up includes
    // the work done before the session existed.
    Clock::time_point start = Clock::now();
    double startupMs = -1;
    // Milliseconds in the order measured, which print needs to name the worst frame; it sorts a
    // copy.
    std::vector<double> ms;
    bool window = false;
    int late = 0;           // window: shown more than 1.5 frames after the last
    double lastShown = -1;  // window: the platform clock at the last frame shown
    double cpuAtStart = 0;  // seconds of CPU when the frames began
    double wallMs = 0;      // from the first frame to the last

    // Without a platform the figures are those of a default ProcessStats, so callers need no check
    // of their own.
    static ProcessStats process() {
        Platform* p = engine().platform();
        return p ? p->processStats() : ProcessStats{};
    }
    static double cpuSeconds() { return process().cpuSeconds; }

    void run(Engine& e, bool headless, double until) {
        window = !headless;
        // Room for the run, within reason: a huge --until must not ask for
        // terabytes up front (or overflow the cast).
        constexpr double kMostReserved = 1 << 20;
        // Allocating up front keeps a growing vector from disturbing the times it records. At 60
        // frames a second, until = 60 reserves 3616 entries; the cap is 1,048,576. Zero or a
        // negative until gives no length to go by, so 65,536 are reserved.
        ms.reserve(static_cast<std::size_t>(until > 0 ? std::min(until * 60 + 16, kMostReserved) : 1 << 16));
        // The first frame on screen ends start-up.
        auto t0 = Clock::now();
        // The first frame is run by hand, outside the loops below, with a draw requested and the
        // result presented, so that start-up ends with a picture and not just with a finished
        // update.
        e.requestDraw();
        e.frame(e.view().frameInterval);
        e.renderer().present();
        startupMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        cpuAtStart = cpuSeconds();
        if (!headless) {
            // At once, so a watcher can time the first frame from outside.
            std::printf("frame-stats: first frame on screen after %.1f ms\n", startupMs);
            // Output to a pipe is normally held back until a buffer fills, so without the flush
            // the watcher would see this line much later.
            std::fflush(stdout);
            const double interval = e.view().frameInterval;
            e.runWindow([this, interval](double now) {
                // The first call has no earlier frame to measure from, so n frames shown give n -
                // 1 gaps. With an interval of 1/60 s, about 16.7 ms, a gap above 25 ms counts as
                // late.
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
        // Headless, the first frame is a sample too, with its present included, so ms is never
        // empty after such a run. The window branch returned above and records gaps only.
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        while (!e.quitting() && !e.reached(until)) {
            auto a = Clock::now();
            e.frame(e.view().frameInterval);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
        }
        wallMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }

    void print(const Engine& e) const {
        if (ms.empty()) {
            if (window) std::printf("frame-stats: start-up %.1f ms; no frame shown\n", startupMs);
            std::fflush(stdout);
            return;
        }
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        auto worst = std::max_element(ms.begin(), ms.end()) - ms.begin();
        double cpuMs = (cpuSeconds() - cpuAtStart) * 1000.0;
        std::printf(
            "frame-stats: start-up %.1f ms; %zu frames; median %.3f ms, p99 %.3f ms, "
            "max %.3f ms (frame %td, %.2f x median); peak memory %.1f MB\n",
            startupMs, ms.size(), sorted[sorted.size() / 2], sorted[sorted.size() * 99 / 100], sorted.back(),
            worst + 1, sorted.back() / std::max(1e-9, sorted[sorted.size() / 2]),
            process().peakMemoryBytes / (1024.0 * 1024.0));
        std::printf("frame-stats: CPU %.3f ms a frame (%.1f %% of a core)",
                    cpuMs / static_cast<double>(ms.size()), wallMs > 0 ? 100.0 * cpuMs / wallMs : 0.0);
        if (window)
            std::printf("; %d late (over 1.5 frame intervals); %.2f wake-ups a frame", late,
                        static_cast<double>(e.wakeUps()) / static_cast<double>(ms.size()));
        std::printf("\n");
        // Out at once: after a stop signal a hard stop may follow (timeout's
        // second signal) before the shutdown and the exit's own flush.
        std::fflush(stdout);
    }
};

}  // namespace

namespace {

// What the command line said, as given, before it is checked.
struct Given {
    std::string window, script, assets, seed;
    std::string until;  // read as text: parseNumber is the same in every locale
    std::vector<std::string> dumps, shots;
    bool quiet = false;
    std::map<std::string, std::string> extraValues;
    std::map<std::string, bool> extraFlags;
    std::vector<std::string> extras;  // the game's options that were given
};

int greatestDivisor(int a, int b) { return b == 0 ? a : greatestDivisor(b, a % b); }

// "--window"'s help, from the game's size.
std::string windowHelp(const AppSize& size) {
    char text[256];
    std::snprintf(text, sizeof text, "Window size at launch, WxH (%dx%d", size.window.width,
                  size.window.height);
    std::string help = text;
    if (size.smallest.width > 0 && size.smallest.height > 0)
        help +=
            ", at least " + std::to_string(size.smallest.width) + "x" + std::to_string(size.smallest.height);
    help += "; headless " + std::to_string(size.headless.width) + "x" + std::to_string(size.headless.height) +
            ")";
    if (size.shape.width > 0 && size.shape.height > 0) {
        const int d = greatestDivisor(size.shape.width, size.shape.height);
        help += "; the picture keeps its " + std::to_string(size.shape.width / d) + ":" +
                std::to_string(size.shape.height / d) + " shape in any window, with black bars";
    }
    return help;
}

void addOptions(CLI::App& cli, const AppInfo& app, RunConfig& config, Given& given) {
    Options& opts = config.engine;
    cli.add_flag("--headless", opts.headless, "No window and no audio device; simulated time");
    cli.add_option("--until", given.until, "Stop after this many simulated seconds")
        ->check([](const std::string& v) {
            double t = 0;
            return script::parseNumber(v, t) && t >= 0
                       ? std::string()
                       : std::string("must be a number of seconds, 0 or more");
        });
    cli.add_option("--seed", given.seed,
                   "Seed of every random source of the game, 0 to 2^64-1 (headless default 1; "
                   "a window without it draws one and logs it)")
        ->check([](const std::string& v) {
            std::uint64_t s = 0;
            return parseSeed(v, s) ? std::string()
                                   : std::string("expects a whole number from 0 to 18446744073709551615");
        });
    cli.add_option("--data-dir", config.dataDir,
                   "Writable directory (settings, screenshots); one running game each, exit code 4 if taken. "
                   "Headless without it: a fresh temporary folder, removed at exit");
    cli.add_option("--assets", given.assets, "Folder of the pictures, sounds and font");
    cli.add_option("--window", given.window, windowHelp(app.size))->check([](const std::string& s) {
        int w = 0, h = 0;
        char extra = 0;
        return (std::sscanf(s.c_str(), "%dx%d%c", &w, &h, &extra) == 2 && w > 0 && h > 0 && w <= 8192 &&
                h <= 8192)
                   ? std::string()
                   : std::string("expects WxH, e.g. 1024x768");
    });
    cli.add_option("--lang", opts.language, "Device language, a two-letter code");
    cli.add_option("--script", given.script, "Timed input, one event a line");
    cli.add_option("--dump", given.dumps,
                   "T=PATH: JSON snapshot at simulated time T (PATH - : on standard output, one line "
                   "starting \"" +
                       app.dumpLinePrefix + "\")");
    cli.add_option("--shot", given.shots, "T=PATH.png: screenshot at simulated time T");
    cli.add_flag("--render-every-frame", opts.renderEveryFrame, "Headless: draw every frame");
    cli.add_flag("--uncapped", opts.uncapped,
                 "Window: run frames back to back at the fixed step, no sleeping between them "
                 "(SDL_RENDER_VSYNC=0 drops vsync too); for measuring frame rates");
    cli.add_flag(
        "--quiet", given.quiet,
        "Print nothing while the game runs (no log, no seed line); an error that stops it still prints");
    cli.add_flag("--verbose", config.verbose, "Window: echo the whole log to stderr, not just warnings");
    cli.add_flag("--frame-stats", config.frameStats,
                 "At exit, print start-up time, frame times (median, max), late frames (window), "
                 "CPU per frame and peak memory");
    for (const auto& o : registry().options) {
        if (o.flag)
            cli.add_flag("--" + o.name, given.extraFlags[o.name], o.help);
        else
            cli.add_option("--" + o.name, given.extraValues[o.name], o.help);
    }
}

// The words into `given` and the options they set; the exit code when the
// run ends here (help, version, a usage error).
std::optional<int> parseWords(int argc, char** argv, const AppInfo& app, RunConfig& config, Given& given) {
    CLI::App cli{app.version.empty() ? app.about : app.title + " " + app.version + ": " + app.about};
    if (!app.version.empty())
        cli.set_version_flag("--version", app.name + " " + app.version, "Print the version and exit");
#ifdef _WIN32
    cli.footer(
        "Closing the window quits the game as its own exit does (progress saved). Started from a "
        "command prompt, Ctrl+C or Ctrl+Break there ends it the same way with exit code 130, and "
        "closing that console with 143. Started without a console, its messages go to " +
        app.name + ".log beside the saves (%APPDATA%\\" + app.title + "\\" + app.name +
        ", or the --data-dir folder).");
#else
    cli.footer(
        "SIGTERM, SIGINT and SIGHUP end the game as quitting does (progress saved, window and sound closed) "
        "with exit code 128 + the signal: 143, 130, 129.");
#endif
    addOptions(cli, app, config, given);
    const char* name = app.name.c_str();
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForVersion& e) {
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
    for (const auto& o : registry().options)
        if (cli.get_option("--" + o.name)->count() > 0) given.extras.push_back(o.name);
    return std::nullopt;
}

// The window's size, shape and smallest size from the game's; a window
// smaller than that is a usage error.
std::optional<int> checkWindow(const AppInfo& app, const Given& given, Options& opts) {
    const AppSize& size = app.size;
    const Extent launch = opts.headless ? size.headless : size.window;
    opts.windowWidth = launch.width;
    opts.windowHeight = launch.height;
    if (!given.window.empty())
        std::sscanf(given.window.c_str(), "%dx%d", &opts.windowWidth, &opts.windowHeight);
    // A window opens where the last one on its folder closed, unless told a size.
    opts.restorePlacement = !opts.headless && given.window.empty();
    opts.windowIcon = app.windowIcon;
    if (opts.headless) return std::nullopt;
    opts.shapeWidth = size.shape.width;
    opts.shapeHeight = size.shape.height;
    opts.minWidth = size.smallest.width;
    opts.minHeight = size.smallest.height;
    if (opts.windowWidth < opts.minWidth || opts.windowHeight < opts.minHeight) {
        std::fprintf(stderr, "%s: --window %s is smaller than the smallest window, %dx%d\n", app.name.c_str(),
                     given.window.c_str(), opts.minWidth, opts.minHeight);
        return 2;
    }
    return std::nullopt;
}

// --assets names a folder that holds the game's files; without it, the
// folder the game found, or the reason it found none.
std::optional<int> checkAssets(const AppInfo& app, const Given& given, Options& opts) {
    const char* name = app.name.c_str();
    opts.assetDir = given.assets.empty() ? app.assetDir : given.assets;
    if (given.assets.empty()) {
        if (!opts.assetDir.empty() || app.noAssets.empty()) return std::nullopt;
        std::fprintf(stderr, "%s: %s\n", name, app.noAssets.c_str());
        return 1;
    }
    const std::string shown = script::printable(given.assets, 200);
    FileInfo at;
    std::error_code e = storage().info(given.assets, at, true);
    if (e == std::errc::too_many_symbolic_link_levels) {
        std::fprintf(stderr, "%s: --assets %s is a link loop\n", name, shown.c_str());
        return 1;
    }
    if (e || at.kind != FileKind::Folder) {
        std::fprintf(stderr, "%s: --assets %s is not a folder\n", name, shown.c_str());
        return 1;
    }
    // A folder without the game's files would play as checkerboards and no text.
    // (A broken file in its place is the loaders' to report.)
    if (FileInfo marker; !app.assetMarker.empty() &&
                         !storage().info(given.assets + "/" + app.assetMarker, marker, false) &&
                         marker.kind == FileKind::Missing) {
        std::fprintf(stderr, "%s: --assets %s has none of the game's files (no %s in it)\n", name,
                     given.assets.c_str(), app.assetMarker.c_str());
        return 1;
    }
    return std::nullopt;
}

// The seed given; a window without one is a player's game, a new one each
// time. Drawn once here: the game only ever sees the seed.
void chooseSeed(const Given& given, RunConfig& config) {
    Options& opts = config.engine;
    if (!given.seed.empty()) {
        parseSeed(given.seed, opts.seed);
    } else if (!opts.headless) {
        std::random_device entropy;
        opts.seed = (static_cast<std::uint64_t>(entropy()) << 32 | entropy()) % 1000000000ULL + 1;
        config.announceSeed = true;
    }
}

// The dumps and shots asked for, each T=PATH.
std::optional<int> loadOutputs(const AppInfo& app, const Given& given, RunConfig& config) {
    const char* name = app.name.c_str();
    using Pair = std::pair<const std::vector<std::string>*, std::vector<TimedOutput>*>;
    for (Pair pair : {Pair{&given.dumps, &config.dumps}, Pair{&given.shots, &config.shots}}) {
        for (const auto& s : *pair.first) {
            TimedOutput t;
            if (!parseTimedPath(s, t.t, t.path)) {
                std::fprintf(stderr, "%s: \"%s\" should be T=PATH (see --help)\n", name,
                             script::printable(s, 200).c_str());
                return 2;
            }
            if (pair.second == &config.shots && t.path == kStandardOutput) {
                std::fprintf(stderr, "%s: a screenshot can't go to standard output (\"%s\"); name a file\n",
                             name, script::printable(s, 200).c_str());
                return 2;
            }
            pair.second->push_back(t);
        }
    }
    return std::nullopt;
}

// The replay script's events.
std::optional<int> loadScript(const AppInfo& app, const Given& given, RunConfig& config) {
    if (given.script.empty()) return std::nullopt;
    std::string text, err;
    if (!readScriptFile(given.script, text, err)) {
        std::fprintf(stderr, "%s: can't read script %s: %s\n", app.name.c_str(),
                     script::printable(given.script, 200).c_str(), err.c_str());
        return 2;
    }
    if (!parseScript(text, given.script, config.script, err)) {
        std::fprintf(stderr, "%s: %s\n", app.name.c_str(), err.c_str());
        return 2;
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> parseCommandLine(int argc, char** argv, const AppInfo& app, RunConfig& out) {
    RunConfig config;
    config.engine.headless = false;
    config.engine.title = app.title;
    config.engine.appId = app.name;
    Given given;
    // Parsing, then checking what was given, then loading what it names.
    if (auto end = parseWords(argc, argv, app, config, given)) return end;
    if (auto end = checkWindow(app, given, config.engine)) return end;
    chooseSeed(given, config);
    if (!given.until.empty()) script::parseNumber(given.until, config.until);
    config.engine.echoLog = !given.quiet;
    if (auto end = checkAssets(app, given, config.engine)) return end;
    if (auto end = loadOutputs(app, given, config)) return end;
    if (auto end = loadScript(app, given, config)) return end;
    for (const auto& o : registry().options)
        if (std::find(given.extras.begin(), given.extras.end(), o.name) != given.extras.end())
            config.extras.emplace_back(o.name, o.flag ? "1" : given.extraValues[o.name]);
    out = std::move(config);
    return std::nullopt;
}

struct Session::Impl {
    RunConfig config;
    AppInfo app;
    std::function<void()> makeApp;
    FrameStats stats;
    std::size_t nextEvent = 0;
    // A dump or a picture that could not be written fails the run, loudly
    // even with --quiet: a script that asked for it relies on it.
    bool outputLost = false;
    bool stdoutEnded = false;
    std::vector<bool> dumpDone, shotDone;
    double last = -1;  // headless: the simulated time the run ends at; < 0: when the app quits
    bool started = false;
    bool finished = false;
    DataFolder data;

    // Records the loss and lets the run go on, so later outputs are still tried; finish turns the
    // flag into exit code 1 if nothing else has failed.
    void outputFailed(const char* what, const std::string& path, const std::string& why) {
        outputLost = true;
        log().write("Can't write %s %s: %s", what, path.c_str(), why.c_str());
        std::fprintf(stderr, "%s: can't write %s %s: %s\n", app.name.c_str(), what,
                     script::printable(path, 200).c_str(), script::printable(why, 200).c_str());
    }

    // "-" is standard output: the dump as one line, for a reader that takes
    // lines (a pipe, the web page's console).
    void writeDump(const std::string& path) {
        const auto replace = nlohmann::json::error_handler_t::replace;
        std::string why;
        if (path == kStandardOutput) {
            // Once it failed (a reader gone), standard output is over: later
            // dumps there are lost too, without a line each.
            if (stdoutEnded) {
                outputLost = true;
                return;
            }
            std::string line = app.dumpLinePrefix + snapshot().dump(-1, ' ', false, replace) + "\n";
            errno = 0;
            if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0) {
                stdoutEnded = true;
                outputFailed("dump", path,
                             errno ? "standard output: " + errorText({errno, std::generic_category()})
                                   : std::string("standard output is closed"));
            }
            return;
        }
        std::string text = snapshot().dump(1, ' ', false, replace) + "\n";
        if (!files::writeOutput(path, text, why)) outputFailed("dump", path, why);
    }

    void writeShot(const std::string& path) {
        std::string png, why;
        if (!engine().screenshot().encodePng(false, png))
            outputFailed("screenshot", path, "no picture to encode");
        else if (!files::writeOutput(path, png, why))
            outputFailed("screenshot", path, why);
    }

    void frameHook() {
        auto& e = engine();
        auto& events = config.script;
        // Stops at the first event that isn't due, so later ones wait behind it. The epsilon lets
        // an event at 2.0 s run in the frame whose summed time falls a hair short of 2. The index
        // advances before the event runs.
        while (nextEvent < events.size() && events[nextEvent].t <= e.time() + kTimeEpsilon)
            events[nextEvent++].run();
        // Ends a window run at --until. Headless runs compare the time themselves, in step and the
        // other loops.
        if (!config.engine.headless && e.reached(config.until)) e.quit(0);
    }

    // Writes each output whose time has come, once.
    template <class Write>
    static void writeDue(const std::vector<TimedOutput>& outputs, std::vector<bool>& done, Write write) {
        const double now = engine().time();
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            if (done[i] || outputs[i].t > now + kTimeEpsilon) continue;
            // Marked before the attempt, so an output that can't be written is reported once and
            // not tried again every frame, and finish doesn't list it as never reached.
            done[i] = true;
            write(outputs[i].path);
        }
    }

    // Runs after the frame, so what is written shows the state that frame left. When both are due,
    // dumps go first.
    void afterFrameHook() {
        writeDue(config.dumps, dumpDone, [this](const std::string& path) { writeDump(path); });
        writeDue(config.shots, shotDone, [this](const std::string& path) { writeShot(path); });
    }
};

Session::Session(RunConfig config, AppInfo app, std::function<void()> makeApp,
                 std::chrono::steady_clock::time_point started)
    : impl_(std::make_unique<Impl>()) {
    impl_->config = std::move(config);
    impl_->app = std::move(app);
    impl_->makeApp = std::move(makeApp);
    impl_->stats.start = started;
}

Session::~Session() {
    // Covers a session dropped between a successful boot and finish. The members go after this
    // body, so a temporary data folder is still there while the engine shuts down.
    if (impl_->started && !impl_->finished) engine().shutdown();
}

std::optional<int> Session::start() {
    Impl& s = *impl_;
    RunConfig& c = s.config;
    const char* name = s.app.name.c_str();
    for (const auto& extra : c.extras) {
        // Not a structured binding: the web toolchain's lambdas can't capture one.
        const std::string& optName = extra.first;
        const std::string& value = extra.second;
        auto& opts = registry().options;
        auto o =
            std::find_if(opts.begin(), opts.end(), [&](const ExtraOption& x) { return x.name == optName; });
        std::string err = "no such option";
        if (o == opts.end() || !o->apply(value, err)) {
            std::fprintf(stderr, "%s: --%s: %s\n", name, optName.c_str(), err.c_str());
            return 2;
        }
    }
    Options& opts = c.engine;
    // Held by the session: a temporary folder goes after the engine's shutdown.
    s.data.choose(c.dataDir, opts.headless, engine().platform(), s.app.title, s.app.name, name);
    const std::string& dataDir = s.data.path();
    opts.dataDir = dataDir;

    // No output may name the store's own files: a dump over the settings
    // would wipe the unlocks, a picture over the lock let a second game in.
    using Outputs = std::pair<const char*, const std::vector<TimedOutput>*>;
    for (Outputs outputs : {Outputs{"--dump", &c.dumps}, Outputs{"--shot", &c.shots}}) {
        for (const TimedOutput& o : *outputs.second) {
            if (o.path == kStandardOutput || !Settings::isStoreFile(dataDir, o.path)) continue;
            std::fprintf(stderr, "%s: %s %s names a file of the game's data folder %s; refused\n", name,
                         outputs.first, script::printable(o.path, 200).c_str(),
                         script::printable(dataDir, 200).c_str());
            return 2;
        }
    }

    // Benchmarks measure the frames a device would draw: all of them.
    if (c.frameStats && opts.headless) opts.renderEveryFrame = true;
    // Tests read the whole log headless; a player sees only what failed.
    log().setEchoLevel(!opts.headless && !c.verbose ? Log::Level::Notice : Log::Level::Info);
    // Before the seed line: --quiet prints nothing at all.
    log().setEcho(opts.echoLog);
    auto& e = engine();
    // A second launch on a folder in use brings the running game's window
    // to the front instead (asked before the lock, so no refusal is said).
    if (Platform* p = e.platform(); p && !opts.headless && p->askToRaise(dataDir)) {
        if (opts.echoLog)
            std::fprintf(stderr, "%s: already running on %s; brought its window to the front\n", name,
                         script::printable(dataDir, 200).c_str());
        return 0;
    }
    if (!e.boot(opts)) {
        // 4: another running instance holds the data folder.
        if (e.settings().folderInUse()) {
            // The log has said it already unless it is quiet.
            const std::string& refusal = e.settings().refusal();
            if (!opts.echoLog && refusal.empty())
                std::fprintf(stderr, "%s: the data folder %s is in use by another running game\n", name,
                             script::printable(dataDir, 200).c_str());
            else if (!opts.echoLog)
                std::fprintf(stderr, "%s: %s\n", name, script::printable(refusal, 400).c_str());
            return 4;
        }
        // The log has said why (no display, no renderer) unless it is quiet.
        if (!opts.echoLog) {
            std::vector<LogLine> said = log().lines();
            std::fprintf(stderr, "%s: %s\n", name,
                         said.empty() ? "the engine could not start" : said.back().text.c_str());
        }
        return 1;
    }
    // After boot: a game that can't start prints only why.
    if (c.announceSeed)
        log().notice("Seed %llu (replay with --seed %llu)", static_cast<unsigned long long>(opts.seed),
                     static_cast<unsigned long long>(opts.seed));
    s.started = true;
    s.makeApp();
    e.launch();
    for (auto& fn : registry().launched) fn();

    s.dumpDone.assign(c.dumps.size(), false);
    s.shotDone.assign(c.shots.size(), false);
    e.addFrameHook([&s] { s.frameHook(); });
    e.addAfterFrameHook([&s] { s.afterFrameHook(); });
    s.last = c.until;
    if (s.last < 0 && c.script.empty()) {
        // Without --until a headless run ends when the app quits; a run
        // that only takes pictures ends after the last one.
        for (const auto& d : c.dumps) s.last = std::max(s.last, d.t);
        for (const auto& sh : c.shots) s.last = std::max(s.last, sh.t);
        if (!c.dumps.empty() || !c.shots.empty()) s.last += 1.0 / 120.0;
    }
    return std::nullopt;
}

// Runs one frame for a caller that owns the loop, and returns false once the run is over. The
// caller must then call finish, as nothing here cleans up.
bool Session::step() {
    Impl& s = *impl_;
    auto& e = engine();
    if (!s.started || s.finished || e.quitting()) return false;
    if (s.config.engine.headless) {
        // Tested before the frame, so a run that has reached its end does no further work.
        if (e.reached(s.last)) return false;
        e.frame(e.view().frameInterval);
    } else {
        e.windowStep();
    }
    return !e.quitting();
}

// The blocking counterpart of step: it stays in one of three loops until the run ends. Like step
// it leaves the exit code and the shutdown to finish.
void Session::runToEnd() {
    Impl& s = *impl_;
    if (!s.started || s.finished) return;
    auto& e = engine();
    if (s.config.frameStats) {
        // Headless drawing every frame, or the window's own loop, timed.
        s.stats.run(e, s.config.engine.headless, s.config.until);
    } else if (s.config.engine.headless) {
        e.runHeadless(s.last);
    } else {
        e.runWindow();
    }
}

int Session::finish() {
    Impl& s = *impl_;
    if (!s.started || s.finished) return 1;
    s.finished = true;
    auto& e = engine();
    if (s.config.frameStats) s.stats.print(e);
    // Outputs due at the time the run ends are written even when no frame
    // ran (--until 0 --dump 0=-).
    s.afterFrameHook();
    // Asked for, never written: the run ended first. As loud as a lost file.
    auto late = [&](const TimedOutput& o) {
        char why[96];
        std::snprintf(why, sizeof why, "the run ended at %.3f s, before %g s", e.time(), o.t);
        return std::string(why);
    };
    for (std::size_t i = 0; i < s.config.dumps.size(); ++i)
        if (!s.dumpDone[i]) s.outputFailed("dump", s.config.dumps[i].path, late(s.config.dumps[i]));
    for (std::size_t i = 0; i < s.config.shots.size(); ++i)
        if (!s.shotDone[i]) s.outputFailed("screenshot", s.config.shots[i].path, late(s.config.shots[i]));
    int rc = e.exitCode();
    // What was posted before the quit (a reward in the quitting frame) runs
    // before the last save, as it would have in the next frame.
    mainQueue().drain();
    e.settings().flush();
    // Headless runs are tests and replays: progress that did not land fails them.
    if (s.config.engine.headless && e.settings().writeFailing()) {
        std::fprintf(stderr, "%s: progress was not saved to %s: %s\n", s.app.name.c_str(),
                     script::printable(e.settings().path(), 200).c_str(),
                     script::printable(e.settings().failure(), 200).c_str());
        if (rc == 0) rc = 1;
    }
    for (auto& fn : registry().exits)
        if (int r = fn(); r != 0 && rc == 0) rc = r;
    if (s.outputLost && rc == 0) rc = 1;
    e.shutdown();
    return rc;
}

namespace {

int runFrom(const RunConfig& config, const AppInfo& app, const std::function<void()>& makeApp,
            std::chrono::steady_clock::time_point started) {
    // Shared, because the step function below holds the session too and may be called long after
    // this function has returned.
    auto session = std::make_shared<Session>(config, app, makeApp, started);
    if (auto rc = session->start()) return *rc;
    // A platform that owns the loop (a page) steps the run from there; the
    // session lives on with it after this returns.
    if (Platform* p = engine().platform()) {
        auto step = [session]() -> std::optional<int> {
            if (session->step()) return std::nullopt;
            return session->finish();
        };
        // True means the platform has taken over the loop. The 0 returned then says only that the
        // hand-over worked; the run's real exit code comes from the step function when it calls
        // finish.
        if (p->driveFrames(step)) return 0;
    }
    session->runToEnd();
    return session->finish();
}

}  // namespace

// For a caller that fills in the config itself; with no command line to read, start-up is timed
// from this call.
int run(const RunConfig& config, const AppInfo& app, const std::function<void()>& makeApp) {
    return runFrom(config, app, makeApp, std::chrono::steady_clock::now());
}

int main(int argc, char** argv, const AppInfo& app, const std::function<void()>& makeApp) {
    // Start-up is timed from here, before the command line is read.
    const auto started = std::chrono::steady_clock::now();
    RunConfig config;
    if (auto rc = parseCommandLine(argc, argv, app, config)) return *rc;
    return runFrom(config, app, makeApp, started);
}

}  // namespace eng::runner
