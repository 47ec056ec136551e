#include "engine/scheduler.h"

#include "engine/action.h"

namespace eng {

void Scheduler::add(Node* node, ScheduleKey key, std::function<void()> fn, double interval,
                    unsigned runs, double delay) {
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
    (stepping_ ? incoming_ : entries_).push_back(std::move(e));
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
    (stepping_ ? incoming_ : entries_).push_back(std::move(e));
}

void Scheduler::remove(Node* node, ScheduleKey key) {
    for (auto* v : {&entries_, &incoming_})
        for (auto& e : *v)
            if (e.node == node && e.key == key) {
                e.node = nullptr;
                node->adjustScheduleCount(-1);
            }
}

bool Scheduler::has(const Node* node, ScheduleKey key) const {
    for (const auto* v : {&entries_, &incoming_})
        for (const auto& e : *v)
            if (e.node == node && e.key == key) return true;
    return false;
}

void Scheduler::removeAll(Node* node) {
    for (auto* v : {&entries_, &incoming_})
        for (auto& e : *v)
            if (e.node == node) {
                e.node = nullptr;
                node->adjustScheduleCount(-1);
            }
    if (!stepping_) std::erase_if(entries_, [](const Entry& e) { return e.node == nullptr; });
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
    stepping_ = true;
    // Timers first, then per-frame hooks.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].node && !entries_[i].perFrame && entries_[i].born != frame_) step(entries_[i], dt);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.node && e.perFrame && e.born != frame_) e.node->update(static_cast<float>(dt));
    }
    stepping_ = false;
    std::erase_if(entries_, [](const Entry& e) { return e.node == nullptr; });
    for (auto& e : incoming_)
        if (e.node) entries_.push_back(std::move(e));
    incoming_.clear();
}

void Scheduler::clear() {
    for (auto* v : {&entries_, &incoming_})
        for (auto& e : *v)
            if (e.node) e.node->adjustScheduleCount(-1);
    entries_.clear();
    incoming_.clear();
}

}  // namespace eng
