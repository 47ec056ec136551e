// DeferredList: the entries of a per-frame manager (actions, schedules),
// stepped in place. Entries added during a step wait in a side list and join
// after it, so a step never sees its vector grow or move. An entry is dropped
// by nulling its `node`; dropped entries are swept after a step, or at once
// when sweep() is called outside one.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace eng {

template <class Entry>
class DeferredList {
public:
    // Appends now, or after the running step when called during one.
    void add(Entry e) { (stepping_ ? incoming_ : entries_).push_back(std::move(e)); }

    // f(entry) for every entry, dropped ones and those waiting to join included.
    template <class F>
    void forEach(F&& f) {
        for (auto& e : entries_) f(e);
        for (auto& e : incoming_) f(e);
    }
    // True if pred(entry) holds for any entry (as forEach, dropped ones included).
    template <class P>
    bool any(P&& pred) const {
        for (const auto* v : {&entries_, &incoming_})
            for (const auto& e : *v)
                if (pred(e)) return true;
        return false;
    }

    // One step: each pass runs f(entry) over the entries there when the step
    // began, in order; a pass may add, drop or look at entries. Afterwards the
    // dropped entries go and the waiting ones join.
    template <class... Pass>
    void step(Pass&&... pass) {
        stepping_ = true;
        (visit(pass), ...);
        stepping_ = false;
        std::erase_if(entries_, dropped);
        for (auto& e : incoming_)
            if (!dropped(e)) entries_.push_back(std::move(e));
        incoming_.clear();
    }

    // Removes dropped entries now; during a step the step's end does it.
    void sweep() {
        if (stepping_) return;
        std::erase_if(entries_, dropped);
        std::erase_if(incoming_, dropped);
    }

    bool stepping() const { return stepping_; }
    std::size_t size() const { return entries_.size() + incoming_.size(); }
    void clear() {
        entries_.clear();
        incoming_.clear();
    }

private:
    static bool dropped(const Entry& e) { return e.node == nullptr; }
    // By index: the vector does not grow during a step, but a pass may clear it.
    template <class F>
    void visit(F& f) {
        for (std::size_t i = 0; i < entries_.size(); ++i) f(entries_[i]);
    }

    std::vector<Entry> entries_;
    std::vector<Entry> incoming_;  // added during a step; joined after it
    bool stepping_ = false;
};

}  // namespace eng
