// What the two play scenes share: the stage (sea, boat, line, badge), the
// creatures' lives, the cast and the outcome. PlayArea and PlayArea1 keep
// their own members and call these; the templates reach those members by
// name, so both classes name them alike.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "shell/globals.h"

namespace play {

// The outcome popup: a touch while one shows leaves the level.
inline constexpr int kPopupTag = 2000;
// The default anchor of sprites and labels.
inline constexpr eng::Vec2 kCentre{0.5f, 0.5f};
// Creature kinds are 1..12; a creature's tag is its kind.
inline constexpr int kLastKind = 12;
// At most this many of each category swim at once.
inline constexpr int kMaxFish = 8;
inline constexpr int kMaxWhales = 2;
inline constexpr int kMaxItems = 3;

enum class Category { None, Fish, Whale, Item };
// 1..8 fish (6 never swims), 9 and 10 whales, 11 and 12 other items.
Category categoryOf(int kind);

// printf into a string, for picture names and label texts.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The 12-frame swim of each kind, built the first time a scene needs it, so
// that later releases cost no file look-ups.
class SwimFrames {
public:
    const std::shared_ptr<const eng::Animation>& of(int kind);

private:
    std::array<std::shared_ptr<const eng::Animation>, kLastKind + 1> anims_;
};

// Forwards, then backwards, for ever.
eng::ActionPtr swimLoop(const std::shared_ptr<const eng::Animation>& anim);

eng::Sprite* placeSprite(eng::Node& parent, const std::string& file, eng::Vec2 pos,
                         eng::Vec2 anchor, int z, int tag = eng::kNoTag);

// --- the sea's own life ---

// A new creature at the start of a random path across the sea; counter
// (already raised by the caller) goes down when it has swum off.
void releaseCreature(eng::Node& layer, SwimFrames& frames, int kind, int& counter);
// Unless cap are out: one more, of kind lo or hi drawn after the count rises.
void releaseUpTo(eng::Node& layer, SwimFrames& frames, int& counter, int cap, int lo, int hi);
// One bubble rising from below the screen.
void releaseBubble(eng::Node& layer);
// One more copy of the wave strip at its right end; again() runs 7.5 s later.
void extendWave(eng::Node& frontWave, std::function<void()> again);

// --- the cast ---

// The first creature of each kind, lowest kind first, whose box holds p.
eng::Sprite* creatureAt(const eng::Node& layer, eng::Vec2 p);

struct Aim {
    float angle = 0.0f;    // degrees from straight up, clockwise
    float stretch = 1.0f;  // the line's vertical scale that reaches the point
};
Aim aimAt(const eng::Node& rope, eng::Vec2 p);
// Out to the point, a pause, back to rest at half length.
void swingRope(eng::Node& rope, Aim aim);
// The hook keeps its own height however far the line stretches.
void scaleHook(eng::Node& hook, const eng::Node& rope);
// A kept fish jumps into the bucket with a splash.
void throwIntoBucket(eng::Node& layer, int kind);
// A rejected creature drops back into the sea and swims off; counter goes
// down when it is gone.
void releaseRejected(eng::Node& layer, SwimFrames& frames, int kind, int scaleX, int& counter);

// --- the outcome ---

void showPopup(eng::Node& layer, eng::Size visible, const char* picture);
// Writes the unlock key of the next level and flushes it.
void unlockNextLevel();
// Input off, then a 1 s fade to the level grid.
void leaveToLevelGrid();

// ===== steps over either scene class =====

template <class P>
std::unique_ptr<P> createLayer() {
    auto layer = std::make_unique<P>();
    if (!layer->init()) return nullptr;
    return layer;
}

template <class P>
std::unique_ptr<eng::Scene> createSceneOf() {
    auto scene = eng::Scene::create();
    scene->addChild(P::create());
    return scene;
}

template <class P>
int& counterOf(P& p, int kind) {
    switch (categoryOf(kind)) {
        case Category::Whale: return p.whaleCount;
        case Category::Item: return p.itemCount;
        default: return p.fishCount;
    }
}

// Listeners, backdrop, boat, wave strip, line and countdown badge, each
// set moving as it is placed; then the countdown starts.
template <class P>
void buildStage(P& p) {
    using namespace eng;
    const Vec2 bottom{0.5f, 0.0f};
    p.Enable_Keyback();
    p.listenForTouches(false);
    p.visibleSize = engine().view().visibleSize();
    const float vw = p.visibleSize.width, vh = p.visibleSize.height;

    p.sky = placeSprite(p, "PA_Sky.png", {512, 487}, bottom, 0);
    p.backWave = placeSprite(p, "PA_WaterWaveBacksidetheboat.png", {vw / 2, 482}, kCentre, 0);
    p.water = placeSprite(p, "PA_Water.png", {512, 0}, bottom, 0);
    p.waterPlant = placeSprite(p, "PA_WaterPlantEffect_1.png", {512, 0}, bottom, 0);
    p.waterPlant->runAction(
        act::forever(act::animate(Animation::fromFormat("PA_WaterPlantEffect_%d.png", 1, 24, 0.13))));

    auto boat = std::make_unique<Layer>();
    boat->init();
    p.boatLayer = p.add(std::move(boat), 0);
    p.boatLayer->runAction(act::forever(
        act::seq(act::rotateBy(1.0, -1.0f), act::rotateBy(1.0, 2.0f), act::rotateBy(1.0, -1.0f))));
    Node& b = *p.boatLayer;
    p.boatBack = placeSprite(b, "ch_Boat-Back.png", {431, 561}, kCentre, 0);
    p.angler = placeSprite(b, "ch_Character.png", {510, 645}, kCentre, 0);
    p.eyeWhite = placeSprite(b, "CH_Face_Eye-White-Part.png", {431, 705}, kCentre, 0);
    p.face = placeSprite(b, "CH_Face_Face.png", {431, 705}, kCentre, 0);
    p.eyeLance = placeSprite(b, "CH_Face_Eye-Lance.png", {431, 705}, kCentre, 0);
    p.cap = placeSprite(b, "CH_Face_Cap.png", {431, 705}, kCentre, 0);
    p.nose = placeSprite(b, "CH_Face_Nose.png", {431, 705}, kCentre, 0);
    p.mouth = placeSprite(b, "CH_Face_Normal-Mouth.png", {431, 705}, kCentre, 0);
    p.bucketBack = placeSprite(b, "ch_Bucket-Back.png", {346, 553}, kCentre, 0);
    p.bucketWater = placeSprite(b, "ch_Water-inh-Bucket.png", {345, 578}, kCentre, 0);
    p.bucketTop = placeSprite(b, "ch_Bucket-Top.png", {348, 547}, kCentre, 0);
    p.boatFront = placeSprite(b, "ch_Boat-Up.png", {433, 554}, kCentre, 0);

    p.frontWave = placeSprite(p, "PA_WaterWaveupsidetheboat.png", {0, 430}, {0, 0}, 1);
    p.frontWave->runAction(act::forever(act::moveBy(15.0, {-1024, 0})));
    p.addAction();

    p.rope = placeSprite(p, "ch_Thread.png", {625, 758}, {0.5f, 1.0f}, 4);
    p.rope->setScaleY(0.6f);
    p.hook = placeSprite(*p.rope, "FishingHook.png", {3, 0}, kCentre, 0);
    p.hook->setScale(0.75f);

    p.timerButton = placeSprite(p, "PA_TimerBtn.png", {75 - ::I5Width, vh - 75}, kCentre, 100);
    p.timerLabel = p.timerButton->add(Label::create("99", "LuckiestGuy.ttf", 60), 0);
    p.timerLabel->setColor(colors::kYellow);
    Size badge = p.timerButton->contentSize();
    p.timerLabel->setPosition(badge.width / 2, badge.height / 2 - 6);

    p.timeLeft = 99;
    p.schedule(&P::TimerDecrease, 1.0f, 99, 1.0f);
}

// After the board: the creatures' schedules, the hook's frame step, the
// squeeze of wide screens, the bubbles.
template <class P>
void startSea(P& p) {
    p.schedule(&P::FishGenerate, 1.5f);
    p.schedule(&P::WhaleGenerate, 4.0f);
    p.schedule(&P::OtherItems, 6.0f);
    p.scheduleUpdate();
    if (::IsIphone5) p.setScaleX(0.8f);
    p.schedule(&P::BubbleEffect, 1.0f);
}

// A fish of a kind already drawn (and not 6).
template <class P>
void releaseFish(P& p, int kind) {
    ++p.fishCount;
    releaseCreature(p, p.swimFrames, kind, p.fishCount);
}

template <class P>
void whaleGenerate(P& p) {
    releaseUpTo(p, p.swimFrames, p.whaleCount, kMaxWhales, 9, 10);
}

template <class P>
void otherItems(P& p) {
    releaseUpTo(p, p.swimFrames, p.itemCount, kMaxItems, 11, 12);
}

// Input stays off for seconds, then comes back on.
template <class P>
void lockInput(P& p, float seconds) {
    p.TouchOff();
    p.scheduleOnce(eng::ScheduleKey::of(&P::TouchOn), [&p] { p.TouchOn(); }, seconds);
}

// The steps of a touch before a cast: where it is, the popup, the clock,
// the hit. claim is what the touch-began hook returns when nothing is hit.
struct TouchStart {
    bool claim = true;
    eng::Sprite* hit = nullptr;
};

template <class P>
TouchStart beginTouch(P& p, const eng::Touch& t) {
    p.touchPoint = p.toNodeSpace(t.gl());
    if (p.childByTag(kPopupTag)) {
        leaveToLevelGrid();
        return {false, nullptr};
    }
    if (p.timeLeft == 0) return {true, nullptr};
    return {true, creatureAt(p, p.touchPoint)};
}

// The line goes out to the creature that was hit. The hook step runs on that
// creature, so it ends with it: a creature that leaves the sea before the
// line arrives is not hooked, and a later one of its kind is not taken
// in its place. The settlement then finds nothing on the hook.
template <class P>
void cast(P& p, eng::Sprite& creature, Aim aim) {
    using namespace eng;
    swingRope(*p.rope, aim);
    engine().audio().playEffect("Fish_Rope.mp3");
    p.var_GetScale = static_cast<int>(creature.scaleX());
    const int kind = creature.tag();
    Sprite* c = &creature;
    creature.runAction(act::seq(act::delay(0.5), act::call([&p, c] { p.HookCreature(*c); })));
    p.runAction(act::seq(act::delay(1.5), act::call([&p, kind] { p.ResolveCatch(kind); })));
}

template <class P>
void hookCreature(P& p, eng::Sprite& creature) {
    using namespace eng;
    if (creature.parent() != &p) return;
    const int kind = creature.tag();
    // Off the sea with clean-up: its swim and its own end-of-path count stop.
    p.hook->addChild(creature.detach(true), 0);
    Size h = p.hook->contentSize();
    creature.setPosition(h.width / 2, h.height / 2);
    creature.setImage(format("PA_Fish_%d_13.png", kind));
    creature.runAction(act::seq(act::delay(1.0), act::removeSelf()));
    p.hookedKind = kind;
}

// True once for the creature that HookCreature put on the hook.
template <class P>
bool takeHooked(P& p, int kind) {
    if (p.hookedKind != kind) return false;
    p.hookedKind = 0;
    return true;
}

template <class P>
void keepFish(P& p, int kind) {
    --p.fishCount;
    throwIntoBucket(p, kind);
}

template <class P>
void releaseAgain(P& p, int kind) {
    releaseRejected(p, p.swimFrames, kind, p.var_GetScale, counterOf(p, kind));
}

template <class P>
void showMouth(P& p, const char* picture) {
    using namespace eng;
    p.mouth->stopAllActions();
    p.mouth->setImage(picture);
    p.mouth->runAction(act::seq(act::delay(0.8), act::call([&p] { p.RestoreMouth(); })));
}

template <class P>
void countDown(P& p) {
    --p.timeLeft;
    p.timerLabel->setText(format("%d", p.timeLeft));
    if (p.timeLeft == 0) showPopup(p, p.visibleSize, "PA_Level Failed.png");
}

template <class P>
void levelCompleted(P& p) {
    showPopup(p, p.visibleSize, "PA_Level Completed.png");
    unlockNextLevel();
}

}  // namespace play
