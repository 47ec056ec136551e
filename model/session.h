// One play of a level: the countdown, the points, the creature on the
// hook and, in the target scene, the fish to catch next and how many are
// left. The play scenes draw it; the bot and the tests read it.
#pragma once

#include "model/levels.h"

namespace model {

struct PlaySession {
    // The level chosen and its targets, as the level grid sets them.
    int level = 1;
    int timeLeft = kLevelSeconds;
    // The points scene's points, never below 0.
    int points = 0;
    int pointsTarget = 160;
    // Kind of the creature on the hook, 0 when none: only that one is settled.
    int hookedKind = 0;
    // The target scene: the fish to catch next (never one that the scene
    // does not release) and the target fish still to catch.
    int targetKind = 0;
    int fishLeft = 8;

    // Chooses level in mode: its points target and, on an even level, its
    // target fish; an odd level leaves the count as it was.
    void choose(int mode, int chosen);
    // A play scene starts: a full countdown, no points, nothing hooked.
    void start();

    // One second off the countdown; true when it has run out.
    bool tick();
    // Points gained (or, negative, lost) by a settled catch; true when this
    // reaches the target.
    bool addPoints(int gained);
    bool won() const { return points >= pointsTarget; }
    // True once for the kind that was put on the hook.
    bool takeHooked(int kind);
    // One target fish fewer; true when none is left.
    bool countTargetCaught();
};

}  // namespace model
