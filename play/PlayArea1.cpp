// Owns what is PlayArea1's own: the target bubble, the fish draw biased
// towards the target, and the count of target fish still to catch.
#include "play/PlayArea1.h"

#include <algorithm>
#include <span>
#include <vector>

#include "engine/scene_factory.h"
#include "model/kinds.h"
#include "shell/asset_names.h"
#include "shell/globals.h"

using namespace eng;

namespace {

const std::vector<int>& fishKinds() {
    static const std::vector<int> kFish = model::kindsOf(model::Category::Fish);
    return kFish;
}

// A fish kind, one the scene does not release redrawn among the kinds below
// it: the bubble's target, and the redraw that keeps a second target fish
// out of the sea.
int drawTargetKind() {
    Random& r = rng(Stream::Main);
    const std::vector<int>& fish = fishKinds();
    const int kind = play::drawKind(r, fish);
    if (model::releasedBy(kind, model::kTargetScene)) return kind;
    const auto below = static_cast<std::size_t>(std::find(fish.begin(), fish.end(), kind) - fish.begin());
    return play::drawKind(r, std::span<const int>(fish).first(below));
}

}  // namespace

std::unique_ptr<PlayArea1> PlayArea1::create() { return createLayer<PlayArea1>(); }

std::unique_ptr<Scene> PlayArea1::createScene() { return createSceneWith<PlayArea1>(); }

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
    nextTargetFish();
}

int PlayArea1::drawFishKind() {
    Random& r = rng(Stream::Main);
    int kind = play::drawKind(r, fishKinds());
    if (!model::releasedBy(kind, model::kTargetScene)) return 0;
    const int target = session().targetKind;
    if (r.coin()) kind = target;
    // Never a second target fish while one is in the sea.
    while (kind == target && childByTag(kind)) kind = drawTargetKind();
    return kind;
}

void PlayArea1::nextTargetFish() {
    model::PlaySession& play = session();
    const bool done = play.countTargetCaught();
    play.targetKind = drawTargetKind();
    // The last catch leaves the previous fish showing.
    if (!done) {
        targetFishImage->stopAllActions();
        targetFishImage->setImage(model::restPicture(play.targetKind));
        targetFishImage->runAction(play::swimLoop(swimFrames.of(play.targetKind)));
    }
    targetLabel->setText(play::format("%d", play.fishLeft));
    if (done) {
        unschedule(&PlayArea1::TimerDecrease);
        sky->runAction(act::seq(act::delay(0.3), act::call([this] { ShowLevelCompleted(); })));
    }
}

bool PlayArea1::onTouchBegan(const Touch& t) {
    auto [claim, hit] = beginTouch(t);
    if (!hit) return claim;
    log().write("Fish Tapped");
    pauseInputFor(2.2f);
    cast(*hit, play::aimAt(*rope, touchPoint));
    return true;
}

void PlayArea1::ResolveCatch(int kind) {
    if (!takeHooked(kind)) return;
    const int target = session().targetKind;
    if (kind == target) {
        log().write("var_RandomNo :: %d", target);
        keepFish(kind);
        showSmile();
        nextTargetFish();
        return;
    }
    showShock();
    log().write("Char_Shock :: %d", kind);
    releaseAgain(kind);
}
