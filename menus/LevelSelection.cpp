// Owns the mode choice: its two buttons set the mode the grid shows, home
// and the back key go back to the main screen.
#include "menus/LevelSelection.h"

#include "menus/LevelScreen.h"
#include "menus/MainScreen.h"
#include "menus/TapSound.h"
#include "play/tuning.h"
#include "shell/globals.h"

using namespace eng;

bool LevelSelection::init() {
    if (!Layer::init()) return false;
    registerMenu();
    addSky();
    addLoadingPicture();
    addHomeButton();
    addSeaAndWaves();
    create_playarea();
    squeeze();
    startBubbles();
    return true;
}

void LevelSelection::create_playarea() {
    // The two rock against each other.
    auto rock = [](float from, float to) {
        return act::forever(act::seq(act::rotateTo(2.0, from), act::rotateTo(2.0, to)));
    };
    easyButton = add(Sprite::create("LSEasy.png"), 6);
    easyButton->setPosition(visibleSize.width / 2 - 250, visibleSize.height / 2);
    easyButton->runAction(rock(4, -4));
    hardButton = add(Sprite::create("LSHard.png"), 6);
    hardButton->setPosition(visibleSize.width / 2 + 250, visibleSize.height / 2);
    hardButton->runAction(rock(-4, 4));
}

bool LevelSelection::onTouchBegan(const Touch& t) {
    if (!passesGate(t)) return true;
    if (homeButton->boundingBox().contains(touchPoint)) {
        goHome(&MainScreen::createScene);
    } else if (easyButton->boundingBox().contains(touchPoint)) {
        pickMode(1, easyButton);
    } else if (hardButton->boundingBox().contains(touchPoint)) {
        pickMode(2, hardButton);
    }
    return true;
}

// The mode is set at once, so the grid built after the wait shows it.
void LevelSelection::pickMode(int mode, Sprite* button) {
    TapSounddd();
    currentMode = mode;
    menu::press(button, 0.5f);
    menu::setInput(false);
    menu::changeScene(*this, tuning::kMenuWait, &LevelScreen::createScene);
}

void LevelSelection::onKeyReleased(KeyCode key) { goBack(key, &MainScreen::createScene); }
