// Owns the main screen's build and its buttons: Play and the fade to the
// mode choice, the sound switch, sharing a screenshot, and the quit
// confirmation on the back key.
#include "menus/MainScreen.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bridge/KorvoHelper.h"
#include "engine/storage.h"
#include "menus/ExitDialog.h"
#include "menus/LevelSelection.h"
#include "menus/TapSound.h"
#include "play/tuning.h"
#include "shell/asset_names.h"
#include "shell/globals.h"

using namespace eng;

bool MainScreen::init() {
    if (!Layer::init()) return false;
    registerMenu();
    addSky();
    addBackWave();
    addSea();
    addLoadingPicture();
    addPlants();
    addFrontWave();
    addOverlay();
    create_playarea();
    startFish();
    // Every build, whatever the sound state: with sound off it plays at volume 0.
    engine().audio().playMusic("BgMusic.mp3", true);
    squeeze();
    startBubbles();
    return true;
}

void MainScreen::create_playarea() {
    title = add(Sprite::create("MS_Title.png"), 5);
    title->setPosition(visibleSize.width / 2, 516);
    title->setScale(0.0f);
    title->runAction(
        act::seq(act::delay(0.5), act::easeBackOut(act::scaleTo(1.0, 1.2f)), act::scaleTo(0.4, 1.0f),
                 act::repeat(act::seq(act::rotateTo(2.0, 4), act::rotateTo(2.0, -4)), kForever)));

    playButton = add(Sprite::create(kBubble), 5);
    playButton->setPosition(507, 195);
    playButton->runAction(act::repeat(act::seq(act::rotateTo(3.0, 4), act::rotateTo(3.0, -4)), kForever));
    // Drawn behind the bubble: back, water behind, the word, water in front.
    Size bubble = playButton->contentSize();
    auto inside = [&](const char* file, const char* frames) {
        auto* s = playButton->add(Sprite::create(file), -1);
        s->setPosition(bubble.width / 2, bubble.height / 2);
        if (frames) s->runAction(act::forever(act::animate(Animation::fromFormat(frames, 1, 6, 0.3))));
    };
    inside(kBubbleBack, nullptr);
    inside(kWaterBehind, kWaterBehindFrames);
    inside(kBubbleWord, nullptr);
    inside(kWaterInFront, kWaterInFrontFrames);

    soundButton = add(Sprite::create(kSoundOnPicture), 5);
    soundButton->setPosition(272, 156);
    if (!soundOn) soundButton->setImage(kSoundOffPicture);

    shareButton = add(Sprite::create("MS_Share.png"), 5);
    shareButton->setPosition(738, 156);
}

bool MainScreen::onTouchBegan(const Touch& t) {
    if (!passesGate(t)) return true;
    if (playButton->boundingBox().contains(touchPoint)) {
        play();
    } else if (soundButton->boundingBox().contains(touchPoint) && !soundPressing) {
        switchSound();
    } else if (shareButton->boundingBox().contains(touchPoint)) {
        share();
    }
    return true;
}

void MainScreen::play() {
    menu::press(playButton, tuning::kButtonPress);
    menu::setInput(false);
    TapSounddd();
    KorvoHelper::AdMob::showFullscreenAd();
    Sprite* loading = loadingScreen;
    runAction(act::seq(act::delay(0.4), act::call([loading] { loading->setVisible(true); }), act::delay(0.4),
                       act::delay(4.0), act::call([] {
                           engine().director().replaceScene(&LevelSelection::createScene, tuning::kFade);
                       })));
}

void MainScreen::switchSound() {
    // One switch per press: touches during it do nothing.
    soundPressing = true;
    menu::press(soundButton, tuning::kButtonPress, [this] { soundPressing = false; });
    // The click starts before the volumes change, so it is heard going off.
    TapSounddd();
    soundOn = !soundOn;
    soundButton->setImage(soundOn ? kSoundOnPicture : kSoundOffPicture);
    float volume = soundOn ? 1.0f : 0.0f;
    engine().audio().setMusicVolume(volume);
    engine().audio().setEffectsVolume(volume);
}

namespace {

// Share pictures are handed to the share sheet and then only take room:
// the newest few stay (a sheet may still be reading one), older ones go.
constexpr std::size_t kSharePicturesKept = 5;

void dropOldSharePictures(const std::string& dir, const std::string& keep) {
    std::vector<std::pair<std::int64_t, std::string>> found;
    for (const auto& name : storage().list(dir)) {
        const std::string path = dir + name;
        FileInfo info;
        if (name.rfind("Image_Save_", 0) != 0 || name.size() < 4 ||
            name.compare(name.size() - 4, 4, ".png") != 0 || path == keep || storage().info(path, info) ||
            info.kind != FileKind::File)
            continue;
        found.emplace_back(info.modified, path);
    }
    if (found.size() < kSharePicturesKept) return;
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a > b; });
    // The one just written counts among those kept.
    for (std::size_t i = kSharePicturesKept - 1; i < found.size(); ++i) storage().remove(found[i].second);
}

}  // namespace

void MainScreen::share() {
    TapSounddd();
    engine().textures().purge();
    RenderTarget target(engine().renderer(), 1024, 768);
    unsigned n = rng(Stream::Share).next() % 10000 + 1;
    Image picture = target.render(engine().director().runningScene());
    char name[32];
    std::snprintf(name, sizeof name, "Image_Save_%u.png", n);
    std::string path = engine().writablePath() + name;
    // The share sheet gets a path only when the file is really there.
    if (!picture.savePng(path, false)) {
        ENG_LOG("Share skipped: could not save the screenshot to %s", path.c_str());
        return;
    }
    dropOldSharePictures(engine().writablePath(), path);
    KorvoHelper::Sharing::Share(kStorePageLink, path.c_str());
}

void MainScreen::onKeyReleased(KeyCode key) {
    if (key != KeyCode::Back) return;
    if (auto* open = dynamic_cast<ExitDialog*>(childByTag(kExitDialogTag))) {
        open->close_Popup();
    } else if (auto dialog = ExitDialog::create()) {
        add(std::move(dialog), 1000, kExitDialogTag);
    }
}
