// The game's shared state: process-wide values the scenes hand to one
// another, the progress wired to the settings store, and the names of the
// settings keys that start-up and the bridge write.
#pragma once

#include <memory>
#include <string>

#include "model/progress.h"
#include "model/session.h"

// Mode chosen on the mode choice: 1 Easy, 2 Hard.
extern int currentMode;
extern bool soundOn;
// Wide-layout flag and horizontal offset; set by start-up.
extern bool wideLayout;
extern float wideOffset;
extern int currentLanguage;
// Written by KorvoHelper::AdMob::changeAdStatus only.
extern bool fullscreenAdLoaded;
// Slash-separated JNI path of the activity class.
inline constexpr const char* kActivityClass = "quillmoor/app/AppActivity";

// Settings keys (the rewarded hint's are progress's).
using model::kKeyCurrentLevel;
using model::kKeyHintAdded;
inline constexpr const char* kKeyGameLaunchFirstTime = "isGameLaunchFirstTime";
inline constexpr const char* kKeyCurrentLanguage = "CurrentLanguage";
inline constexpr const char* kKeyAdScaleRatio = "adScaleRation";
inline constexpr const char* kKeySaveIsAdLoaded = "Save_isAdLoaded";

// Saved progress, on the engine's settings store. Main thread.
model::Progress& progress();

// The plays the dump shows under the game's old global names (the level
// played, its points target, the target fish left): a play scene hands in
// the session it owns when it starts, and the last one stays here after
// its scene has gone. Main thread.
void notePlay(std::shared_ptr<const model::PlaySession> play);
// The latest play; Easy level 1 before any.
const model::PlaySession& latestPlay();
// The latest target-fish play, whose count the dump shows; Easy level 2,
// not started, before any.
const model::PlaySession& latestTargetPlay();

// Back to the values the process starts with (tests).
void resetGlobals();
