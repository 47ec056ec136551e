// Owns the menus' common skeleton: touch bookkeeping, the touch gate, the
// fades between menus, the button press, and the menus' numbers for the sea.
#include "menus/menu_backdrop.h"

#include <utility>
#include <vector>

#include "model/kinds.h"
#include "play/tuning.h"
#include "shell/log_lines.h"

namespace menu {

using namespace eng;

namespace {

// Every menu draws its bubbles as whole numbers from the main stream.
constexpr play::BubbleDraw kBubbles{Stream::Main, true};

}  // namespace

Vec2 layerPoint(const Node& layer, const Touch& t) { return layer.toNodeSpace(t.gl()); }

void logTouchEnded(Vec2 touchPoint) { ENG_LOG("X=%3.0f y=%3.0f", touchPoint.x, touchPoint.y); }

void logTouchCancelled() { ENG_LOG("%s", kTouchCancelledLine); }

void setInput(bool on) { engine().events().setEnabled(on); }

void closeGate(Node* water, float seconds, bool& closed) {
    closed = true;
    water->runAction(act::seq(act::delay(seconds), act::call([&closed] { closed = false; })));
}

Sprite* addSprite(Node& layer, const char* file, Vec2 anchor, Vec2 pos, int z) {
    auto* s = layer.add(Sprite::create(file), z);
    s->setAnchor(anchor);
    s->setPosition(pos);
    return s;
}

play::SeaLayout seaLayout(Size visible) {
    const float mid = visible.width / 2;
    return {{mid, 487}, {405, 483}, {mid, 0}, {mid, 0}};
}

void releaseBubble(Node& layer) { play::releaseBubble(layer, kBubbles); }

void releaseFish(Node& layer, int& fishCount, play::SwimFrames& frames) {
    if (fishCount == play::kMaxFish) return;
    ++fishCount;
    Random& r = rng(Stream::Main);
    static const std::vector<int> kKinds = model::kindsReleasedBy(model::kMenus);
    const int kind = play::drawKind(r, kKinds);
    Sprite* fish = play::placeSprite(layer, model::restPicture(kind), {}, play::kCentre, 0, kind);
    // The side comes from a generator of its own.
    bool fromLeft = (rng(Stream::Side).next() & 1u) != 0;
    if (fromLeft) fish->setFlipX(true);
    play::swimAcross(*fish, play::drawPath(r, !fromLeft), tuning::kSwim, fishCount);
    fish->runAction(play::swimLoop(frames.of(kind)));
}

void changeScene(Node& layer, float wait, SceneMaker next) {
    auto go = [next = std::move(next)] { engine().director().replaceScene(next, tuning::kFade); };
    if (wait > 0)
        layer.runAction(act::seq(act::delay(wait), act::call(go)));
    else
        go();
}

void press(Node* button, float scale, std::function<void()> done) {
    button->runAction(
        act::seq(act::scaleTo(0.2, scale), act::scaleTo(0.2, 1.0f), act::call([done = std::move(done)] {
                     if (done) done();
                 })));
}

}  // namespace menu
