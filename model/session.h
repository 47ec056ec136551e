// One play of a level and its rules: the countdown, the points, the
// creature on the hook, the target fish, what a settled catch comes to,
// whether the level is won or lost and what a win opens. The play scenes
// draw it; the bot and the tests read it.
#pragma once

#include <functional>

#include "model/levels.h"

namespace model {

enum class Outcome {
    Playing,
    Won,  // the target was reached (even after the countdown ran out)
    Lost  // the countdown ran out first
};

// A uniform whole number in [lo, hi], both ends included: a draw from the
// play scene's random stream, so the model needs no source of its own.
using Dice = std::function<int(int lo, int hi)>;

// The next target fish: a fish kind; one the target scene does not release
// is redrawn among the fish kinds below it.
int drawTargetFish(const Dice& dice);

// What one settled catch comes to; the scene shows it.
struct Settlement {
    bool settled = false;       // false: that kind was not on the hook, nothing changed
    bool kept = false;          // into the bucket; otherwise let go again
    int pointsChange = 0;       // points scene: the catch's signed worth, even when points stop at 0
    bool targetCaught = false;  // target scene: one target fish fewer
    int nextTarget = 0;         // target scene, after a target caught: the fish to catch now
    bool wins = false;          // this catch won the level
};

class PlaySession {
public:
    // Easy level 1, the play the game starts with before any is chosen.
    PlaySession() : PlaySession(Level{}) {}
    explicit PlaySession(Level level);

    Level level() const { return level_; }
    PlayKind kind() const { return kind_; }
    int pointsTarget() const { return pointsTarget_; }

    // The scene starts: a full countdown, no points, nothing hooked. A
    // target play then has one fish fewer to keep than its level's number
    // (the board has always started one down) and draws its first target.
    void start(const Dice& dice);

    // One second off the countdown; true when it has just run out with the
    // level not won, which loses it. A won level's countdown stands still.
    bool tick();
    // The line has reached a creature of kind: only that one is settled.
    void hook(int kind) { hookedKind = kind; }
    // Settles the catch of kind: kept or let go, the points, the target
    // fish. A catch of a cast made before the countdown ran out still
    // counts, and can win a lost level; a won level is won once.
    Settlement settle(int kind, const Dice& dice);

    Outcome outcome() const { return outcome_; }
    bool won() const { return outcome_ == Outcome::Won; }
    bool decided() const { return outcome_ != Outcome::Playing; }

    // The player leaves the level; a win not yet credited is forfeit.
    void leave() { left_ = true; }
    bool left() const { return left_; }
    // True once, when the level is won and the player has not left: the
    // moment the win opens unlockedByWin().
    bool creditWin();
    // The level a win opens: the next one of the mode (after the last level
    // the one beyond it, whose key stored files already hold).
    Level unlockedByWin() const { return {level_.mode, level_.number + 1}; }

    int timeLeft = kLevelSeconds;
    // The points scene's points, never below 0.
    int points = 0;
    // Kind of the creature on the hook, 0 when none.
    int hookedKind = 0;
    // The target scene: the fish to catch next (one the scene releases) and
    // the target fish still to keep (the level's number until the start;
    // 0 in a points play).
    int targetKind = 0;
    int fishLeft = 0;

private:
    Level level_;
    PlayKind kind_;
    int pointsTarget_;
    Outcome outcome_ = Outcome::Playing;
    bool left_ = false;
    bool credited_ = false;
};

}  // namespace model
