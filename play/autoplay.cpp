// Owns the autoplay bot: where it taps in a play scene, and when.
#include "play/autoplay.h"

#include <memory>
#include <span>
#include <vector>

#include "engine/engine.h"
#include "engine/runner.h"
#include "model/kinds.h"
#include "play/PlayLayer.h"
#include "play/tuning.h"

using namespace eng;

namespace {

// Creatures swim between y 98 and 385; above this is the boat.
constexpr float kSeaTop = 480.0f;

// The child's box is in the layer's space, so it goes through the layer's transform first; on wide
// screens the layer is squeezed to 0.8 in x, and raw coordinates would misjudge the side edges.
bool wholeOnScreen(const Layer& layer, const Node& c) {
    Rect box = transformRect(layer.toWorld(), c.boundingBox());
    return box.minX() >= 0 && box.maxX() <= engine().view().visibleSize().width && box.minY() >= 0 &&
           box.maxY() <= kSeaTop;
}

// A point of c's box where the hit search takes c itself, not a lower kind.
std::optional<Vec2> clearPointOn(const Layer& layer, const Node& c) {
    static constexpr Vec2 kTries[] = {{0.5f, 0.5f}, {0.3f, 0.5f}, {0.7f, 0.5f}, {0.5f, 0.3f}, {0.5f, 0.7f}};
    Rect b = c.boundingBox();
    for (Vec2 f : kTries) {
        Vec2 p{b.x + b.width * f.x, b.y + b.height * f.y};
        if (play::creatureAt(layer, p) == &c) return p;
    }
    return std::nullopt;
}

std::optional<Vec2> pick(const Layer& layer, std::span<const int> kinds) {
    for (int kind : kinds) {
        // One creature stands for its kind, as in creatureAt; if it is partly off screen the whole
        // kind is passed over, even when another of it is in view.
        const Node* c = layer.childByTag(kind);
        if (!c || !wholeOnScreen(layer, *c)) continue;
        if (auto p = clearPointOn(layer, *c)) return p;
    }
    return std::nullopt;
}

// The swing count and the session's hooked kind are kept apart, so both must be clear before the
// next cast.
bool castOut(const play::PlayLayer& p) { return p.lineOut() || p.session().hookedKind != 0; }

play::PlayLayer* runningPlayLayer() {
    Scene* scene = engine().director().runningScene();
    if (!scene) return nullptr;
    for (const auto& c : scene->children())
        if (auto* p = dynamic_cast<play::PlayLayer*>(c.get())) return p;
    return nullptr;
}

}  // namespace

std::optional<Vec2> autoplayTarget(const Layer& playLayer) {
    auto* p = dynamic_cast<const play::PlayLayer*>(&playLayer);
    if (!p) return std::nullopt;
    const model::PlaySession& s = p->session();
    if (s.decided() || castOut(*p)) return std::nullopt;
    if (s.kind() == model::PlayKind::Points) {
        // The list's order is the order of preference: pick turns to a later kind only when no
        // earlier one offers a clear point.
        static const std::vector<int> kByPoints = model::fishByPoints();
        return pick(playLayer, kByPoints);
    }
    const int target[] = {s.targetKind};
    return pick(playLayer, target);
}

bool Autoplay::tap(Vec2 world) {
    liftAt_ = world;
    engine().pushTouch(InputEvent::Kind::TouchDown, liftAt_);
    liftPending_ = true;
    return true;
}

bool Autoplay::step() {
    Engine& e = engine();
    // This comes before the checks below because the touch down may itself have switched input off
    // and started the fade; the lift would otherwise stay pending.
    if (liftPending_) {
        // The finger lifts one frame after it went down.
        liftPending_ = false;
        e.pushTouch(InputEvent::Kind::TouchUp, liftAt_);
        return false;
    }
    play::PlayLayer* layer = runningPlayLayer();
    if (!layer || !e.events().enabled() || e.director().inTransition()) {
        popupSince_ = -1.0;
        return false;
    }
    if (layer->resultShown()) {
        // Let the result show a moment, then one tap leaves for the grid.
        if (popupSince_ < 0) popupSince_ = e.time();
        // With the popup first seen at 10.0 s and a wait of 1.5 s, the tap falls on the first
        // frame at 11.5 s; the epsilon keeps rounding from costing one more frame.
        if (e.time() - popupSince_ + kTimeEpsilon < tuning::kBotReadsResult) return false;
        popupSince_ = -1.0;
        Size vis = e.view().visibleSize();
        return tap({vis.width / 2, vis.height / 2});
    }
    popupSince_ = -1.0;
    auto p = autoplayTarget(*layer);
    // Targets are in layer space but the input queue takes world points; beginTouch converts back.
    return p && tap(layer->toWorldSpace(*p));
}

void autoplayInstall() {
    // The hook's copy of the pointer keeps the bot, and its pending lift and popup time, alive
    // between frames.
    auto bot = std::make_shared<Autoplay>();
    engine().addFrameHook([bot] { bot->step(); });
}

void play_register_runner_hooks() {
    runner::registerOption({"autoplay", "A bot plays the levels (with --start-level: to the level's end)",
                            true, [](const std::string&, std::string&) {
                                runner::onLaunched(autoplayInstall);
                                return true;
                            }});
}
