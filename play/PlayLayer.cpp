// Owns what both play scenes do alike: the build of the stage, the sea's
// schedules, the creatures' release, the cast and its settlement, the
// angler's mouth, the countdown, the outcome popup and the way out.
#include "play/PlayLayer.h"

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "engine/maths.h"
#include "shell/asset_names.h"
#include "shell/globals.h"

namespace play {

using namespace eng;

namespace {

// The play scenes' own numbers for the sea.
struct PlaySea {
    float waveY = 430;
    int waveZ = 1;
    GrowingWave wave{15.0};
    BubbleDraw bubbles{Stream::Side, false};
    Legs swim{4.5, 4.5, 4.5};  // fish and whales, either way
    Legs itemFromRight{6.5, 6.5, 5.5};
    Legs itemFromLeft{6.5, 6.5, 4.5};
};
constexpr PlaySea kSea;

SceneMaker& exitScene() {
    static SceneMaker make;
    return make;
}

// Out to the point, a pause, back to rest at half length, then done.
void swingRope(Node& rope, Aim aim, std::function<void()> done) {
    rope.runAction(
        act::seq(act::together(act::rotateTo(0.5, aim.angle + 180.0f), act::scaleTo(0.5, 1.0f, aim.stretch)),
                 act::delay(0.5), act::together(act::rotateTo(0.5, 0.0f), act::scaleTo(0.5, 1.0f, 0.5f)),
                 act::call(std::move(done))));
}

}  // namespace

using model::Category;

void setExitScene(SceneMaker make) { exitScene() = std::move(make); }

bool leaveToLevelGrid() {
    // Input stays on: the player can still play on or try again.
    if (!exitScene()) {
        log().write("no scene to go back to; the level stays");
        return false;
    }
    engine().events().setEnabled(false);
    engine().director().replaceScene(exitScene()(), 1.0f);
    return true;
}

void unlockNextLevel() { progress().recordWin(currentMode, currentPlay.level); }

Sprite* creatureAt(const Node& layer, Vec2 p) {
    // Only the first of each kind counts; the lower kind wins an overlap.
    for (const auto& k : model::creatureKinds()) {
        const int kind = k.kind;
        auto* c = dynamic_cast<Sprite*>(layer.childByTag(kind));
        if (c && c->boundingBox().contains(p)) return c;
    }
    return nullptr;
}

Aim aimAt(const Node& rope, Vec2 p) {
    const float dx = p.x - rope.x(), dy = p.y - rope.y();
    // dx first: measured from straight up, clockwise.
    return {eng::maths::atan2(dx, dy) * 57.29578f, p.distance(rope.position()) / 250.0f};
}

// --- the build ---

bool PlayLayer::init() {
    if (!Layer::init()) return false;
    buildStage();
    buildTargetBoard();
    startSea();
    return true;
}

// Listeners, backdrop, boat, wave strip, line and countdown badge, each set
// moving as it is placed; then the countdown starts.
void PlayLayer::buildStage() {
    listenForBackKey();
    listenForTouches(false);
    visibleSize = engine().view().visibleSize();
    const float vw = visibleSize.width, vh = visibleSize.height;

    const SeaLayout at{{512, 487}, {vw / 2, 482}, {512, 0}, {512, 0}};
    sky = addSky(*this, at);
    backWave = addBackWave(*this, at);
    water = addWater(*this, at);
    waterPlant = addPlants(*this, at);

    auto boat = std::make_unique<Layer>();
    boat->init();
    boatLayer = add(std::move(boat), 0);
    boatLayer->runAction(act::forever(
        act::seq(act::rotateBy(1.0, -1.0f), act::rotateBy(1.0, 2.0f), act::rotateBy(1.0, -1.0f))));
    Node& b = *boatLayer;
    boatBack = placeSprite(b, "ch_Boat-Back.png", {431, 561}, kCentre, 0);
    angler = placeSprite(b, "ch_Character.png", {510, 645}, kCentre, 0);
    eyeWhite = placeSprite(b, "CH_Face_Eye-White-Part.png", {431, 705}, kCentre, 0);
    face = placeSprite(b, "CH_Face_Face.png", {431, 705}, kCentre, 0);
    eyeLance = placeSprite(b, "CH_Face_Eye-Lance.png", {431, 705}, kCentre, 0);
    cap = placeSprite(b, "CH_Face_Cap.png", {431, 705}, kCentre, 0);
    nose = placeSprite(b, "CH_Face_Nose.png", {431, 705}, kCentre, 0);
    mouth = placeSprite(b, kNormalMouth, {431, 705}, kCentre, 0);
    bucketBack = placeSprite(b, "ch_Bucket-Back.png", {346, 553}, kCentre, 0);
    bucketWater = placeSprite(b, "ch_Water-inh-Bucket.png", {345, 578}, kCentre, 0);
    bucketTop = placeSprite(b, "ch_Bucket-Top.png", {348, 547}, kCentre, 0);
    boatFront = placeSprite(b, "ch_Boat-Up.png", {433, 554}, kCentre, 0);

    frontWave = addFrontWave(*this, kSea.waveY, kSea.waveZ);
    addLeadingPiece(*frontWave);
    driftForever(*frontWave, kSea.wave);
    extendWave();

    rope = placeSprite(*this, "ch_Thread.png", {625, 758}, {0.5f, 1.0f}, 4);
    rope->setScaleY(0.6f);
    hook = placeSprite(*rope, "FishingHook.png", {3, 0}, kCentre, 0);
    hook->setScale(0.75f);

    timerButton = placeSprite(*this, kTimerBadge, {75 - ::wideOffset, vh - 75}, kCentre, 100);
    timerLabel = timerButton->add(Label::create("99", kFontFile, 60, 4), 0);
    timerLabel->setColor(colors::kYellow);
    Size badge = timerButton->contentSize();
    timerLabel->setPosition(badge.width / 2, badge.height / 2 - 6);

    session().start();
    schedule(&PlayLayer::TimerDecrease, 1.0f, model::kLevelSeconds, 1.0f);
}

// After the board: the creatures' schedules, the hook's frame step, the
// squeeze of wide screens, the bubbles.
void PlayLayer::startSea() {
    schedule(&PlayLayer::FishGenerate, 1.5f);
    schedule(&PlayLayer::WhaleGenerate, 4.0f);
    schedule(&PlayLayer::OtherItems, 6.0f);
    scheduleUpdate();
    if (::wideLayout) setScaleX(0.8f);
    schedule(&PlayLayer::BubbleEffect, 1.0f);
}

void PlayLayer::listenForBackKey() { listenForKeys(); }

void PlayLayer::onKeyReleased(KeyCode key) {
    if (key == KeyCode::Back) leaveLevel();
}

void PlayLayer::leaveLevel() {
    if (leaveToLevelGrid()) hasLeft = true;
}

void PlayLayer::update(float) {
    const float sy = rope->scaleY();
    hook->setScale(rope->scaleX() + 0.05f, sy != 0.0f ? 1.0f / sy : hook->scaleY());
}

// --- the sea's life ---

void PlayLayer::extendWave() {
    growWave(*frontWave, kSea.wave, waveCopies, [this] { extendWave(); });
}

void PlayLayer::BubbleEffect() { releaseBubble(*this, kSea.bubbles); }

void PlayLayer::FishGenerate() {
    if (fishCount == kMaxFish) return;
    const int kind = drawFishKind();
    if (kind == 0) return;
    ++fishCount;
    releaseCreature(kind, fishCount);
}

void PlayLayer::WhaleGenerate() {
    static const std::vector<int> kWhales = model::kindsOf(Category::Whale);
    releaseUpTo(whaleCount, kMaxWhales, kWhales);
}

void PlayLayer::OtherItems() {
    static const std::vector<int> kItems = model::kindsOf(Category::Item);
    releaseUpTo(itemCount, kMaxItems, kItems);
}

void PlayLayer::releaseUpTo(int& counter, int cap, std::span<const int> kinds) {
    if (counter == cap) return;
    ++counter;
    releaseCreature(drawKind(rng(Stream::Main), kinds), counter);
}

void PlayLayer::releaseCreature(int kind, int& counter) {
    Random& r = rng(Stream::Main);
    const model::CreatureKind& k = *model::findKind(kind);
    const bool item = k.category == Category::Item;
    Sprite* s = placeSprite(*this, model::restPicture(kind), {}, kCentre, 0, kind);

    // Heads it comes from the right as drawn; tails from the left, mirrored
    // to face its way.
    const bool fromRight = r.coin();
    if (!fromRight) {
        if (k.mirror == model::Mirror::Scale)
            s->setScaleX(-1.0f);
        else
            s->setFlipX(true);
    }
    const Path path = drawPath(r, fromRight);
    const Legs& legs = !item ? kSea.swim : fromRight ? kSea.itemFromRight : kSea.itemFromLeft;
    swimAcross(*s, path, legs, counter);
    if (k.swimFrames > 0) s->runAction(swimLoop(swimFrames.of(kind)));
}

int& PlayLayer::counterOf(int kind) {
    switch (model::categoryOf(kind)) {
        case Category::Whale:
            return whaleCount;
        case Category::Item:
            return itemCount;
        default:
            return fishCount;
    }
}

// --- the cast ---

void PlayLayer::TouchOn() { engine().events().setEnabled(true); }

void PlayLayer::TouchOff() { engine().events().setEnabled(false); }

void PlayLayer::pauseInputFor(float delay) {
    TouchOff();
    scheduleOnce(
        ScheduleKey::of(&PlayLayer::TouchOn), [this] { TouchOn(); }, delay);
}

void PlayLayer::onTouchMoved(const Touch& t) { touchPoint = toNodeSpace(t.gl()); }

void PlayLayer::onTouchEnded(const Touch& t) { touchPoint = toNodeSpace(t.gl()); }

PlayLayer::TouchStart PlayLayer::beginTouch(const Touch& t) {
    touchPoint = toNodeSpace(t.gl());
    if (childByTag(kPopupTag)) {
        leaveLevel();
        return {false, nullptr};
    }
    if (session().timeLeft == 0) return {true, nullptr};
    return {true, creatureAt(*this, touchPoint)};
}

// The hook step runs on the creature that was hit, so it ends with it: a
// creature that leaves the sea before the line arrives is not hooked, and a
// later one of its kind is not taken in its place. The settlement then
// finds nothing on the hook.
void PlayLayer::cast(Sprite& creature, Aim aim) {
    ++swingsUnderWay;
    swingRope(*rope, aim, [this] { --swingsUnderWay; });
    engine().audio().playEffect("Fish_Rope.mp3");
    castScaleX = static_cast<int>(creature.scaleX());
    const int kind = creature.tag();
    Sprite* c = &creature;
    creature.runAction(act::seq(act::delay(0.5), act::call([this, c] { HookCreature(*c); })));
    runAction(act::seq(act::delay(1.5), act::call([this, kind] { ResolveCatch(kind); })));
}

void PlayLayer::HookCreature(Sprite& creature) {
    if (creature.parent() != this) return;
    const int kind = creature.tag();
    // Off the sea with clean-up: its swim and its own end-of-path count stop.
    hook->addChild(creature.detach(true), 0);
    Size h = hook->contentSize();
    creature.setPosition(h.width / 2, h.height / 2);
    creature.setImage(model::hookedPicture(kind));
    creature.runAction(act::seq(act::delay(1.0), act::removeSelf()));
    session().hookedKind = kind;
}

bool PlayLayer::takeHooked(int kind) { return session().takeHooked(kind); }

model::PlaySession& PlayLayer::session() const { return currentPlay; }

void PlayLayer::keepFish(int kind) {
    --fishCount;
    Sprite* fish = placeSprite(*this, model::restPicture(kind), {630, 606}, kCentre, 100);
    fish->runAction(
        act::seq(act::together(act::jumpTo(0.4, {348, 588}, 100.0f, 1), act::rotateBy(0.4, -360.0f)),
                 act::removeSelf()));
    Sprite* splash = placeSprite(*this, "PA_WaterSplash_1.png", {346, 570}, {0.5f, 0.0f}, 2);
    splash->setScale(0.0f);
    splash->runAction(act::seq(act::delay(0.5), act::scaleTo(0.0, 1.0f),
                               act::animate(Animation::fromFormat("PA_WaterSplash_%d.png", 1, 8, 0.1)),
                               act::removeSelf()));
    engine().audio().playEffect("Fish_Pick.mp3");
}

void PlayLayer::releaseAgain(int kind) {
    const model::CreatureKind& k = *model::findKind(kind);
    const bool item = k.category == Category::Item;
    auto s = Sprite::create(model::restPicture(kind));
    s->setTag(kind);
    s->setScaleX(static_cast<float>(castScaleX));
    s->setPosition(619, 595);
    Sprite* c = add(std::move(s), item ? 2 : 3);
    // Items always drift right; the others keep the way they faced.
    const float side = item || castScaleX == -1 ? 1000.0f : -1000.0f;
    int& counter = counterOf(kind);
    c->runAction(act::seq(act::moveBy(2.6, {0, -450}), act::moveBy(5.0, {side, 0}),
                          act::call([&counter] { --counter; }), act::removeSelf()));
    if (k.swimFrames > 0) c->runAction(swimLoop(swimFrames.of(kind)));
}

// --- the angler's face ---

void PlayLayer::showMouth(const char* picture) {
    mouth->stopAllActions();
    mouth->setImage(picture);
    mouth->runAction(act::seq(act::delay(0.8), act::call([this] { RestoreMouth(); })));
}

void PlayLayer::showSmile() { showMouth("CH_Face_Smiling-Mouth.png"); }

void PlayLayer::showShock() { showMouth("CH_Face_Shock-Mouth.png"); }

void PlayLayer::RestoreMouth() { mouth->setImage(kNormalMouth); }

// --- the outcome ---

void PlayLayer::TimerDecrease() {
    const bool over = session().tick();
    timerLabel->setText(format("%d", session().timeLeft));
    if (over) showPopup("PA_Level Failed.png");
}

void PlayLayer::ShowLevelCompleted() {
    // A level the player has left (it fades out meanwhile) wins nothing.
    if (hasLeft) return;
    showPopup("PA_Level Completed.png");
    unlockNextLevel();
}

void PlayLayer::showPopup(const char* picture) {
    const Vec2 c{visibleSize.width / 2, visibleSize.height / 2};
    placeSprite(*this, kDimSheet, c, kCentre, 100000);
    placeSprite(*this, picture, c, kCentre, 100000, kPopupTag);
}

}  // namespace play
