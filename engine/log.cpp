// The log's record and its echo to stderr.
#include "engine/log.h"

#include <cstdarg>
#include <cstdio>

namespace eng {

void Log::vwrite(Level level, const char* fmt, va_list args) {
    char buf[1024];
    // Text longer than 1023 bytes is cut here; vsnprintf still ends it with a zero, so writeText
    // gets a valid string.
    std::vsnprintf(buf, sizeof buf, fmt, args);
    writeText(buf, level);
}

// A macro because va_start must run in the variadic function itself and name its last fixed
// parameter, here fmt.
#define QM_LOG_AT(level)      \
    va_list args;             \
    va_start(args, fmt);      \
    vwrite(level, fmt, args); \
    va_end(args)

void Log::write(const char* fmt, ...) { QM_LOG_AT(Level::Info); }
void Log::notice(const char* fmt, ...) { QM_LOG_AT(Level::Notice); }
void Log::warn(const char* fmt, ...) { QM_LOG_AT(Level::Warning); }

void Log::system(const char* tag, const char* fmt, ...) {
    char buf[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    // Loaded once into a local, so a setSystemSink(nullptr) from another thread cannot slip in
    // between the test and the call. A line given to the sink is not also recorded here.
    if (SystemSink sink = sink_.load())
        sink(tag, buf);
    else
        writeText(buf, Level::Info);
}

void Log::writeText(std::string text, Level level) {
    double t = time_.load(std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    if (echo_ && level >= echoLevel_.load(std::memory_order_relaxed))
        std::fprintf(stderr, "[%8.3f] %s\n", t, text.c_str());
    // Dropping the oldest line first keeps the record at 20000 at most; written_ still counts the
    // dropped ones.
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
