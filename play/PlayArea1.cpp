// Owns what is PlayArea1's own: the target bubble, the fish draw biased
// towards the target, and how a settled catch shows on the bubble (the
// session counts the target fish and draws the next).
#include "play/PlayArea1.h"

#include <vector>

#include "engine/scene_factory.h"
#include "model/kinds.h"
#include "play/tuning.h"
#include "shell/asset_names.h"
#include "shell/globals.h"

using namespace eng;

namespace {

const std::vector<int>& fishKinds() {
    static const std::vector<int> kFish = model::kindsOf(model::Category::Fish);
    return kFish;
}

}  // namespace

std::unique_ptr<PlayArea1> PlayArea1::create(model::Level level) { return createLayer<PlayArea1>(level); }

std::unique_ptr<Scene> PlayArea1::createScene(model::Level level) {
    return createSceneWith<PlayArea1>(level);
}

void PlayArea1::buildTargetBoard() {
    // The bubble; its parts sit in its own unscaled space, the water and the
    // fish behind the bubble picture, the count in front.
    targetBoard = play::placeSprite(
        *this, kBubble, {visibleSize.width - 70 + wideOffset, visibleSize.height - 70}, play::kCentre, 5);
    targetBoard->setScale(0.58f);
    const Size bubble = targetBoard->contentSize();
    const Vec2 mid{bubble.width / 2, bubble.height / 2};
    play::placeSprite(*targetBoard, kBubbleBack, mid, play::kCentre, -1);
    play::placeSprite(*targetBoard, kWaterBehind, mid, play::kCentre, -1)
        ->runAction(act::forever(act::animate(Animation::fromFormat(kWaterBehindFrames, 1, 6, 0.3))));
    targetFishImage = play::placeSprite(*targetBoard, kBubbleWord, mid, play::kCentre, -1);
    play::placeSprite(*targetBoard, kWaterInFront, mid, play::kCentre, -1)
        ->runAction(act::forever(act::animate(Animation::fromFormat(kWaterInFrontFrames, 1, 6, 0.3))));
    Sprite* count = play::placeSprite(*targetBoard, "PA_FishCount.png", {5, 171}, play::kCentre, 1);
    count->setScale(1.6f);
    targetLabel = count->add(Label::create(play::format("%d", session().fishLeft), kFontFile, 33, 2), 0);
    targetLabel->setColor(colors::kYellow);
    const Size badge = count->contentSize();
    targetLabel->setPosition(badge.width / 2 - 3, badge.height / 2 - 3);
    showTarget();
}

int PlayArea1::drawFishKind() {
    Random& r = rng(Stream::Main);
    int kind = play::drawKind(r, fishKinds());
    if (!model::releasedBy(kind, model::kTargetScene)) return 0;
    const int target = session().targetKind;
    if (r.coin()) kind = target;
    // Never a second target fish while one is in the sea.
    while (kind == target && childByTag(kind)) kind = model::drawTargetFish(play::mainDice);
    return kind;
}

void PlayArea1::showTarget() {
    const model::PlaySession& play = session();
    targetFishImage->stopAllActions();
    targetFishImage->setImage(model::restPicture(play.targetKind));
    targetFishImage->runAction(play::swimLoop(swimFrames.of(play.targetKind)));
    targetLabel->setText(play::format("%d", play.fishLeft));
}

bool PlayArea1::onTouchBegan(const Touch& t) {
    auto [claim, hit] = beginTouch(t);
    if (!hit) return claim;
    log().write("Fish Tapped");
    Touch_Method(tuning::kInputLockTargets);
    cast(*hit, play::aimAt(*rope, touchPoint));
    return true;
}

void PlayArea1::showCatch(int kind, const model::Settlement& s) {
    if (!s.targetCaught) {
        Char_Shock();
        log().write("Char_Shock :: %d", kind);
        return;
    }
    log().write("var_RandomNo :: %d", kind);
    Char_Smily();
    if (s.wins) {
        // The last catch leaves its fish in the bubble.
        targetLabel->setText(play::format("%d", session().fishLeft));
        showWinAfter(tuning::kWinShownAfterTargets);
        return;
    }
    showTarget();
}
