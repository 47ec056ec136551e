// MainQueue: work posted from any thread, run by the main loop at the start
// of the next frame. The only thread-safe entry into the engine besides Log.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace eng {

class MainQueue {
public:
    // Any thread. The task runs on the main thread at the start of the next frame.
    void post(std::function<void()> task);
    // Main thread: runs every task posted before this call, in order.
    void drain();
    std::size_t pending() const;
    // Drops what is waiting (engine shutdown).
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
    std::vector<std::function<void()>> running_;
};

// The process-wide queue.
MainQueue& mainQueue();
// Shorthand for mainQueue().post(task).
void runOnMainThread(std::function<void()> task);

}  // namespace eng
