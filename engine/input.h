// Input: a queue of plain events (touches, keys, lifecycle) and the
// dispatcher that hands them to listeners of nodes in the running scene.
// Tests, the replay runner and other threads push into the queue; the main
// loop drains it once a frame.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/geometry.h"

namespace eng {

class Node;

// The back key is 6 on every platform; Escape maps to it on desktop.
enum class KeyCode : int { Unknown = 0, Back = 6, Menu = 15, Other = 1000 };

// One touch, in view coordinates (pixels of the frame, origin top-left).
struct Touch {
    int id = 0;
    Vec2 view;
    // The same point in GL (design) coordinates, origin bottom-left.
    Vec2 gl() const;
};

struct InputEvent {
    enum class Kind {
        TouchDown,
        TouchMove,
        TouchUp,
        TouchCancel,
        KeyDown,
        KeyUp,
        Background,
        Foreground,
        Quit,
        // The drawing surface was lost (every texture with it) or is back;
        // the engine drops and remakes its textures.
        SurfaceLost,
        SurfaceRestored,
        // Seen but not in front (a dialog over the game, another app's
        // sound), and in front again.
        FocusLost,
        FocusGained,
    };
    Kind kind = Kind::TouchDown;
    Vec2 view;  // touches
    KeyCode key = KeyCode::Unknown;
};

class InputQueue {
public:
    void push(const InputEvent& e);  // any thread
    // Main thread: moves queued events into out (cleared first).
    void take(std::vector<InputEvent>& out);

private:
    std::mutex mutex_;
    std::vector<InputEvent> events_;
};

struct TouchListener {
    std::function<bool(const Touch&)> began;  // true claims the touch
    std::function<void(const Touch&)> moved;
    std::function<void(const Touch&)> ended;
    std::function<void(const Touch&)> cancelled;
    bool swallow = false;
};

struct KeyListener {
    std::function<void(KeyCode)> pressed;
    std::function<void(KeyCode)> released;
};

// Routes touches and keys to listeners with scene-graph priority: the node
// drawn on top is asked first. Only nodes in the running scene receive them.
class EventDispatcher {
public:
    void addTouch(Node* node, TouchListener l);
    void addKey(Node* node, KeyListener l);
    void removeAll(Node* node);

    // One switch for all dispatch; events while off are dropped.
    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }

    void dispatchTouch(InputEvent::Kind kind, Vec2 view);
    void dispatchKey(InputEvent::Kind kind, KeyCode key);
    std::size_t size() const { return touch_.size() + keys_.size(); }
    void clear();

private:
    struct TouchEntry {
        Node* node = nullptr;
        // Held by pointer so a handler that adds listeners can't move it.
        std::unique_ptr<TouchListener> l;
        unsigned id = 0;
        bool claimed = false;
    };
    struct KeyEntry {
        Node* node = nullptr;
        std::unique_ptr<KeyListener> l;
        unsigned id = 0;
    };
    // Listener ids of the running scene, top-most first.
    void orderedTouch(std::vector<unsigned>& out);
    TouchEntry* findTouch(unsigned id);
    void compact();

    std::vector<TouchEntry> touch_;
    std::vector<KeyEntry> keys_;
    std::vector<unsigned> order_;
    unsigned nextId_ = 1;
    int depth_ = 0;  // > 0 while dispatching: removals are deferred
    bool enabled_ = true;
};

}  // namespace eng
