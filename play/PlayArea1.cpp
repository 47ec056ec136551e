// Owns what is PlayArea1's own: the target bubble, the fish draw biased
// towards the target, and the count of target fish still to catch.
#include "play/PlayArea1.h"

#include "engine/scene_factory.h"
#include "shell/globals.h"

using namespace eng;

namespace {

// A fish kind, 1..8 with a 6 redrawn among 1..5: the bubble's target, and
// the redraw that keeps a second target fish out of the sea.
int drawTargetKind() {
    Random& r = rng(Stream::Main);
    int kind = static_cast<int>(r.next() % 8) + 1;
    if (kind == 6) kind = static_cast<int>(r.next() % 5) + 1;
    return kind;
}

}  // namespace

std::unique_ptr<PlayArea1> PlayArea1::create() { return createLayer<PlayArea1>(); }

std::unique_ptr<Scene> PlayArea1::createScene() { return createSceneWith<PlayArea1>(); }

void PlayArea1::buildTargetBoard() {
    // The bubble; its parts sit in its own unscaled space, the water and the
    // fish behind the bubble picture, the count in front.
    targetBoard = play::placeSprite(*this, "MS_Play-btn_0000_Btn-Bubble.png",
                                    {visibleSize.width - 70 + I5Width, visibleSize.height - 70},
                                    play::kCentre, 5);
    targetBoard->setScale(0.58f);
    const Size bubble = targetBoard->contentSize();
    const Vec2 mid{bubble.width / 2, bubble.height / 2};
    play::placeSprite(*targetBoard, "MS_Play-btn_0016_Btn-Back.png", mid, play::kCentre, -1);
    play::placeSprite(*targetBoard, "MS_BackSideWaterAni_1.png", mid, play::kCentre, -1)
        ->runAction(act::forever(act::animate(Animation::fromFormat("MS_BackSideWaterAni_%d.png", 1, 6, 0.3))));
    targetFishImage = play::placeSprite(*targetBoard, "MS_Play-btn_0008_Play-.png", mid, play::kCentre, -1);
    play::placeSprite(*targetBoard, "MS_UperSideWaterAni_1.png", mid, play::kCentre, -1)
        ->runAction(act::forever(act::animate(Animation::fromFormat("MS_UperSideWaterAni_%d.png", 1, 6, 0.3))));
    Sprite* count = play::placeSprite(*targetBoard, "PA_FishCount.png", {5, 171}, play::kCentre, 1);
    count->setScale(1.6f);
    targetLabel = count->add(Label::create(play::format("%d", TotalNumberOfFish), "LuckiestGuy.ttf", 33, 2), 0);
    targetLabel->setColor(colors::kYellow);
    const Size badge = count->contentSize();
    targetLabel->setPosition(badge.width / 2 - 3, badge.height / 2 - 3);
    FishChangeOnScoreBord();
}

int PlayArea1::drawFishKind() {
    Random& r = rng(Stream::Main);
    int kind = static_cast<int>(r.next() % 8) + 1;
    if (kind == 6) return 0;
    if (r.coin()) kind = var_RandomNo;
    // Never a second target fish while one is in the sea.
    while (kind == var_RandomNo && childByTag(kind)) kind = drawTargetKind();
    return kind;
}

void PlayArea1::FishChangeOnScoreBord() {
    --TotalNumberOfFish;
    var_RandomNo = drawTargetKind();
    // The last catch leaves the previous fish showing.
    if (TotalNumberOfFish != 0) {
        targetFishImage->stopAllActions();
        targetFishImage->setImage(play::format("PA_Fish_%d_1.png", var_RandomNo));
        targetFishImage->runAction(play::swimLoop(swimFrames.of(var_RandomNo)));
    }
    targetLabel->setText(play::format("%d", TotalNumberOfFish));
    if (TotalNumberOfFish == 0) {
        unschedule(&PlayArea1::TimerDecrease);
        sky->runAction(act::seq(act::delay(0.3), act::call([this] { ShowLevelCompleted(); })));
    }
}

bool PlayArea1::onTouchBegan(const Touch& t) {
    auto [claim, hit] = beginTouch(t);
    if (!hit) return claim;
    log().write("Fish Tapped");
    Touch_Method(2.2f);
    cast(*hit, play::aimAt(*rope, touchPoint));
    return true;
}

void PlayArea1::ResolveCatch(int kind) {
    if (!takeHooked(kind)) return;
    if (kind == var_RandomNo) {
        log().write("var_RandomNo :: %d", var_RandomNo);
        keepFish(kind);
        Char_Smily();
        FishChangeOnScoreBord();
        return;
    }
    Char_Shock();
    log().write("Char_Shock :: %d", kind);
    releaseAgain(kind);
}
