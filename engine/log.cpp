#include "engine/log.h"

#include <cstdarg>
#include <cstdio>

namespace eng {

void Log::write(const char* fmt, ...) {
    char buf[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    writeText(buf);
}

void Log::writeText(std::string text) {
    double t = time_.load(std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    if (echo_) std::fprintf(stderr, "[%8.3f] %s\n", t, text.c_str());
    if (lines_.size() == kCapacity) lines_.pop_front();
    lines_.push_back({t, std::move(text)});
    ++written_;
}

std::vector<LogLine> Log::lines() const {
    std::lock_guard lock(mutex_);
    return {lines_.begin(), lines_.end()};
}

std::size_t Log::written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

bool Log::contains(const std::string& text) const {
    std::lock_guard lock(mutex_);
    for (const auto& l : lines_)
        if (l.text == text) return true;
    return false;
}

void Log::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
    written_ = 0;
}

Log& log() {
    static Log instance;
    return instance;
}

}  // namespace eng
