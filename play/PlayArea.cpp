// Owns what is PlayArea's own: the points board, the uniform fish draw and
// the points that a settled catch brings or costs.
#include "play/PlayArea.h"

#include "engine/scene_factory.h"
#include "shell/globals.h"

using namespace eng;

std::unique_ptr<PlayArea> PlayArea::create() { return createLayer<PlayArea>(); }

std::unique_ptr<Scene> PlayArea::createScene() { return createSceneWith<PlayArea>(); }

void PlayArea::buildTargetBoard() {
    targetBoard = play::placeSprite(*this, "PA_AnyFishBtn.png",
                                    {visibleSize.width - 150 + I5Width, visibleSize.height - 75},
                                    play::kCentre, 100);
    targetLabel = targetBoard->add(Label::create(play::format("0/%d", TotalScore), "LuckiestGuy.ttf", 33, 2), 0);
    targetLabel->setColor(colors::kYellow);
    Size board = targetBoard->contentSize();
    targetLabel->setPosition(board.width / 2 + 50, board.height / 2 - 6);
}

int PlayArea::drawFishKind() {
    const int kind = rng(Stream::Main).range(1, 8);
    return kind == 6 ? 0 : kind;
}

bool PlayArea::onTouchBegan(const Touch& t) {
    auto [claim, hit] = beginTouch(t);
    if (!hit) return claim;
    Touch_Method(2.0f);
    play::Aim aim = play::aimAt(*rope, touchPoint);
    log().write("rotation =%f", aim.angle);
    log().write("scaleY =%f", aim.stretch);
    cast(*hit, aim);
    log().write("var_GetScale=%d", var_GetScale);
    return true;
}

void PlayArea::onTouchEnded(const Touch& t) {
    PlayLayer::onTouchEnded(t);
    log().write("%3.0f,%3.0f", touchPoint.x, touchPoint.y);
}

void PlayArea::onTouchCancelled(const Touch&) { log().write("touch cancelled"); }

int PlayArea::catchPoints(int kind) {
    switch (kind) {
        case 7: case 8: return 20;
        case 1: case 3: return 10;
        case 2: case 4: case 5: case 6: return 15;
        case 9: case 10: return -20;
        case 11: case 12: return -10;
        default: return 0;
    }
}

void PlayArea::ResolveCatch(int kind) {
    if (!takeHooked(kind)) return;
    if (play::categoryOf(kind) == play::Category::Fish) {
        keepFish(kind);
        TimerPointIncrease(catchPoints(kind));
    } else {
        TimerPointIncrease(catchPoints(kind));
        releaseAgain(kind);
    }
}

void PlayArea::TimerPointIncrease(int gained) {
    if (gained < 0) Char_Shock();
    else Char_Smily();

    // The signed value flies to the board, even when points stop at 0.
    auto label = Label::create(play::format(gained < 0 ? "%d" : "+%d", gained), "LuckiestGuy.ttf", 100, 6);
    label->setColor(colors::kYellow);
    label->setPosition(620, 597);
    label->setScale(0.0f);
    Label* flying = add(std::move(label), 100);
    flying->runAction(act::seq(act::scaleTo(0.0, 1.0f), act::moveTo(1.0, {914, 690}), act::removeSelf()));

    points += gained;
    if (points < 0) {
        points = 0;
    } else if (points >= TotalScore) {
        unschedule(&PlayArea::TimerDecrease);
        sky->runAction(act::seq(act::delay(1.0), act::call([this] { ShowLevelCompleted(); })));
    }
    runAction(act::seq(act::delay(1.0), act::call([this] { UpdateTargetLabel(); })));
}

void PlayArea::UpdateTargetLabel() {
    engine().audio().playEffect("FishPickSuccessfully.mp3");
    targetLabel->setText(play::format("%d/%d", points, TotalScore));
}
