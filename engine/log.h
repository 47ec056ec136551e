// Log: single printf-style lines stamped with simulated time, echoed to stderr
// and kept in a bounded in-memory record (the runner's dumps read it).
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace eng {

struct LogLine {
    double t = 0.0;    // simulated seconds since launch
    std::string text;
};

class Log {
public:
    static constexpr std::size_t kCapacity = 20000;

    // printf-style; one line, no trailing newline needed. Any thread.
    void write(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void writeText(std::string text);

    // The simulated clock that stamps lines; set by the engine each frame.
    void setTime(double t) { time_.store(t, std::memory_order_relaxed); }
    void setEcho(bool on) { echo_ = on; }

    // Copy of the record, oldest first. Any thread.
    std::vector<LogLine> lines() const;
    // Total lines written since start (more than lines().size() once the record wraps).
    std::size_t written() const;
    // True if some recorded line equals text exactly.
    bool contains(const std::string& text) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::deque<LogLine> lines_;
    std::size_t written_ = 0;
    std::atomic<double> time_{0.0};
    std::atomic<bool> echo_{true};
};

// The process-wide log.
Log& log();

}  // namespace eng

// The engine's formatted log, as game code calls it.
#define ENG_LOG(...) ::eng::log().write(__VA_ARGS__)
