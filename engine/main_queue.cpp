#include "engine/main_queue.h"

namespace eng {

void MainQueue::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
}

void MainQueue::drain() {
    {
        std::lock_guard lock(mutex_);
        running_.swap(queue_);
    }
    // Tasks may post again; those run next frame.
    for (auto& task : running_) task();
    running_.clear();
}

std::size_t MainQueue::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void MainQueue::clear() {
    std::lock_guard lock(mutex_);
    queue_.clear();
}

MainQueue& mainQueue() {
    static MainQueue instance;
    return instance;
}

void runOnMainThread(std::function<void()> task) { mainQueue().post(std::move(task)); }

}  // namespace eng
