// Scheduler: node callbacks every N seconds (with a run count and a first
// delay), once after N seconds, and every frame. Schedules end with their node.
#pragma once

#include <functional>

#include "engine/deferred_list.h"
#include "engine/node.h"

namespace eng {

class Scheduler {
public:
    void add(Node* node, ScheduleKey key, std::function<void()> fn, double interval, unsigned runs,
             double delay);
    void addUpdate(Node* node);
    void remove(Node* node, ScheduleKey key);
    bool has(const Node* node, ScheduleKey key) const;
    void removeAll(Node* node);
    void step(double dt);
    // The frame being run; schedules made during it first count time next frame.
    void setFrame(std::uint64_t frame) { frame_ = frame; }
    std::size_t size() const { return entries_.size(); }
    void clear();

private:
    struct Entry {
        Node* node = nullptr;  // null once dropped
        ScheduleKey key;
        std::function<void()> fn;  // empty for per-frame update
        double interval = 0.0;
        unsigned runsLeft = kForever;
        double untilNext = 0.0;
        bool perFrame = false;
        std::uint64_t born = 0;
    };
    std::uint64_t frame_ = 0;
    void step(Entry& e, double dt);
    DeferredList<Entry> entries_;
};

}  // namespace eng
