/*
 * Queues input events and hands touches and keys to the listeners registered on scene nodes. A
 * touch down collects listener ids from the running scene, top-most first, and offers the touch to
 * each in turn; the move, lift or cancel that follows goes to those that claimed it. Handlers may
 * add or remove listeners while a dispatch runs, so the loops hold ids rather than entries, and a
 * removed entry is blanked at once but erased when the outermost dispatch ends.
 */
#include "engine/input.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/node.h"

namespace eng {

Vec2 Touch::gl() const { return Engine::get().viewToGL(view); }

void InputQueue::push(const InputEvent& e) {
    std::lock_guard lock(mutex_);
    events_.push_back(e);
}

void InputQueue::take(std::vector<InputEvent>& out) {
    out.clear();
    std::lock_guard lock(mutex_);
    // Swapping keeps the lock short and gives out's old capacity back to the queue.
    out.swap(events_);
}

void EventDispatcher::addTouch(Node* node, TouchListener l) {
    node->adjustListenerCount(+1);
    touch_.push_back({node, std::make_unique<TouchListener>(std::move(l)), nextId_++, false});
}

void EventDispatcher::addKey(Node* node, KeyListener l) {
    node->adjustListenerCount(+1);
    keys_.push_back({node, std::make_unique<KeyListener>(std::move(l)), nextId_++});
}

void EventDispatcher::removeAll(Node* node) {
    for (auto& e : touch_)
        if (e.node == node) {
            // Blanked, not erased: the handler now running may belong to this entry, and its
            // functions must outlive the call.
            e.node = nullptr;
            node->adjustListenerCount(-1);
        }
    for (auto& e : keys_)
        if (e.node == node) {
            e.node = nullptr;
            node->adjustListenerCount(-1);
        }
    if (depth_ == 0) compact();
}

void EventDispatcher::compact() {
    std::erase_if(touch_, [](const TouchEntry& e) { return e.node == nullptr; });
    std::erase_if(keys_, [](const KeyEntry& e) { return e.node == nullptr; });
}

EventDispatcher::TouchEntry* EventDispatcher::findTouch(unsigned id) {
    for (auto& e : touch_)
        if (e.id == id) return e.node ? &e : nullptr;
    return nullptr;
}

void EventDispatcher::orderedTouch(std::vector<unsigned>& out) {
    // Walk the running scene in drawing order; the last drawn is asked first.
    out.clear();
    Scene* scene = Engine::get().director().runningScene();
    if (!scene) return;
    // Iterative visit matching the renderer: negative z, self, the rest.
    struct Frame {
        const Node* n;
        std::size_t i;
        bool selfDone;
        int global;
    };
    std::vector<Frame> stack;
    std::vector<std::pair<int, Node*>> drawn;  // (global order, node) as drawn
    stack.push_back({scene, 0, false, scene->globalZ()});
    while (!stack.empty()) {
        Frame& f = stack.back();
        const auto& ch = f.n->children();
        // Relies on children() being sorted by ascending localZ: the node itself comes before its
        // first child with z >= 0. Children at -1 and 2 are drawn as -1, self, 2, so a touch asks
        // 2, self, -1.
        if (!f.selfDone && (f.i >= ch.size() || ch[f.i]->localZ() >= 0)) {
            f.selfDone = true;
            if (f.n->listenerCount() > 0) drawn.emplace_back(f.global, const_cast<Node*>(f.n));
            continue;
        }
        if (f.i < ch.size()) {
            const Node* c = ch[f.i++].get();
            // A globalZ of 0 inherits: under a parent at 5, a child at 0 sorts as 5 and a child at
            // 3 as 3. f must not be used after the push_back below, which may move the stack.
            int global = c->globalZ() != 0 ? c->globalZ() : f.global;
            stack.push_back({c, 0, false, global});
            continue;
        }
        stack.pop_back();
    }
    // The same order as the renderer: by global order, then as drawn.
    std::stable_sort(drawn.begin(), drawn.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Backwards over the nodes, but several listeners on one node keep the order they were added
    // in.
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it)
        for (auto& e : touch_)
            if (e.node == it->second) out.push_back(e.id);
}

void EventDispatcher::dispatchTouch(InputEvent::Kind kind, Vec2 view) {
    // Off means off: not even the lift of a touch claimed before (scenes
    // switch input off in their touch handlers and expect silence).
    if (!enabled_) return;
    ++depth_;
    Touch t{0, view};
    if (kind == InputEvent::Kind::TouchDown) {
        for (auto& e : touch_) e.claimed = false;
        orderedTouch(order_);
        for (unsigned id : order_) {
            TouchEntry* e = findTouch(id);
            // Without began a listener can't claim, so it gets no move or lift either.
            if (!e || !e->l->began) continue;
            TouchListener* l = e->l.get();  // stable while dispatching
            bool claimed = l->began(t);
            bool swallow = l->swallow;
            // The handler may have added listeners: look the entry up again.
            if ((e = findTouch(id)) != nullptr) e->claimed = claimed;
            // Both are needed to stop: a claim without swallow lets listeners further down claim
            // the same touch too.
            if (claimed && swallow) break;
            if (!enabled_) break;  // the handler switched input off
        }
    } else {
        order_.clear();
        for (auto& e : touch_)
            if (e.claimed && e.node) order_.push_back(e.id);
        for (unsigned id : order_) {
            TouchEntry* e = findTouch(id);
            if (!e) continue;
            TouchListener* l = e->l.get();
            const auto& fn = kind == InputEvent::Kind::TouchMove ? l->moved
                             : kind == InputEvent::Kind::TouchUp ? l->ended
                                                                 : l->cancelled;
            // Cleared before the call, since the handler may add listeners and so leave e
            // dangling.
            if (kind != InputEvent::Kind::TouchMove) e->claimed = false;
            if (fn) fn(t);
        }
    }
    if (--depth_ == 0) compact();
}

void EventDispatcher::dispatchKey(InputEvent::Kind kind, KeyCode key) {
    if (!enabled_) return;
    ++depth_;
    Scene* scene = Engine::get().director().runningScene();
    order_.clear();
    // Keys go out in the order listeners were added, not in drawing order; a listener added by a
    // handler waits for the next key.
    for (auto& e : keys_)
        if (e.node && e.node->root() == scene) order_.push_back(e.id);
    for (unsigned id : order_) {
        KeyEntry* e = nullptr;
        for (auto& k : keys_)
            if (k.id == id && k.node) e = &k;
        if (!e) continue;
        KeyListener* l = e->l.get();
        const auto& fn = kind == InputEvent::Kind::KeyDown ? l->pressed : l->released;
        if (fn) fn(key);
        if (!enabled_) break;
    }
    if (--depth_ == 0) compact();
}

void EventDispatcher::clear() {
    // Entries with a null node were already discounted by removeAll.
    for (auto& e : touch_)
        if (e.node) e.node->adjustListenerCount(-1);
    for (auto& e : keys_)
        if (e.node) e.node->adjustListenerCount(-1);
    touch_.clear();
    keys_.clear();
}

}  // namespace eng
