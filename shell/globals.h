// The game's shared state: process-wide globals the scenes hand to one
// another, and the names of the settings keys that hold saved progress.
#pragma once

#include <string>

// Level being played, 1..24.
extern int WhichLevel;
// Mode: 1 Easy, 2 Hard.
extern int isEasyHard;
// Points target of the level being played (PlayArea).
extern int TotalScore;
// Target fish still to catch (PlayArea1).
extern int TotalNumberOfFish;
extern bool isPlaySond;
// Wide-layout flag and horizontal offset; set by start-up.
extern bool IsIphone5;
extern float I5Width;
extern int CurrentLanguage;
// Written by KorvoHelper::AdMob::changeAdStatus only.
extern bool isAdLoadedAndroid;
// Slash-separated JNI path of the activity class.
extern const char* AppActivityClassName;

// Settings keys.
inline constexpr const char* kKeyGameLaunchFirstTime = "isGameLaunchFirstTime";
inline constexpr const char* kKeyCurrentLanguage = "CurrentLanguage";
inline constexpr const char* kKeyCurrentLevel = "CurrentLevel";
// The mode (1 Easy, 2 Hard) "CurrentLevel" was asked in, so a reward that
// arrives after the player changed mode still opens the level it was for.
inline constexpr const char* kKeyCurrentLevelMode = "CurrentLevelMode";
inline constexpr const char* kKeyHintAdded = "isHintAdded";
inline constexpr const char* kKeyAdScaleRation = "adScaleRation";
inline constexpr const char* kKeySaveIsAdLoaded = "Save_isAdLoaded";

// The unlock key of a level: "Easy<n>" when mode is 1, "Hard<n>" otherwise.
std::string levelKey(int mode, int level);

// Back to the values the process starts with (tests).
void resetGlobals();
