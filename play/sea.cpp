// Owns the sea shared by play and the menus: the backdrop pieces, the two
// kinds of wave strip, bubbles, the creatures' paths and swims, and the
// cached swim frames.
#include "play/sea.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "model/kinds.h"
#include "shell/asset_names.h"

namespace play {

using namespace eng;

namespace {

constexpr Vec2 kBottom{0.5f, 0.0f};

float uniform(Random& r) { return unitFloat(r.uniform()); }

}  // namespace

float unitFloat(double u) {
    // The top 128 draws round to 1.0f; they keep the float just below it.
    const float f = static_cast<float>(u);
    return f < 1.0f ? f : std::nextafter(1.0f, 0.0f);
}

std::string format(const char* fmt, ...) {
    // Text past 255 characters is cut: vsnprintf stops at the buffer and still ends it with a
    // zero.
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

Sprite* placeSprite(Node& parent, const std::string& file, Vec2 pos, Vec2 anchor, int z, int tag) {
    auto s = Sprite::create(file);
    s->setAnchor(anchor);
    s->setPosition(pos);
    return parent.add(std::move(s), z, tag);
}

namespace {
constexpr const char* kPlantFrames = "PA_WaterPlantEffect_%d.png";
constexpr int kPlantFrameCount = 24;
}  // namespace

// Uses the same name patterns and frame counts as addPlants and SwimFrames::of, so the pictures
// named here are the ones they later load.
void packSeaFrames(eng::TextureCache& textures) {
    textures.packFrames(kPlantFrames, 1, kPlantFrameCount);
    for (const auto& k : model::creatureKinds())
        if (k.swimFrames > 0) textures.packFrames(k.pictures, 1, k.swimFrames);
}

int drawKind(Random& r, std::span<const int> kinds) {
    // kinds must not be empty, or the upper bound of the draw would be -1.
    return kinds[static_cast<std::size_t>(r.range(0, static_cast<int>(kinds.size()) - 1))];
}

const std::shared_ptr<const Animation>& SwimFrames::of(int kind) {
    // Returned by reference, so it has to outlive the call. An unknown kind or one without a swim
    // gets this null pointer.
    static const std::shared_ptr<const Animation> kNone;
    const model::CreatureKind* k = model::findKind(kind);
    if (!k || k->swimFrames == 0) return kNone;
    // Sized once so that a kind is its own index. The vector does not grow again, so references
    // handed out earlier stay good as long as this object lives.
    if (anims_.empty()) anims_.resize(static_cast<std::size_t>(model::lastKind()) + 1);
    auto& a = anims_[static_cast<std::size_t>(kind)];
    if (!a) a = Animation::fromFormat(k->pictures, 1, k->swimFrames, 0.1);
    return a;
}

ActionPtr swimLoop(const std::shared_ptr<const Animation>& anim) {
    return act::forever(act::seq(act::animate(anim), act::animate(anim, true)));
}

Sprite* addSky(Node& layer, const SeaLayout& at) {
    return placeSprite(layer, kSkyPicture, at.sky, kBottom, 0);
}

Sprite* addBackWave(Node& layer, const SeaLayout& at) {
    return placeSprite(layer, "PA_WaterWaveBacksidetheboat.png", at.backWave, kCentre, 0);
}

Sprite* addWater(Node& layer, const SeaLayout& at) {
    return placeSprite(layer, kWaterPicture, at.water, kBottom, 0);
}

Sprite* addPlants(Node& layer, const SeaLayout& at) {
    Sprite* plants = placeSprite(layer, "PA_WaterPlantEffect_1.png", at.plants, kBottom, 0);
    plants->runAction(
        act::forever(act::animate(Animation::fromFormat(kPlantFrames, 1, kPlantFrameCount, 0.13))));
    return plants;
}

Sprite* addFrontWave(Node& layer, float y, int z) {
    return placeSprite(layer, kFrontWaveStrip, {0, y}, {0, 0}, z);
}

// As a child of the strip it is subject to growWave's clean-up too: it goes once the strip has
// moved more than 1024 to the left.
void addLeadingPiece(Sprite& strip) {
    placeSprite(strip, strip.image(), {-strip.contentSize().width, 0}, {0, 0}, 0);
}

// The move is relative, so x keeps falling and never jumps back; growWave works out what is near
// the screen from that x.
void driftForever(Node& strip, const GrowingWave& wave) {
    strip.runAction(act::forever(act::moveBy(wave.travel, {-1024, 0})));
}

// Each call makes one more copy due, but a copy is made only if it starts left of the right limit.
// With w = 1024 and calls at x = 0, -512, -1024 and -1536, copies 1 to 4 are made at once. At x =
// -2048 the limit is 5120, just where copy 5 would start, so it waits; at x = -2560 the limit is
// 5632 and it is made, while copy 6 waits.
void growWave(Node& strip, const GrowingWave& wave, WaveCopies& copies, std::function<void()> again) {
    const float w = strip.contentSize().width;
    // The screen in the strip's own units, with a screen's room either side
    // for wide devices; the strip moves half a screen before the next call.
    const float left = -strip.x() - 1024.0f;
    const float right = -strip.x() + 2048.0f + w;
    for (std::size_t i = 0; i < strip.childCount();) {
        Node* c = strip.children()[i].get();
        if (c->x() + w < left) {
            // No ++i after a removal: the next child has moved into slot i and would be skipped.
            c->removeFromParent();
            continue;
        }
        ++i;
    }
    ++copies.due;
    while (copies.made < copies.due && w * static_cast<float>(copies.made + 1) < right) {
        ++copies.made;
        placeSprite(strip, kFrontWaveStrip, {w * static_cast<float>(copies.made), 0}, {0, 0}, 0);
    }
    const double half = wave.travel / 2;
    // Only one repeat is armed per call, so the strip goes on growing only if again() leads back
    // to growWave.
    strip.runAction(act::seq(act::delay(half), act::call(std::move(again)), act::delay(half)));
}

// The actions keep the addresses of layer and wave, so both must outlive the strip's scrolling; a
// temporary WaveConveyor would dangle.
void scrollStrip(Node& layer, Node* strip, const WaveConveyor& wave) {
    const float y = strip->y();
    Node* owner = &layer;
    const WaveConveyor* w = &wave;
    strip->runAction(act::seq(act::moveTo(wave.firstMove, {-1024, y}),
                              act::call([owner, strip, w] { AddNextWave(*owner, strip, *w); }),
                              act::moveTo(wave.secondMove, {-2048, y}), act::removeSelf()));
}

void AddNextWave(Node& layer, Node* previous, const WaveConveyor& wave) {
    ENG_LOG("add Bg");
    auto next = Sprite::create(kFrontWaveStrip);
    // previous is still in the middle of its own sequence here, at x = -1024, so its box can be
    // read. If it is 1024 wide, the new strip starts at x = 0.
    next->setPosition(previous->boundingBox().maxX(), wave.y);
    Sprite* strip = layer.add(std::move(next), wave.z);
    strip->setAnchor({0, 0});
    scrollStrip(layer, strip, wave);
}

void releaseBubble(Node& layer, const BubbleDraw& draw) {
    Random& r = rng(draw.stream);
    float x = 0;
    double rise = 0;
    if (draw.whole) {
        x = static_cast<float>(r.range(-100, 1200));
        rise = r.range(5, 10);
    } else {
        x = 1300.0f * uniform(r) - 100.0f;
        rise = 5.0 + 5.0 * r.uniform();
    }
    Sprite* b = placeSprite(layer, "Bubble_Effect.png", {x, -20}, kCentre, 0);
    b->runAction(act::seq(act::moveBy(rise, {0, 476}), act::removeSelf()));
    // Runs beside the rise and ends with it: a rise of 7 s waits 3 s, then fades for 4 s. The rise
    // must be at least 4 s, and both kinds of draw give 5 or more.
    b->runAction(act::seq(act::delay(rise - 4.0), act::fadeTo(4.0, 50)));
}

// From the right, x starts in 1450 to 1550 and ends in -450 to -350; from the left, it starts in
// -400 to -300 and ends in 1500 to 1600. y stays within 98 to 385.
Path drawPath(Random& r, bool fromRight) {
    // Off one edge, two points across the sea, off the other edge.
    static constexpr float kRightX[4] = {1450, 850, 250, -450};
    static constexpr float kLeftX[4] = {-300, 300, 900, 1600};
    Path path;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const float x = fromRight ? kRightX[i] + 100.0f * uniform(r) : kLeftX[i] - 100.0f * uniform(r);
        const float y = 98.0f + 287.0f * uniform(r);
        path[i] = {x, y};
    }
    return path;
}

// The count drops only at the end of the path. If the sprite's actions are stopped earlier,
// whoever stops them must settle counter, or the creature still takes up a place under its cap.
void swimAcross(Sprite& s, const Path& path, const Legs& legs, int& counter) {
    s.setPosition(path[0]);
    s.runAction(act::seq(act::moveTo(legs.first, path[1]), act::moveTo(legs.second, path[2]),
                         act::moveTo(legs.last, path[3]), act::call([&counter] { --counter; }),
                         act::removeSelf()));
}

}  // namespace play
