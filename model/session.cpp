// Owns the rules of one play: the countdown, points that stop at 0, the
// hooked creature settled once, and the target fish counted down.
#include "model/session.h"

namespace model {

void PlaySession::choose(int mode, int chosen) {
    pointsTarget = model::pointsTarget(mode, chosen);
    if (playKindOf(chosen) == PlayKind::Targets) fishLeft = fishTarget(mode, chosen);
    level = chosen;
}

void PlaySession::start() {
    timeLeft = kLevelSeconds;
    points = 0;
    hookedKind = 0;
    targetKind = 0;
}

bool PlaySession::tick() {
    --timeLeft;
    return timeLeft == 0;
}

bool PlaySession::addPoints(int gained) {
    points += gained;
    if (points < 0) {
        points = 0;
        return false;
    }
    return points >= pointsTarget;
}

bool PlaySession::takeHooked(int kind) {
    if (hookedKind != kind) return false;
    hookedKind = 0;
    return true;
}

bool PlaySession::countTargetCaught() {
    --fishLeft;
    return fishLeft == 0;
}

}  // namespace model
