// Actions: timed changes of a node, stepped by the director's ActionManager
// with the frame's time step. A step hands back the time it did not use, so
// a sequence carries leftover time into its next step and never drifts.
// Actions end with their node: stopping, cleanup or destruction drops them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/deferred_list.h"
#include "engine/geometry.h"

namespace eng {

class Node;
class Texture;

// Time comparisons allow this much slack, so 30 steps of 1/60 s reach 0.5 s.
inline constexpr double kTimeEpsilon = 1e-6;

class Action {
public:
    virtual ~Action() = default;
    // Called before the first step, and again by repeats to start over.
    virtual void start(Node* target) { target_ = target; }
    // Advances by dt seconds. Returns the unused time (>= 0) when the action
    // finished during this step, or a negative value while it still runs.
    virtual double step(double dt) = 0;
    // Total length in seconds; infinity for forever.
    virtual double duration() const = 0;

protected:
    // True once the action being stepped had its node stopped (stopAllActions,
    // removeSelf, destruction): composites must not touch the target again.
    static bool stopped();
    Node* target_ = nullptr;
};

using ActionPtr = std::unique_ptr<Action>;

// An action over a fixed duration that maps progress t in [0, 1].
class Timed : public Action {
public:
    explicit Timed(double d) : duration_(d < 0 ? 0 : d) {}
    void start(Node* target) override;
    double step(double dt) override;
    double duration() const override { return duration_; }
    // Progress 0..1 (an ease may overshoot it).
    virtual void update(double t) = 0;

protected:
    double duration_;
    double elapsed_ = 0.0;
};

// A sequence of frames from image files.
struct Animation {
    std::vector<std::shared_ptr<Texture>> frames;
    std::vector<std::string> files;
    double perFrame = 0.1;
    // Frames from a format with one %d over [first, last], e.g. "Fish_%d.png".
    static std::shared_ptr<const Animation> fromFormat(const std::string& format, int first, int last,
                                                       double perFrame);
};

namespace act {

ActionPtr moveTo(double d, Vec2 to);
ActionPtr moveBy(double d, Vec2 by);
// Arc of the given height, jumps times, ending at to.
ActionPtr jumpTo(double d, Vec2 to, float height, int jumps);
// Turns through the smaller angle to deg.
ActionPtr rotateTo(double d, float deg);
ActionPtr rotateBy(double d, float deg);
ActionPtr scaleTo(double d, float s);
ActionPtr scaleTo(double d, float sx, float sy);
// Opacity 0..255.
ActionPtr fadeTo(double d, float opacity);
ActionPtr delay(double d);
ActionPtr call(std::function<void()> fn);
// Removes the target from its parent (with cleanup) at this point.
ActionPtr removeSelf();
ActionPtr show();
ActionPtr hide();
ActionPtr animate(std::shared_ptr<const Animation> anim, bool reverse = false);
// Wraps a timed action in an ease-back-out curve (overshoots, then settles).
ActionPtr easeBackOut(std::unique_ptr<Timed> inner);
ActionPtr easeBackOut(ActionPtr inner);  // inner must be a Timed
ActionPtr repeat(ActionPtr inner, unsigned times);
ActionPtr forever(ActionPtr inner);
ActionPtr sequence(std::vector<ActionPtr> steps);
ActionPtr spawn(std::vector<ActionPtr> parts);

// seq(a, b, c) and together(a, b): the variadic forms.
template <class... A>
ActionPtr seq(A&&... a) {
    std::vector<ActionPtr> v;
    v.reserve(sizeof...(a));
    (v.push_back(std::forward<A>(a)), ...);
    return sequence(std::move(v));
}
template <class... A>
ActionPtr together(A&&... a) {
    std::vector<ActionPtr> v;
    v.reserve(sizeof...(a));
    (v.push_back(std::forward<A>(a)), ...);
    return spawn(std::move(v));
}

}  // namespace act

// Owns every running action, with its node. Stepped once a frame.
class ActionManager {
public:
    void add(Node* node, ActionPtr action);
    void removeAll(Node* node);
    // Advances every action made before this frame began.
    void step(double dt);
    // The frame being run; actions made during it first advance next frame.
    void setFrame(std::uint64_t frame) { frame_ = frame; }
    std::size_t size() const { return entries_.size(); }
    void clear();
    // See Action::stopped().
    bool currentStopped() const { return currentStopped_; }

private:
    struct Entry {
        Node* node = nullptr;  // null once dropped
        ActionPtr action;
        std::uint64_t born = 0;
    };
    const Node* current_ = nullptr;
    bool currentStopped_ = false;
    std::uint64_t frame_ = 0;
    DeferredList<Entry> entries_;
};

}  // namespace eng
