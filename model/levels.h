// The level rules: how many levels, the modes, each level's target, which
// play scene plays it and the unlock key a win writes.
#pragma once

#include <string>

namespace model {

// Modes as stored and shown: 1 Easy, 2 Hard.
inline constexpr int kEasy = 1;
inline constexpr int kHard = 2;
inline constexpr int kLevels = 24;
// Seconds on the countdown of every level.
inline constexpr int kLevelSeconds = 99;

// A level of a mode: what the grid and the command line hand a play scene.
struct Level {
    int mode = kEasy;
    int number = 1;
    friend bool operator==(const Level&, const Level&) = default;
};

enum class PlayKind {
    Points,  // PlayArea: collect a points target
    Targets  // PlayArea1: catch a series of target fish
};

// Odd levels are played for points, even levels for target fish.
PlayKind playKindOf(int level);
// Points target of a level.
int pointsTarget(int mode, int level);
// The target fish number of an even level, as the grid has always set it
// (a play keeps one fewer: PlaySession::start).
int fishTarget(int mode, int level);
// Only Easy and Hard lock levels; level 1 is always open.
bool locksLevels(int mode);
// The unlock key of a level: "Easy<n>" in Easy, "Hard<n>" otherwise.
std::string unlockKey(int mode, int level);
// Whether a settings key is a level's unlock key.
bool isUnlockKey(const std::string& key);
// The key a win of level writes. After level 24 it is the level-25 key,
// which stored files already hold.
std::string keyWonBy(int mode, int level);

}  // namespace model
