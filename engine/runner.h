// Runner: the game's own command line (window or headless), the replay
// script, JSON dumps and screenshots at given simulated times.
// Game and bridge code extend it with script verbs and dump fields.
//
// A run is two steps: the command line becomes a RunConfig (plain data),
// and a Session runs a RunConfig. A page or an Android entry has no argv:
// it fills a RunConfig itself, and, when the platform owns the loop (a
// browser's animation frame), calls Session::step() once a frame.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/engine.h"
#include "engine/script.h"

namespace eng {

class Application;

namespace runner {

// A verb parses its arguments when the script is read. On success it
// returns the work to do at the event's time; on failure it returns an
// empty function and sets error.
using VerbParser = script::VerbParser;
void registerVerb(const std::string& name, VerbParser parser);

// An extra top-level field of every dump.
void registerDumpField(const std::string& name, std::function<nlohmann::json()> make);

// A command-line option with one value (for example --start-level 3).
// apply runs after parsing; it returns false with error for a bad value.
struct ExtraOption {
    std::string name;  // without the dashes
    std::string help;
    bool flag = false;  // takes no value
    std::function<bool(const std::string& value, std::string& error)> apply;
};
void registerOption(ExtraOption opt);

// Runs once the app has launched (after the first scene is set).
void onLaunched(std::function<void()> fn);
// Runs when the run ends, before the engine stops; a non-zero result
// becomes the exit code.
void onExit(std::function<int()> fn);

using ScriptEvent = script::Event;
// Parses a replay script's text. Returns false and sets error ("FILE:LINE: why").
bool parseScript(const std::string& text, const std::string& name, std::vector<ScriptEvent>& out,
                 std::string& error);

// The snapshot that --dump writes.
nlohmann::json snapshot();

struct Extent {
    int width = 0;
    int height = 0;
};

// The game's size, from its start-up configuration: the engine knows none.
struct AppSize {
    Extent window{1024, 768};    // a window at launch, unless --window says otherwise
    Extent headless{1024, 768};  // the headless target: the design size
    Extent shape;                // window: the picture's shape, kept with bars; 0 x 0: the window's own
    Extent smallest;             // window: the smallest it may be; 0 x 0: any
};

// What the game tells the runner about itself.
struct AppInfo {
    std::string name = "game";   // messages, the data folder, the settings file
    std::string title = "Game";  // the window's title; the maker's folder of user data
    std::string about;           // the first line of --help, after the title and version
    std::string version;         // "1.0.0"; --version prints the name and it
    std::string assetDir;        // where the pictures, sounds and font are
    std::string noAssets;        // why assetDir is empty: printed with exit code 1 unless --assets is given
    std::string assetMarker;     // a file every asset folder holds: --assets without it is refused
    AppSize size;
    std::string dumpLinePrefix = "dump ";  // starts the one line of a dump on standard output (--dump T=-)
    std::string windowIcon;                // the window's icon, a PNG in the asset folder
};

// A dump or a screenshot asked for at a simulated time.
struct TimedOutput {
    double t = 0;
    std::string path;
};

// Everything a run needs, as plain data.
struct RunConfig {
    Options engine;                   // window or headless, size, seed, language, assets, log echo
    double until = -1;                // simulated seconds; < 0: until the app quits
    std::string dataDir;              // empty: the platform's user folder, else ./NAME-data/
    std::vector<ScriptEvent> script;  // timed input, in time order
    std::vector<TimedOutput> dumps;   // JSON snapshots
    std::vector<TimedOutput> shots;   // PNG screenshots
    bool frameStats = false;          // print frame statistics at the end
    bool verbose = false;             // window: echo the whole log, not just warnings
    bool announceSeed = false;        // the seed was drawn: log it for a replay
    // The game's own options given (registerOption): name, value ("1" for a flag).
    std::vector<std::pair<std::string, std::string>> extras;
};

// Reads the command line into config. Nothing when the run should go
// ahead; else the exit code to end with at once (0 after --help, 2 for a
// usage error or an unreadable script, 1 when there are no assets), with
// the reason printed.
std::optional<int> parseCommandLine(int argc, char** argv, const AppInfo& app, RunConfig& config);

// One run of a configuration. start() boots the engine and launches the
// app; then either runToEnd() (the desktop's loops) or step() from the
// platform's own loop; finish() ends it and gives the exit code. Main thread.
class Session {
public:
    // started: when start-up began, for frame statistics.
    Session(RunConfig config, AppInfo app, std::function<void()> makeApp,
            std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now());
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Applies the game's options, prepares the data folder, boots, creates
    // the app through makeApp and launches it. Nothing on success, else the
    // exit code (2 a bad game option, 4 the data folder in use, 1 no engine).
    std::optional<int> start();
    // One step for a loop the platform owns: headless one frame, in a window
    // one pass of the window loop (the frames due on its clock). False once
    // the run is over; then call finish().
    bool step();
    // Runs to the end in the desktop's own loop (headless, window, or timed).
    void runToEnd();
    // Ends the run: statistics, the game's exit hooks, the engine stopped.
    // The exit code (1 when a dump or a screenshot was lost).
    int finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// start(), runToEnd(), finish(): the exit code.
int run(const RunConfig& config, const AppInfo& app, const std::function<void()>& makeApp);

// The desktop's entry: parseCommandLine, then run.
int main(int argc, char** argv, const AppInfo& app, const std::function<void()>& makeApp);

// Clears verbs, fields and options added by the game (tests).
void resetExtensions();

}  // namespace runner
}  // namespace eng
