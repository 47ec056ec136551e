// Owns the level rules: targets per level and mode, the scene that plays a
// level, and the unlock keys.
#include "model/levels.h"

namespace model {

namespace {

constexpr const char* kEasyKey = "Easy";
constexpr const char* kHardKey = "Hard";

}  // namespace

PlayKind playKindOf(int level) { return level % 2 == 0 ? PlayKind::Targets : PlayKind::Points; }

int pointsTarget(int mode, int level) { return (mode == kEasy ? 155 : 195) + 5 * level; }

int fishTarget(int mode, int level) {
    // Pairs of even levels share a count: 2 and 4, 6 and 8, ...
    const int pair = (level - 2) / 4;
    return (mode == kEasy ? 8 : 10) + pair;
}

bool locksLevels(int mode) { return mode == kEasy || mode == kHard; }

std::string unlockKey(int mode, int level) {
    return (mode == kEasy ? kEasyKey : kHardKey) + std::to_string(level);
}

bool isUnlockKey(const std::string& key) {
    return key.rfind(kEasyKey, 0) == 0 || key.rfind(kHardKey, 0) == 0;
}

std::string keyWonBy(int mode, int level) { return unlockKey(mode, level + 1); }

}  // namespace model
