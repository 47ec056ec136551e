#include "menus/menu_backdrop.h"

#include <cstdio>

namespace menu {

using namespace eng;

Vec2 layerPoint(const Node& layer, const Touch& t) { return layer.toNodeSpace(t.gl()); }

void logTouchEnded(Vec2 touchPoint) { ENG_LOG("X=%3.0f y=%3.0f", touchPoint.x, touchPoint.y); }

void logTouchCancelled() { ENG_LOG("touch cancelled"); }

void setInput(bool on) { engine().events().setEnabled(on); }

void closeGate(Node* water, float seconds) { water->runAction(act::delay(seconds)); }

bool gateClosed(const Node* water) { return water->runningActions() > 0; }

Sprite* addSprite(Node& layer, const char* file, Vec2 anchor, Vec2 pos, int z) {
    auto* s = layer.add(Sprite::create(file), z);
    s->setAnchor(anchor);
    s->setPosition(pos);
    return s;
}

void scrollStrip(Node& layer, Node* strip, const BackdropStyle& style) {
    float y = strip->y();
    Node* owner = &layer;
    const BackdropStyle* s = &style;
    strip->runAction(act::seq(act::moveTo(style.firstMove, {-1024, y}),
                              act::call([owner, strip, s] { AddNextWave(*owner, strip, *s); }),
                              act::moveTo(style.secondMove, {-2048, y}), act::removeSelf()));
}

void AddNextWave(Node& layer, Node* previous, const BackdropStyle& style) {
    ENG_LOG("add Bg");
    auto next = Sprite::create("PA_WaterWaveupsidetheboat.png");
    next->setPosition(previous->boundingBox().maxX(), 433);
    Sprite* strip = layer.add(std::move(next), style.stripZ);
    strip->setAnchor({0, 0});
    scrollStrip(layer, strip, style);
}

void releaseBubble(Node& layer) {
    Random& r = rng(Stream::Main);
    int x = r.range(-100, 1200);
    int t = r.range(5, 10);
    auto* bubble = layer.add(Sprite::create("Bubble_Effect.png"), 0);
    bubble->setPosition(static_cast<float>(x), -20);
    bubble->runAction(act::seq(act::moveBy(t, {0, 476}), act::removeSelf()));
    bubble->runAction(act::seq(act::delay(t - 4), act::fadeTo(4, 50)));
}

void releaseFish(Node& layer, int& fishCount) {
    if (fishCount == 8) return;
    ++fishCount;
    Random& r = rng(Stream::Main);
    int kind = static_cast<int>(r.next() % 6) + 1;
    char file[40];
    std::snprintf(file, sizeof file, "PA_Fish_%d_1.png", kind);
    auto* fish = layer.add(Sprite::create(file), 0, kind);

    bool fromLeft = (rng(Stream::Side).next() & 1u) != 0;
    if (fromLeft) fish->setFlipX(true);
    // Start off one side, two points across the sea, end off the other side.
    static constexpr float kFromRight[4] = {1450, 850, 250, -450};
    static constexpr float kFromLeft[4] = {-300, 300, 900, 1600};
    Vec2 p[4];
    for (int i = 0; i < 4; ++i) {
        auto u = static_cast<float>(r.uniform());
        p[i].x = fromLeft ? kFromLeft[i] - 100 * u : kFromRight[i] + 100 * u;
        p[i].y = 98 + 287 * static_cast<float>(r.uniform());
    }
    fish->setPosition(p[0]);
    int* count = &fishCount;
    fish->runAction(act::seq(act::moveTo(4.5, p[1]), act::moveTo(4.5, p[2]), act::moveTo(4.5, p[3]),
                             act::call([count] { --*count; }), act::removeSelf()));

    std::snprintf(file, sizeof file, "PA_Fish_%d_%%d.png", kind);
    auto swim = Animation::fromFormat(file, 1, 12, 0.1);
    fish->runAction(act::forever(act::seq(act::animate(swim), act::animate(swim, true))));
}

void changeScene(Node& layer, float wait, SceneFactory next) {
    auto go = [next] { engine().director().replaceScene(next(), 1.0f); };
    if (wait > 0) layer.runAction(act::seq(act::delay(wait), act::call(go)));
    else go();
}

void press(Node* button, float scale) {
    button->runAction(act::seq(act::scaleTo(0.2, scale), act::scaleTo(0.2, 1.0f)));
}

}  // namespace menu
