// Owns the level grid: its pages and arrows, each level's lock as progress
// has it, the start of an open level and the rewarded video of a locked one.
#include "menus/LevelScreen.h"

#include <string>

#include "bridge/KorvoHelper.h"
#include "menus/LevelSelection.h"
#include "menus/TapSound.h"
#include "play/play_scene.h"
#include "play/tuning.h"
#include "shell/asset_names.h"
#include "shell/globals.h"

using namespace eng;

namespace {

using model::kLevels;
constexpr int kPerPage = 6;
constexpr int kPages = kLevels / kPerPage;
constexpr float kOpen = 255;
constexpr float kDimmed = 150;

// The six places of a page: three across, two rows.
Vec2 placeOf(int level) {
    static constexpr float kX[3] = {230, 528, 821};
    const int slot = (level - 1) % kPerPage;
    return {kX[slot % 3], slot < 3 ? 474.0f : 187.0f};
}

}  // namespace

bool LevelScreen::init() {
    if (!Layer::init()) return false;
    registerMenu();
    addHomeButton();
    addLoadingPicture();
    Vec2 titleAt{visibleSize.width / 2, visibleSize.height + 5};
    menu::addSprite(*this, "LSSelectLevel.png", {0.5f, 1.0f}, titleAt, 10);
    addSky();
    addSeaAndWaves();
    create_playarea();
    startFish();
    squeeze();
    // A reward that came while the grid was not shown is already in the
    // unlock keys; the flag must not open anything by itself.
    progress().gridShown();
    progress().listen(hearsRewards_, [this](const model::RewardRequest& paid) { onRewarded(paid); });
    startBubbles();
    return true;
}

void LevelScreen::create_playarea() {
    // The arrow's tag shows the page in dumps; the page itself is a field.
    nextArrow = add(Sprite::create(kNextArrow), 10, page);
    nextArrow->setPosition(visibleSize.width - 80 + wideOffset, visibleSize.height / 2 - 50);
    prevArrow = add(Sprite::create(kNextArrow), 10);
    prevArrow->setPosition(80 - wideOffset, visibleSize.height / 2 - 50);
    prevArrow->setFlipX(true);
    prevArrow->setOpacity(kDimmed);

    for (int i = 1; i <= kLevels; ++i) {
        Sprite* button = add(Sprite::create("LSLevelBtn.png"), 100);
        levelButtons[i] = button;
        if (i > kPerPage) button->setScale(0.0f);
        Size size = button->contentSize();
        Vec2 centre{size.width / 2, size.height / 2};

        Label* label = button->add(Label::create(std::to_string(i), kFontFile, 80, 5), 100);
        label->setPosition(centre);
        label->setColor(colors::kYellow);
        levelLabels[i] = label;

        locked[i] = !progress().isOpen(currentMode, i);
        if (locked[i]) {
            button->setOpacity(kDimmed);
            label->setVisible(false);
            button->add(Sprite::create("VideoAdsButton.png"), 300, kVideoIconTag)->setPosition(centre);
        }
    }
    for (int i = 1; i <= kLevels; ++i) levelButtons[i]->setPosition(placeOf(i));
}

bool LevelScreen::onTouchBegan(const Touch& t) {
    if (!passesGate(t)) return true;
    if (turnPage(nextArrow, +1) || turnPage(prevArrow, -1)) return true;
    if (homeButton->boundingBox().contains(touchPoint)) {
        goHome(&LevelSelection::createScene);
        return true;
    }
    int level = levelAt(touchPoint);
    if (level == 0) return true;
    TapSounddd();
    if (!locked[level]) {
        startLevel(level);
    } else {
        progress().requestReward(currentMode, level);
        AdMobAdsReward::showFullscreenVideoAd();
    }
    return true;
}

// A usable arrow under the touch shows the next (or previous) page and
// closes the gate while its buttons pop in.
bool LevelScreen::turnPage(Sprite* arrow, int step) {
    const bool usable = page + step >= 1 && page + step <= kPages;
    if (!usable || !arrow->boundingBox().contains(touchPoint)) return false;
    TapSounddd();
    // The gate holds touches for as long as the arrow's press runs.
    Touch_Method(tuning::kPageTurnGate);
    menu::press(arrow, tuning::kButtonPress);
    for (int i = 1; i <= kLevels; ++i) levelButtons[i]->setScale(0.0f);
    prevArrow->setOpacity(kOpen);
    nextArrow->setOpacity(kOpen);
    page += step;
    nextArrow->setTag(page);
    if (page == kPages) nextArrow->setOpacity(kDimmed);
    if (page == 1) prevArrow->setOpacity(kDimmed);
    for (int i = kPerPage * page - (kPerPage - 1); i <= kPerPage * page; ++i)
        levelButtons[i]->runAction(act::easeBackOut(act::scaleTo(0.3, 1.0f)));
    return true;
}

// The first level whose button holds the point. Buttons of hidden pages
// are scaled to nothing, and a box without area holds no point.
int LevelScreen::levelAt(Vec2 p) const {
    for (int i = 1; i <= kLevels; ++i)
        if (levelButtons[i]->boundingBox().contains(p)) return i;
    return 0;
}

void LevelScreen::startLevel(int level) {
    menu::press(levelButtons[level], tuning::kButtonPress);
    menu::setInput(false);
    KorvoHelper::AdMob::showFullscreenAd();
    const model::Level chosen{currentMode, level};
    menu::changeScene(*this, tuning::kLevelStartWait, [chosen] { return play::playSceneFor(chosen); });
}

void LevelScreen::onRewarded(const model::RewardRequest& paid) {
    if (paid.level < 1 || paid.level > kLevels) return;
    // A reward for the other mode's level opens nothing on this grid.
    if (paid.mode != currentMode) return;
    showOpen(paid.level);
}

void LevelScreen::showOpen(int level) {
    locked[level] = false;
    Sprite* button = levelButtons[level];
    if (Node* icon = button->childByTag(kVideoIconTag)) icon->setVisible(false);
    levelLabels[level]->setVisible(true);
    button->setOpacity(kOpen);
}

void LevelScreen::onKeyReleased(KeyCode key) { goBack(key, &LevelSelection::createScene); }
