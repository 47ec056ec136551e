// Owns the rules of one play: the countdown, points that stop at 0, the
// hooked creature settled once, the target fish counted down and drawn,
// the outcome and the win's credit.
#include "model/session.h"

#include <vector>

#include "model/kinds.h"

namespace model {

int drawTargetFish(const Dice& dice) {
    static const std::vector<int> kFish = kindsOf(Category::Fish);
    const int at = dice(0, static_cast<int>(kFish.size()) - 1);
    const int kind = kFish[static_cast<std::size_t>(at)];
    if (releasedBy(kind, kTargetScene)) return kind;
    return kFish[static_cast<std::size_t>(dice(0, at - 1))];
}

PlaySession::PlaySession(Level level)
    : level_(level),
      kind_(playKindOf(level.number)),
      pointsTarget_(model::pointsTarget(level.mode, level.number)) {
    if (kind_ == PlayKind::Targets) fishLeft = fishTarget(level.mode, level.number);
}

void PlaySession::start(const Dice& dice) {
    timeLeft = kLevelSeconds;
    points = 0;
    hookedKind = 0;
    targetKind = 0;
    if (kind_ != PlayKind::Targets) return;
    --fishLeft;
    targetKind = drawTargetFish(dice);
}

bool PlaySession::tick() {
    if (won() || timeLeft == 0) return false;
    --timeLeft;
    if (timeLeft > 0) return false;
    outcome_ = Outcome::Lost;
    return true;
}

Settlement PlaySession::settle(int kind, const Dice& dice) {
    Settlement s;
    if (kind == 0 || hookedKind != kind) return s;
    hookedKind = 0;
    s.settled = true;
    bool reached = false;
    if (kind_ == PlayKind::Points) {
        s.kept = categoryOf(kind) == Category::Fish;
        s.pointsChange = catchPoints(kind);
        points += s.pointsChange;
        if (points < 0) points = 0;
        reached = points >= pointsTarget_;
    } else if (kind == targetKind) {
        s.kept = s.targetCaught = true;
        --fishLeft;
        // Drawn after the last one too: the stream goes on as it always has.
        targetKind = s.nextTarget = drawTargetFish(dice);
        reached = fishLeft <= 0;
    }
    if (reached && !won()) {
        outcome_ = Outcome::Won;
        s.wins = true;
    }
    return s;
}

bool PlaySession::creditWin() {
    if (!won() || left_ || credited_) return false;
    credited_ = true;
    return true;
}

}  // namespace model
