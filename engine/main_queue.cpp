// The main-thread queue: posting from any thread, the bound, and the drain.
#include "engine/main_queue.h"

#include <algorithm>
#include <chrono>

namespace eng {

namespace {
// Long enough to slow a flood to the frame rate, short enough that a
// poster never hangs when no frames run (tests, shutdown).
constexpr auto kMostWait = std::chrono::milliseconds(100);
}  // namespace

void MainQueue::post(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    // The main thread never waits on itself; and when no frames are running
    // (one wait went by without a drain) nobody waits until one comes.
    if (queue_.size() >= kMostPending && std::this_thread::get_id() != mainThread_ && !stalled_) {
        if (!roomFreed_.wait_for(lock, kMostWait, [this] { return queue_.size() < kMostPending; }))
            stalled_ = true;
    }
    queue_.push_back(std::move(task));
}

void MainQueue::drain() {
    {
        std::lock_guard lock(mutex_);
        mainThread_ = std::this_thread::get_id();
        stalled_ = false;
        running_.swap(queue_);
    }
    roomFreed_.notify_all();
    // Tasks may post again; those run next frame.
    for (auto& task : running_) task();
    running_.clear();
}

std::size_t MainQueue::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void MainQueue::clear() {
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
    }
    roomFreed_.notify_all();
}

MainQueue& mainQueue() {
    static MainQueue instance;
    return instance;
}

void runOnMainThread(std::function<void()> task) { mainQueue().post(std::move(task)); }

}  // namespace eng
