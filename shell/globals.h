// The game's shared state: process-wide values the scenes hand to one
// another, the progress wired to the settings store, and the names of the
// settings keys that start-up and the bridge write.
#pragma once

#include <string>

#include "model/progress.h"
#include "model/session.h"

// The level chosen in the grid and its play, 1..24.
extern model::PlaySession currentPlay;
// Mode: 1 Easy, 2 Hard.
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

// Back to the values the process starts with (tests).
void resetGlobals();
