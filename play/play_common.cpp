/*
 * Releases and moves a play scene's creatures, bubbles, waves, line and popups by running actions
 * on its nodes. A creature's kind is also its tag, which ties the steps together: releaseCreature
 * sets it, creatureAt searches by it, and a settled catch hands it to throwIntoBucket or
 * releaseRejected. The live counters are captured by reference, so they must outlive the actions
 * that lower them.
 */
#include "play/play_common.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "menus/LevelScreen.h"

namespace play {

using namespace eng;

namespace {

float uniform(Random& r) { return static_cast<float>(r.uniform()); }

}  // namespace

Category categoryOf(int kind) {
    if (kind >= 1 && kind <= 8) return Category::Fish;
    if (kind == 9 || kind == 10) return Category::Whale;
    if (kind == 11 || kind == 12) return Category::Item;
    return Category::None;
}

std::string format(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// The doubled percent sign survives the first format: kind 3 gives PA_Fish_3_%d.png, which
// fromFormat then numbers from 1 to 12.
const std::shared_ptr<const Animation>& SwimFrames::of(int kind) {
    auto& a = anims_[static_cast<std::size_t>(std::clamp(kind, 0, kLastKind))];
    if (!a) a = Animation::fromFormat(format("PA_Fish_%d_%%d.png", kind), 1, 12, 0.1);
    return a;
}

ActionPtr swimLoop(const std::shared_ptr<const Animation>& anim) {
    return act::forever(act::seq(act::animate(anim), act::animate(anim, true)));
}

Sprite* placeSprite(Node& parent, const std::string& file, Vec2 pos, Vec2 anchor, int z, int tag) {
    auto s = Sprite::create(file);
    s->setAnchor(anchor);
    s->setPosition(pos);
    return parent.add(std::move(s), z, tag);
}

void releaseCreature(Node& layer, SwimFrames& frames, int kind, int& counter) {
    Random& r = rng(Stream::Main);
    const Category cat = categoryOf(kind);
    const bool item = cat == Category::Item;
    Sprite* s = placeSprite(layer, format("PA_Fish_%d_%d.png", kind, item ? 13 : 1), {}, kCentre, 0, kind);

    // Heads it comes from the right as drawn; tails from the left, mirrored
    // to face its way (whales by scale, which the catch reads back).
    const bool fromRight = r.coin();
    if (!fromRight) {
        if (cat == Category::Whale) s->setScaleX(-1.0f);
        else s->setFlipX(true);
    }
    // Both paths start and end off the sides: from the right, x runs from 1450..1550 to
    // -450..-350; from the left, from -400..-300 to 1500..1600.
    static constexpr float kRightX[4] = {1450, 850, 250, -450};
    static constexpr float kLeftX[4] = {-300, 300, 900, 1600};
    Vec2 path[4];
    for (int i = 0; i < 4; ++i) {
        float x = fromRight ? kRightX[i] + 100.0f * uniform(r) : kLeftX[i] - 100.0f * uniform(r);
        float y = 98.0f + 287.0f * uniform(r);
        path[i] = {x, y};
    }
    const double lastLeg = !item ? 4.5 : fromRight ? 5.5 : 4.5;
    const double leg = item ? 6.5 : 4.5;
    s->setPosition(path[0]);
    // Hooking the creature stops this sequence, so the count does not fall here for a catch;
    // keepFish or releaseRejected lowers it instead.
    s->runAction(act::seq(act::moveTo(leg, path[1]), act::moveTo(leg, path[2]),
                          act::moveTo(lastLeg, path[3]), act::call([&counter] { --counter; }),
                          act::removeSelf()));
    if (!item) s->runAction(swimLoop(frames.of(kind)));
}

void releaseUpTo(Node& layer, SwimFrames& frames, int& counter, int cap, int lo, int hi) {
    if (counter == cap) return;
    ++counter;
    releaseCreature(layer, frames, rng(Stream::Main).range(lo, hi), counter);
}

// Bubbles draw from the Side stream, so they do not shift the creatures' draws from Main. The rise
// lasts 5 to 10 s, which leaves the fade's delay at 1 s or more.
void releaseBubble(Node& layer) {
    Random& r = rng(Stream::Side);
    const float x = 1300.0f * uniform(r) - 100.0f;
    const double d = 5.0 + 5.0 * r.uniform();
    Sprite* b = placeSprite(layer, "Bubble_Effect.png", {x, -20}, kCentre, 0);
    b->runAction(act::seq(act::moveBy(d, {0, 476}), act::removeSelf()));
    b->runAction(act::seq(act::delay(d - 4.0), act::fadeTo(4.0, 50)));
}

void extendWave(Node& frontWave, std::function<void()> again) {
    const float w = frontWave.contentSize().width;
    const auto n = static_cast<float>(frontWave.childCount());
    // The strip itself fills the first width, so with no children yet the copy goes at w, and with
    // one at 2w. This holds only while the strip's children are all copies.
    placeSprite(frontWave, "PA_WaterWaveupsidetheboat.png", {w * (n + 1), 0}, {0, 0}, 0);
    frontWave.runAction(act::seq(act::delay(7.5), act::call(std::move(again)), act::delay(7.5)));
}

Sprite* creatureAt(const Node& layer, Vec2 p) {
    // Only the first of each kind counts; the lower kind wins an overlap.
    for (int kind = 1; kind <= kLastKind; ++kind) {
        auto* c = dynamic_cast<Sprite*>(layer.childByTag(kind));
        if (c && c->boundingBox().contains(p)) return c;
    }
    return nullptr;
}

// For a line at (625, 758) and a point at (625, 258), dx is 0 and dy is -500, giving an angle of
// 180 and a stretch of 2. Both positions must be in the same space.
Aim aimAt(const Node& rope, Vec2 p) {
    const float dx = p.x - rope.x(), dy = p.y - rope.y();
    // dx first: measured from straight up, clockwise.
    return {std::atan2(dx, dy) * 57.29578f, p.distance(rope.position()) / 250.0f};
}

// The line hangs down at rotation 0 while the aim counts from straight up, hence the added 180.
// The times must match cast: the line arrives at 0.5 s, when the creature is hooked, and is back
// at 1.5 s, when the catch is settled.
void swingRope(Node& rope, Aim aim) {
    rope.runAction(act::seq(
        act::together(act::rotateTo(0.5, aim.angle + 180.0f), act::scaleTo(0.5, 1.0f, aim.stretch)),
        act::delay(0.5),
        act::together(act::rotateTo(0.5, 0.0f), act::scaleTo(0.5, 1.0f, 0.5f))));
}

// The hook is a child of the line and inherits its scale; at a stretch of 2 its own 0.5 cancels
// that. A line scale of zero leaves the hook's height as it was, avoiding a division by zero.
void scaleHook(Node& hook, const Node& rope) {
    const float sy = rope.scaleY();
    hook.setScale(rope.scaleX() + 0.05f, sy != 0.0f ? 1.0f / sy : hook.scaleY());
}

void throwIntoBucket(Node& layer, int kind) {
    Sprite* fish = placeSprite(layer, format("PA_Fish_%d_1.png", kind), {630, 606}, kCentre, 100);
    fish->runAction(act::seq(
        act::together(act::jumpTo(0.4, {348, 588}, 100.0f, 1), act::rotateBy(0.4, -360.0f)),
        act::removeSelf()));
    Sprite* splash = placeSprite(layer, "PA_WaterSplash_1.png", {346, 570}, {0.5f, 0.0f}, 2);
    splash->setScale(0.0f);
    // The splash stays at scale 0 until 0.1 s after the fish has landed.
    splash->runAction(act::seq(act::delay(0.5), act::scaleTo(0.0, 1.0f),
                               act::animate(Animation::fromFormat("PA_WaterSplash_%d.png", 1, 8, 0.1)),
                               act::removeSelf()));
    engine().audio().playEffect("Fish_Pick.mp3");
}

// The caught creature is replaced by a new sprite with the same tag, so it can be hit again on its
// way out. It stays in the live count for the 7.6 s until it is gone.
void releaseRejected(Node& layer, SwimFrames& frames, int kind, int scaleX, int& counter) {
    const bool item = categoryOf(kind) == Category::Item;
    auto s = Sprite::create(format("PA_Fish_%d_%d.png", kind, item ? 13 : 1));
    s->setTag(kind);
    s->setScaleX(static_cast<float>(scaleX));
    s->setPosition(619, 595);
    Sprite* c = layer.add(std::move(s), item ? 2 : 3);
    // Items always drift right; the others keep the way they faced.
    const float side = item || scaleX == -1 ? 1000.0f : -1000.0f;
    c->runAction(act::seq(act::moveBy(2.6, {0, -450}), act::moveBy(5.0, {side, 0}),
                          act::call([&counter] { --counter; }), act::removeSelf()));
    if (!item) c->runAction(swimLoop(frames.of(kind)));
}

void showPopup(Node& layer, Size visible, const char* picture) {
    const Vec2 c{visible.width / 2, visible.height / 2};
    placeSprite(layer, "LS_BlackTransparent.png", c, kCentre, 100000);
    placeSprite(layer, picture, c, kCentre, 100000, kPopupTag);
}

void unlockNextLevel() {
    Settings& s = engine().settings();
    s.setBool(levelKey(isEasyHard, WhichLevel + 1), true);
    s.flush();
}

void leaveToLevelGrid() {
    // Input goes off before the fade starts, so another touch cannot ask for a second scene
    // change.
    engine().events().setEnabled(false);
    engine().director().replaceScene(LevelScreen::createScene(), 1.0f);
}

}  // namespace play
