// Log: single printf-style lines stamped with simulated time, echoed to stderr
// and kept in a bounded in-memory record (the runner's dumps read it). Lines
// have a level only for the echo: the record keeps every line alike.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace eng {

struct LogLine {
    double t = 0.0;  // simulated seconds since launch
    std::string text;
};

class Log {
public:
    static constexpr std::size_t kCapacity = 20000;
    // Info: the game's chatter; Notice: a line the player may need (the
    // seed to replay a run); Warning: something failed (a file, a device).
    enum class Level { Info, Notice, Warning };

    // printf-style; one line, no trailing newline needed. Any thread.
    void write(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void notice(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void warn(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void writeText(std::string text, Level level = Level::Info);
    // A debug line for the system's own log under tag (Android's), where
    // the backend gives one; elsewhere it is an ordinary line of this log.
    void system(const char* tag, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    // What the backend hands system() lines to; null: this log.
    using SystemSink = void (*)(const char* tag, const char* text);
    void setSystemSink(SystemSink sink) { sink_ = sink; }

    // The simulated clock that stamps lines; set by the engine each frame.
    void setTime(double t) { time_.store(t, std::memory_order_relaxed); }
    void setEcho(bool on) { echo_ = on; }
    // Lines below this level are recorded but not echoed.
    void setEchoLevel(Level min) { echoLevel_ = min; }

    // Copy of the record, oldest first. Any thread.
    std::vector<LogLine> lines() const;
    // Total lines written since start (more than lines().size() once the record wraps).
    std::size_t written() const;
    // True if some recorded line equals text exactly.
    bool contains(const std::string& text) const;
    void clear();

private:
    void vwrite(Level level, const char* fmt, va_list args);

    mutable std::mutex mutex_;
    std::deque<LogLine> lines_;
    std::size_t written_ = 0;
    std::atomic<double> time_{0.0};
    std::atomic<bool> echo_{true};
    std::atomic<Level> echoLevel_{Level::Info};
    std::atomic<SystemSink> sink_{nullptr};
};

// The process-wide log.
Log& log();

}  // namespace eng

// The engine's formatted log, as game code calls it.
#define ENG_LOG(...) ::eng::log().write(__VA_ARGS__)
