// Runner: the game's own command line (window or headless), the replay
// script, JSON dumps and screenshots at given simulated times.
// Game and bridge code extend it with script verbs and dump fields.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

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
bool parseScript(const std::string& text, const std::string& name,
                 std::vector<ScriptEvent>& out, std::string& error);

// The snapshot that --dump writes.
nlohmann::json snapshot();

// What the game tells the runner about itself.
struct AppInfo {
    std::string name = "game";    // messages, the data folder, the settings file
    std::string title = "Game";   // the window's title; the maker's folder of user data
    std::string about;            // the first line of --help
    std::string assetDir;         // where the pictures, sounds and font are
    std::string noAssets;         // why assetDir is empty: printed with exit code 1 unless --assets is given
    std::string assetMarker;      // a file every asset folder holds: --assets without it is refused
};

// Full entry: parses argv, boots the engine, creates the app through
// makeApp, runs, and returns the exit code (2 for usage errors).
int main(int argc, char** argv, const AppInfo& app, const std::function<void()>& makeApp);

// Clears verbs, fields and options added by the game (tests).
void resetExtensions();

}  // namespace runner
}  // namespace eng
