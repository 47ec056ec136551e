// MainQueue: work posted from any thread, run by the main loop at the start
// of the next frame. The only thread-safe entry into the engine besides Log.
// The queue is bounded: a thread that floods it waits for the main thread
// to catch up, so a flood of callbacks can neither stall the frame loop nor
// grow memory without end.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace eng {

class MainQueue {
public:
    // Tasks waiting at most; past it other threads wait (up to kMostWait each).
    static constexpr std::size_t kMostPending = 4096;

    // Any thread. The task runs on the main thread at the start of the next frame.
    void post(std::function<void()> task);
    // Main thread: runs every task posted before this call, in order.
    void drain();
    std::size_t pending() const;
    // Drops what is waiting (engine shutdown) and lets waiting threads go.
    void clear();

private:
    mutable std::mutex mutex_;
    std::condition_variable roomFreed_;
    std::vector<std::function<void()>> queue_;
    std::vector<std::function<void()>> running_;
    std::thread::id mainThread_;
    bool stalled_ = false;
};

// The process-wide queue.
MainQueue& mainQueue();
// Shorthand for mainQueue().post(task).
void runOnMainThread(std::function<void()> task);

}  // namespace eng
