// Owns the quit confirmation: its slide in and out, the touches it
// swallows, and Yes and No.
#include "menus/ExitDialog.h"

#include "menus/menu_backdrop.h"
#include "shell/asset_names.h"

using namespace eng;

std::unique_ptr<ExitDialog> ExitDialog::create() { return eng::createLayer<ExitDialog>(); }

bool ExitDialog::init() {
    if (!Layer::init()) return false;
    auto place = [this](const char* file, float x, float y) {
        auto* s = add(Sprite::create(file), 0);
        s->setPosition(x, y);
        return s;
    };
    blackSheet = place(kDimSheet, 512, 384);
    blackSheet->setScale(3.0f);
    exitBackground = place("ExitBackground.png", 512, 354);
    yesButton = place("AreYouSureYes.png", 390, 270);
    noButton = place("AreYouSureNo.png", 630, 270);

    setX(1274);
    runAction(act::moveTo(0.5, {0, 0}));
    // The screen below may have switched input off.
    engine().events().setEnabled(true);
    listenForTouches(true);
    return true;
}

bool ExitDialog::onTouchBegan(const Touch& t) {
    touchPoint = menu::layerPoint(*this, t);
    // While sliding the touch is not ours: it reaches the screen below.
    if (runningActions() > 0) return false;
    if (yesButton->boundingBox().contains(touchPoint)) {
        engine().audio().playEffect(kExitTapSound);
        engine().quit(0);
    } else if (noButton->boundingBox().contains(touchPoint)) {
        engine().audio().playEffect(kExitTapSound);
        close_Popup();
    }
    return true;
}

void ExitDialog::onTouchMoved(const Touch& t) { touchPoint = menu::layerPoint(*this, t); }

void ExitDialog::onTouchEnded(const Touch& t) { touchPoint = menu::layerPoint(*this, t); }

void ExitDialog::close_Popup() {
    if (runningActions() > 0) return;
    blackSheet->stopAllActions();
    blackSheet->setOpacity(0);
    runAction(act::seq(act::moveTo(0.5, {-1300, y()}), act::removeSelf()));
}
