// Scheduler: node timers and per-frame hooks, stepped once a frame.
#include "engine/scheduler.h"

#include "engine/action.h"

namespace eng {

void Scheduler::add(Node* node, ScheduleKey key, std::function<void()> fn, double interval, unsigned runs,
                    double delay) {
    remove(node, key);
    Entry e;
    e.node = node;
    e.key = key;
    e.fn = std::move(fn);
    e.interval = interval;
    e.runsLeft = runs == 0 ? 1 : runs;
    e.untilNext = delay;
    e.born = frame_;
    node->adjustScheduleCount(+1);
    entries_.add(std::move(e));
}

void Scheduler::addUpdate(Node* node) {
    ScheduleKey key = ScheduleKey::named("#update");
    if (has(node, key)) return;
    Entry e;
    e.node = node;
    e.key = key;
    e.perFrame = true;
    e.born = frame_;
    node->adjustScheduleCount(+1);
    entries_.add(std::move(e));
}

void Scheduler::remove(Node* node, ScheduleKey key) {
    entries_.forEach([&](Entry& e) {
        if (e.node == node && e.key == key) {
            e.node = nullptr;
            node->adjustScheduleCount(-1);
        }
    });
}

bool Scheduler::has(const Node* node, ScheduleKey key) const {
    return entries_.any([&](const Entry& e) { return e.node == node && e.key == key; });
}

void Scheduler::removeAll(Node* node) {
    entries_.forEach([&](Entry& e) {
        if (e.node == node) {
            e.node = nullptr;
            node->adjustScheduleCount(-1);
        }
    });
    entries_.sweep();
}

void Scheduler::step(Entry& e, double dt) {
    e.untilNext -= dt;
    // Catch up if a step spans several intervals; each run keeps its slot in
    // time, so a 1 s timer stays on whole seconds however the frames fall.
    while (e.node && e.untilNext <= kTimeEpsilon) {
        if (e.runsLeft != kForever) --e.runsLeft;
        bool last = e.runsLeft == 0;
        if (last) {
            e.node->adjustScheduleCount(-1);
            e.node = nullptr;
        } else {
            e.untilNext += e.interval > 0 ? e.interval : dt;
            if (e.interval <= 0) e.untilNext = std::max(e.untilNext, kTimeEpsilon * 2);
        }
        // Entries stay in place while stepping, so e.fn outlives the call
        // even if the callback unschedules itself.
        e.fn();
        if (e.interval <= 0) break;
    }
}

void Scheduler::step(double dt) {
    // Timers first, then per-frame hooks.
    entries_.step(
        [&](Entry& e) {
            if (e.node && !e.perFrame && e.born != frame_) step(e, dt);
        },
        [&](Entry& e) {
            if (e.node && e.perFrame && e.born != frame_) e.node->update(static_cast<float>(dt));
        });
}

void Scheduler::clear() {
    entries_.forEach([](Entry& e) {
        if (e.node) e.node->adjustScheduleCount(-1);
    });
    entries_.clear();
}

}  // namespace eng
