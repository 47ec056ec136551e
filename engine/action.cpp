// Actions: the timed changes of a node, and the manager that steps them.
#include "engine/action.h"

#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/texture.h"

namespace eng {

// ActionManager::step clears this flag before and after each action it steps, so the answer
// concerns the action being stepped right now.
bool Action::stopped() { return Engine::get().actions().currentStopped(); }

// ---- Timed ----

void Timed::start(Node* target) {
    Action::start(target);
    elapsed_ = 0.0;
}

// Example: with a duration of 0.5 and 0.49 elapsed, a step of 0.02 reaches 0.51, sets the end
// state and hands back 0.01. If rounding leaves the sum a hair under 0.5, the slack still ends it
// and the leftover is clamped to 0, since a negative result would mean "still running".
double Timed::step(double dt) {
    elapsed_ += dt;
    if (elapsed_ + kTimeEpsilon >= duration_) {
        // Exactly 1, not elapsed over duration, so a late frame cannot carry the node past its end
        // value.
        update(1.0);
        return std::max(0.0, elapsed_ - duration_);
    }
    update(duration_ > 0 ? elapsed_ / duration_ : 1.0);
    return -1.0;
}

namespace {

// Places the node from its position at start() plus a share of the way, so rounding does not add
// up over frames. Anything else that moves the node meanwhile is overwritten at the next update.
class MoveTo : public Timed {
public:
    MoveTo(double d, Vec2 to, bool relative) : Timed(d), to_(to), relative_(relative) {}
    void start(Node* t) override {
        Timed::start(t);
        from_ = t->position();
        // From (10, 0) with to_ (30, 0), the absolute move travels 20 and the relative one 30. A
        // repeated relative move starts again from where the last round ended.
        delta_ = relative_ ? to_ : to_ - from_;
    }
    void update(double t) override {
        target_->setPosition(from_.x + delta_.x * static_cast<float>(t),
                             from_.y + delta_.y * static_cast<float>(t));
    }

private:
    Vec2 to_, from_, delta_;
    bool relative_;
};

// A straight line from start to end with a parabola added to y for each jump.
class JumpTo : public Timed {
public:
    JumpTo(double d, Vec2 to, float h, int jumps) : Timed(d), to_(to), height_(h), jumps_(jumps) {}
    void start(Node* t) override {
        Timed::start(t);
        from_ = t->position();
    }
    void update(double t) override {
        // frac is the progress within the current jump: with 2 jumps, t = 0.25 gives 0.5, and the
        // arc below is then height_ * 4 * 0.5 * 0.5, the full height.
        double frac = std::fmod(t * jumps_, 1.0);
        // An ease may pass t above 1; past the end the arc stays flat and only the straight line
        // overshoots.
        if (t >= 1.0) frac = 0.0;
        double arc = height_ * 4.0 * frac * (1.0 - frac);
        Vec2 d = to_ - from_;
        target_->setPosition(from_.x + d.x * static_cast<float>(t),
                             from_.y + d.y * static_cast<float>(t) + static_cast<float>(arc));
    }

private:
    Vec2 to_, from_;
    float height_;
    int jumps_;
};

class RotateTo : public Timed {
public:
    RotateTo(double d, float deg, bool relative) : Timed(d), to_(deg), relative_(relative) {}
    void start(Node* t) override {
        Timed::start(t);
        from_ = t->rotation();
        if (relative_) {
            delta_ = to_;
        } else {
            // Through the smaller angle: the difference folded into (-180, 180].
            float diff = std::fmod(to_ - from_, 360.0f);
            // From 350 to 10 the difference is -340, which becomes +20: the node turns forward and
            // the last angle set is 370, not 10. A half turn of -180 becomes +180.
            if (diff > 180.0f) diff -= 360.0f;
            if (diff <= -180.0f) diff += 360.0f;
            delta_ = diff;
        }
    }
    void update(double t) override { target_->setRotation(from_ + delta_ * static_cast<float>(t)); }

private:
    float to_, from_ = 0, delta_ = 0;
    bool relative_;
};

class ScaleTo : public Timed {
public:
    ScaleTo(double d, float sx, float sy) : Timed(d), tx_(sx), ty_(sy) {}
    void start(Node* t) override {
        Timed::start(t);
        fx_ = t->scaleX();
        fy_ = t->scaleY();
    }
    void update(double t) override {
        auto f = static_cast<float>(t);
        target_->setScale(fx_ + (tx_ - fx_) * f, fy_ + (ty_ - fy_) * f);
    }

private:
    float tx_, ty_, fx_ = 1, fy_ = 1;
};

class FadeTo : public Timed {
public:
    FadeTo(double d, float o) : Timed(d), to_(o) {}
    void start(Node* t) override {
        Timed::start(t);
        from_ = t->opacity();
    }
    void update(double t) override { target_->setOpacity(from_ + (to_ - from_) * static_cast<float>(t)); }

private:
    float to_, from_ = 255;
};

class Delay : public Timed {
public:
    using Timed::Timed;
    void update(double) override {}
};

class Animate : public Timed {
public:
    // The base is initialised before the members, so the length is read from a before it is moved
    // into anim_. A null animation gets length 0 and ends at its first step.
    Animate(std::shared_ptr<const Animation> a, bool reverse)
        : Timed(a ? a->perFrame * static_cast<double>(a->frames.size()) : 0.0),
          anim_(std::move(a)),
          reverse_(reverse) {}
    void update(double t) override {
        if (!anim_ || anim_->frames.empty()) return;
        // On a target that is not a Sprite the animation shows nothing but still takes its full
        // time.
        auto* sprite = dynamic_cast<Sprite*>(target_);
        if (!sprite) return;
        auto n = static_cast<int>(anim_->frames.size());
        // The slack keeps a product such as 1.9999999 from showing the earlier frame. With 4
        // frames, t = 0.5 gives index 2; t = 1 gives 4, which the clamp turns into the last frame,
        // 3.
        int i = static_cast<int>(std::floor(t * n + 1e-6));
        if (i >= n) i = n - 1;
        if (i < 0) i = 0;
        if (reverse_) i = n - 1 - i;
        // Several updates usually fall within one picture; the texture is set again just when the
        // index changes.
        if (i == shown_) return;
        shown_ = i;
        sprite->setTexture(anim_->frames[i], anim_->files[i]);
    }
    void start(Node* t) override {
        Timed::start(t);
        // Forgets the last index, so a new start sets its picture even if other code has changed
        // the sprite's texture since.
        shown_ = -1;
    }

private:
    std::shared_ptr<const Animation> anim_;
    bool reverse_;
    int shown_ = -1;
};

// Bends the progress of another timed action. The inner action gets start() and update() but never
// step(): this wrapper's clock drives it, over the length read at construction.
class EaseBackOut : public Timed {
public:
    explicit EaseBackOut(std::unique_ptr<Timed> inner) : Timed(inner->duration()), inner_(std::move(inner)) {}
    void start(Node* t) override {
        Timed::start(t);
        inner_->start(t);
    }
    void update(double t) override {
        constexpr double s = 1.70158;
        double u = t - 1.0;
        // Runs from 0 at t = 0 to 1 at t = 1, but above 1 on the way: at t = 0.5, u is -0.5 and
        // the result is about 1.088.
        inner_->update(u * u * ((s + 1) * u + s) + 1.0);
    }

private:
    std::unique_ptr<Timed> inner_;
};

// Takes no time: it runs its function once and hands the whole dt back, so a sequence goes on to
// its next step in the same frame.
class Instant : public Action {
public:
    explicit Instant(std::function<void(Node*)> fn) : fn_(std::move(fn)) {}
    double step(double dt) override {
        // The function may remove or destroy the target, so target_ is not used after this call.
        fn_(target_);
        return dt;
    }
    double duration() const override { return 0.0; }

private:
    std::function<void(Node*)> fn_;
};

class Sequence : public Action {
public:
    explicit Sequence(std::vector<ActionPtr> s) : steps_(std::move(s)) {
        for (auto& a : steps_) total_ += a->duration();
    }
    void start(Node* t) override {
        Action::start(t);
        index_ = 0;
        if (!steps_.empty()) steps_[0]->start(t);
    }
    double step(double dt) override {
        // One frame may finish several steps: a delay of 0.01 given 0.016 passes 0.006 on to the
        // step after it. An empty sequence returns all of dt at once.
        while (index_ < steps_.size()) {
            double left = steps_[index_]->step(dt);
            // This test must come before the next start(), which would read a node that may
            // already be gone.
            if (stopped() || left < 0) return -1.0;
            dt = left;
            // Started just before its first step, so it takes its starting values from what the
            // earlier steps left.
            if (++index_ < steps_.size()) steps_[index_]->start(target_);
        }
        return dt;
    }
    double duration() const override { return total_; }

private:
    std::vector<ActionPtr> steps_;
    std::size_t index_ = 0;
    double total_ = 0.0;
};

class Spawn : public Action {
public:
    explicit Spawn(std::vector<ActionPtr> p) : parts_(std::move(p)), done_(parts_.size(), false) {
        for (auto& a : parts_) total_ = std::max(total_, a->duration());
    }
    void start(Node* t) override {
        Action::start(t);
        elapsed_ = 0.0;
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            done_[i] = false;
            parts_[i]->start(t);
        }
    }
    // Every unfinished part gets the same full dt. Finished parts are skipped, because stepping
    // them again would run an instant's function a second time.
    double step(double dt) override {
        elapsed_ += dt;
        bool all = true;
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            if (done_[i]) continue;
            bool finished = parts_[i]->step(dt) >= 0;
            // Checked after each part, before the next one can touch a stopped node.
            if (stopped()) return -1.0;
            if (finished)
                done_[i] = true;
            else
                all = false;
        }
        if (!all) return -1.0;
        // The leftover is counted from the longest part, not from the last to return: parts of 0.2
        // and 0.5 at 0.51 elapsed leave 0.01.
        return std::max(0.0, elapsed_ - total_);
    }
    double duration() const override { return total_; }

private:
    std::vector<ActionPtr> parts_;
    std::vector<bool> done_;
    double total_ = 0.0;
    double elapsed_ = 0.0;
};

class Repeat : public Action {
public:
    Repeat(ActionPtr inner, unsigned times, bool forever)
        : inner_(std::move(inner)), times_(times), forever_(forever) {}
    void start(Node* t) override {
        Action::start(t);
        done_ = 0;
        inner_->start(t);
    }
    double step(double dt) override {
        // Zero rounds: the inner action has been started but is never stepped, and all the time
        // goes back.
        if (!forever_ && times_ == 0) return dt;
        // Short rounds can finish several times in one frame: an inner length of 0.01 given 0.035
        // completes three rounds and begins a fourth with 0.005.
        for (;;) {
            double left = inner_->step(dt);
            if (stopped() || left < 0) return -1.0;
            ++done_;
            if (!forever_ && done_ >= times_) return left;
            // An inner action of no length would spin for ever: wait a frame.
            if (inner_->duration() <= 0.0) {
                // So a counted repeat of an instant runs once a frame and spans several frames,
                // although its duration() is 0.
                inner_->start(target_);
                return -1.0;
            }
            dt = left;
            inner_->start(target_);
        }
    }
    double duration() const override {
        if (forever_) return std::numeric_limits<double>::infinity();
        return inner_->duration() * times_;
    }

private:
    ActionPtr inner_;
    unsigned times_;
    bool forever_;
    std::uint64_t done_ = 0;
};

}  // namespace

// Both ends are included; first above last gives an empty animation, which Animate plays as zero
// length. files and frames grow together, since Animate uses one index for both.
std::shared_ptr<const Animation> Animation::fromFormat(const std::string& format, int first, int last,
                                                       double perFrame) {
    auto a = std::make_shared<Animation>();
    a->perFrame = perFrame;
    char buf[512];
    for (int i = first; i <= last; ++i) {
        std::snprintf(buf, sizeof buf, format.c_str(), i);
        a->files.emplace_back(buf);
        a->frames.push_back(Engine::get().textures().get(buf));
    }
    return a;
}

namespace act {

ActionPtr moveTo(double d, Vec2 to) { return std::make_unique<MoveTo>(d, to, false); }
ActionPtr moveBy(double d, Vec2 by) { return std::make_unique<MoveTo>(d, by, true); }
ActionPtr jumpTo(double d, Vec2 to, float h, int jumps) { return std::make_unique<JumpTo>(d, to, h, jumps); }
ActionPtr rotateTo(double d, float deg) { return std::make_unique<RotateTo>(d, deg, false); }
ActionPtr rotateBy(double d, float deg) { return std::make_unique<RotateTo>(d, deg, true); }
ActionPtr scaleTo(double d, float s) { return std::make_unique<ScaleTo>(d, s, s); }
ActionPtr scaleTo(double d, float sx, float sy) { return std::make_unique<ScaleTo>(d, sx, sy); }
ActionPtr fadeTo(double d, float o) { return std::make_unique<FadeTo>(d, o); }
ActionPtr delay(double d) { return std::make_unique<Delay>(d); }
ActionPtr call(std::function<void()> fn) {
    return std::make_unique<Instant>([f = std::move(fn)](Node*) { f(); });
}
ActionPtr removeSelf() {
    return std::make_unique<Instant>([](Node* n) { n->removeFromParent(true); });
}
ActionPtr show() {
    return std::make_unique<Instant>([](Node* n) { n->setVisible(true); });
}
ActionPtr hide() {
    return std::make_unique<Instant>([](Node* n) { n->setVisible(false); });
}
ActionPtr animate(std::shared_ptr<const Animation> anim, bool reverse) {
    return std::make_unique<Animate>(std::move(anim), reverse);
}
ActionPtr easeBackOut(std::unique_ptr<Timed> inner) {
    return std::make_unique<EaseBackOut>(std::move(inner));
}
ActionPtr easeBackOut(ActionPtr inner) {
    auto* timed = dynamic_cast<Timed*>(inner.get());
    // Anything without a progress curve, such as a sequence, comes back unchanged and plays
    // without the ease.
    if (!timed) return inner;
    // Ownership leaves inner before the new pointer takes it, so the object is not deleted twice.
    inner.release();
    return std::make_unique<EaseBackOut>(std::unique_ptr<Timed>(timed));
}
ActionPtr repeat(ActionPtr inner, unsigned times) {
    return std::make_unique<Repeat>(std::move(inner), times, false);
}
ActionPtr forever(ActionPtr inner) { return std::make_unique<Repeat>(std::move(inner), 0, true); }
ActionPtr sequence(std::vector<ActionPtr> steps) { return std::make_unique<Sequence>(std::move(steps)); }
ActionPtr spawn(std::vector<ActionPtr> parts) { return std::make_unique<Spawn>(std::move(parts)); }

}  // namespace act

// ---- ActionManager ----

void ActionManager::add(Node* node, ActionPtr action) {
    // Starting values are taken now, although the first step comes in a later frame.
    action->start(node);
    // Each +1 is matched by one -1, in removeAll(), step() or clear(), whichever drops the entry.
    node->adjustActionCount(+1);
    entries_.add({node, std::move(action), frame_});
}

void ActionManager::removeAll(Node* node) {
    // Tells the composites now on the call stack, through Action::stopped(), that their target is
    // off limits.
    if (entries_.stepping() && node == current_) currentStopped_ = true;
    entries_.forEach([node](Entry& e) {
        if (e.node == node) {
            e.node = nullptr;
            node->adjustActionCount(-1);
        }
    });
    entries_.sweep();
}

void ActionManager::step(double dt) {
    entries_.step([&](Entry& e) {
        // Skips dropped entries and those added in this same frame, so an action created by a
        // callback waits for the next one.
        if (!e.node || e.born == frame_) return;
        Node* node = e.node;
        current_ = node;
        currentStopped_ = false;
        double left = e.action->step(dt);
        // Copied before the reset below. When it is set, removeAll() has already lowered the
        // node's count, and doing so again would count the entry twice.
        bool stoppedNow = currentStopped_;
        current_ = nullptr;
        currentStopped_ = false;
        // A stopped node may be gone: only a live entry is touched.
        if (left >= 0 && !stoppedNow && e.node) {
            e.node = nullptr;
            node->adjustActionCount(-1);
        }
    });
}

void ActionManager::clear() {
    entries_.forEach([](Entry& e) {
        // Dropped entries have a null node and were already counted down.
        if (e.node) e.node->adjustActionCount(-1);
    });
    entries_.clear();
}

}  // namespace eng
