#include "engine/director.h"

#include <algorithm>
#include <string>

#include "engine/engine.h"

namespace eng {

void Director::runWithScene(std::unique_ptr<Scene> first) {
    if (!first) return;
    if (!running_ && !fade_.active && pending_.empty())
        running_ = std::move(first);
    else
        replaceScene(std::move(first));
}

void Director::replaceScene(std::unique_ptr<Scene> next) {
    if (next) pending_.push_back({std::move(next), 0.0f, colors::kBlack});
}

void Director::replaceScene(const SceneMaker& next, float seconds, Color colour) {
    if (!next) return;
    auto& e = Engine::get();
    if (seconds > 0) e.events().setEnabled(false);
    // Made now, so its own time runs from the ask as the fade's design has
    // it; its pictures wait for the swap, when the outgoing scene's are gone.
    e.textures().deferLoads(true);
    std::unique_ptr<Scene> scene = next();
    e.textures().deferLoads(false);
    if (!scene) {
        log().warn("The next scene could not be made: an empty one runs");
        scene = Scene::create();
    }
    pending_.push_back({std::move(scene), seconds, colour});
}

void Director::swapIn(std::unique_ptr<Scene> next) {
    // The old scene lives until the end of the frame, so a callback of its
    // own that asked for the change returns into live objects.
    if (running_) graveyard_.push_back(std::move(running_));
    running_ = std::move(next);
}

void Director::fadeIn(std::unique_ptr<Scene> next) {
    // At the change point no callback of the old scene is under way.
    auto& e = Engine::get();
    if (running_) {
        const std::string leaving = running_->className();
        graveyard_.push_back(std::move(running_));
        emptyGraveyard();
        // What the old scene loaded ahead for the scenes it leads to stays.
        e.textures().releaseUnused(leaving);
    }
    e.textures().loadDeferred();
    running_ = std::move(next);
}

void Director::begin(Pending p) {
    if (p.seconds <= 0.0f) {
        swapIn(std::move(p.scene));
        return;
    }
    // Off from the fade's own start: one queued behind another fade starts
    // in the frame the first one switched input back on.
    Engine::get().events().setEnabled(false);
    if (!running_) {
        // Nothing to fade from: show the new scene and fade it in.
        fadeIn(std::move(p.scene));
        fade_ = Fade{true, true, p.seconds, p.seconds / 2.0, p.colour, nullptr};
        return;
    }
    fade_ = Fade{true, false, p.seconds, 0.0, p.colour, std::move(p.scene)};
}

void Director::stepTransition(double dt) {
    if (fade_.active) {
        fade_.elapsed += dt;
        if (!fade_.swapped && fade_.elapsed + kTimeEpsilon >= fade_.duration / 2.0) {
            fade_.swapped = true;
            fadeIn(std::move(fade_.incoming));
        }
        if (fade_.elapsed + kTimeEpsilon >= fade_.duration) {
            fade_.active = false;
            Engine::get().events().setEnabled(true);
        }
    }
    // A change asked for during a fade waits for the fade to end.
    while (!fade_.active && !pending_.empty()) {
        Pending p = std::move(pending_.front());
        pending_.erase(pending_.begin());
        begin(std::move(p));
    }
}

std::uint8_t Director::overlayAlpha() const {
    if (!fade_.active || fade_.duration <= 0) return 0;
    double half = fade_.duration / 2.0;
    double a = fade_.elapsed < half ? fade_.elapsed / half : (fade_.duration - fade_.elapsed) / half;
    return static_cast<std::uint8_t>(std::clamp(a, 0.0, 1.0) * 255.0 + 0.5);
}

void Director::emptyGraveyard() {
    // Destroying a node may bury more (a dying scene's detached children).
    while (!graveyard_.empty()) {
        auto dead = std::move(graveyard_);
        graveyard_.clear();
        dead.clear();
    }
}

void Director::reset() {
    pending_.clear();
    fade_ = Fade{};
    running_.reset();
    emptyGraveyard();
    paused_ = false;
}

}  // namespace eng
