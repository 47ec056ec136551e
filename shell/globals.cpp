// Owns the process-wide game state and the progress kept in the engine's
// settings store.
#include "shell/globals.h"

#include <utility>

#include "engine/engine.h"

int currentMode = model::kEasy;
bool soundOn = true;
bool wideLayout = false;
float wideOffset = 0.0f;
int currentLanguage = 11;
bool fullscreenAdLoaded = false;

namespace {

// The store is looked up at each use: tests boot the engine anew.
class SettingsStore : public model::Store {
public:
    bool getBool(const std::string& key, bool fallback) const override {
        return eng::engine().settings().getBool(key, fallback);
    }
    void setBool(const std::string& key, bool value) override {
        eng::engine().settings().setBool(key, value);
    }
    void setInt(const std::string& key, int value) override { eng::engine().settings().setInt(key, value); }
    void flush() override { eng::engine().settings().flush(); }
};

// Both can point to one session. A points play after a target play replaces any only, so targets
// keeps the older one.
struct LatestPlays {
    std::shared_ptr<const model::PlaySession> any;
    std::shared_ptr<const model::PlaySession> targets;
};

LatestPlays& latest() {
    static LatestPlays plays;
    return plays;
}

}  // namespace

void notePlay(std::shared_ptr<const model::PlaySession> play) {
    if (!play) return;
    // Copied before the move below, which leaves play empty.
    if (play->kind() == model::PlayKind::Targets) latest().targets = play;
    latest().any = std::move(play);
}

// The reference may dangle after the next notePlay or resetGlobals, which can let go of the last
// owner of the session.
const model::PlaySession& latestPlay() {
    static const model::PlaySession kNone;
    return latest().any ? *latest().any : kNone;
}

const model::PlaySession& latestTargetPlay() {
    static const model::PlaySession kNone{model::Level{model::kEasy, 2}};
    return latest().targets ? *latest().targets : kNone;
}

model::Progress& progress() {
    // Must stay ahead of p, which is built on it; statics are destroyed in reverse order, so store
    // also outlasts p.
    static SettingsStore store;
    static model::Progress p(store);
    return p;
}

// These values repeat the initialisers at the top of the file, so a changed default must be
// changed in both places.
void resetGlobals() {
    latest() = {};
    currentMode = model::kEasy;
    soundOn = true;
    wideLayout = false;
    wideOffset = 0.0f;
    currentLanguage = 11;
    fullscreenAdLoaded = false;
    progress().reset();
}
