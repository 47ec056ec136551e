// Owns what is PlayArea's own: the points board, the uniform fish draw and
// how the points a settled catch brings or costs show (the session counts
// them).
#include "play/PlayArea.h"

#include <vector>

#include "engine/scene_factory.h"
#include "model/kinds.h"
#include "play/tuning.h"
#include "shell/asset_names.h"
#include "shell/globals.h"
#include "shell/log_lines.h"

using namespace eng;

std::unique_ptr<PlayArea> PlayArea::create(model::Level level) { return createLayer<PlayArea>(level); }

std::unique_ptr<Scene> PlayArea::createScene(model::Level level) { return createSceneWith<PlayArea>(level); }

// The label is a child of the board, so its position is measured in the board's own space and it
// follows the board. It opens at zero against the session's target: Easy level 1 gives 155 + 5 *
// 1, so "0/160".
void PlayArea::buildTargetBoard() {
    targetBoard = play::placeSprite(*this, "PA_AnyFishBtn.png",
                                    {visibleSize.width - 150 + wideOffset, visibleSize.height - 75},
                                    play::kCentre, 100);
    targetLabel =
        targetBoard->add(Label::create(play::format("0/%d", session().pointsTarget()), kFontFile, 33, 2), 0);
    targetLabel->setColor(colors::kYellow);
    Size board = targetBoard->contentSize();
    targetLabel->setPosition(board.width / 2 + 50, board.height / 2 - 6);
}

int PlayArea::drawFishKind() {
    static const std::vector<int> kFish = model::kindsOf(model::Category::Fish);
    const int kind = play::drawKind(rng(Stream::Main), kFish);
    // An unreleased kind becomes 0 without a second draw, so the released kinds keep equal chances
    // and some draws yield no fish.
    return model::releasedBy(kind, model::kPointsScene) ? kind : 0;
}

bool PlayArea::onTouchBegan(const Touch& t) {
    auto [claim, hit] = beginTouch(t);
    if (!hit) return claim;
    // Reached only with a hit, so a touch that casts nothing leaves input unlocked.
    Touch_Method(tuning::kInputLockPoints);
    play::Aim aim = play::aimAt(*rope, touchPoint);
    log().write("rotation =%f", aim.angle);
    log().write("scaleY =%f", aim.stretch);
    cast(*hit, aim);
    log().write("var_GetScale=%d", castScaleX);
    return true;
}

void PlayArea::onTouchEnded(const Touch& t) {
    PlayLayer::onTouchEnded(t);
    log().write("%3.0f,%3.0f", touchPoint.x, touchPoint.y);
}

void PlayArea::onTouchCancelled(const Touch&) { log().write("%s", kTouchCancelledLine); }

void PlayArea::showCatch(int, const model::Settlement& s) {
    showPoints(s.pointsChange);
    if (s.wins) showWinAfter(tuning::kWinShownAfterPoints);
    // The delay equals the label's flight time, so the board changes as the number lands on it.
    runAction(act::seq(act::delay(tuning::kPointsFlight), act::call([this] { UpdateTargetLabel(); })));
}

// Zero counts as a gain: it smiles and shows "+0". With 10 points on the board, a catch worth -20
// flies as "-20" while the total stops at 0.
void PlayArea::showPoints(int gained) {
    if (gained < 0)
        Char_Shock();
    else
        Char_Smily();

    // The signed value flies to the board, even when points stop at 0.
    auto label = Label::create(play::format(gained < 0 ? "%d" : "+%d", gained), kFontFile, 100, 6);
    label->setColor(colors::kYellow);
    label->setPosition(620, 597);
    label->setScale(0.0f);
    // The layer takes ownership here, so the raw pointer is good only until removeSelf ends the
    // sequence.
    Label* flying = add(std::move(label), 100);
    flying->runAction(
        act::seq(act::scaleTo(0.0, 1.0f), act::moveTo(tuning::kPointsFlight, {914, 690}), act::removeSelf()));
}

void PlayArea::UpdateTargetLabel() {
    engine().audio().playEffect("FishPickSuccessfully.mp3");
    // Reads the session when it runs, not the catch that scheduled it, so the text is the current
    // total.
    targetLabel->setText(play::format("%d/%d", session().points, session().pointsTarget()));
}
