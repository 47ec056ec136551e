#include "engine/settings.h"

#include "engine/log.h"

#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {
namespace {

// Anything bigger is not a file we wrote; don't read megabytes at launch.
constexpr std::size_t kMaxBytes = 1u << 20;
// A device that keeps corrupting the file shouldn't fill the disk with copies.
constexpr int kMaxCorruptCopies = 20;
constexpr std::string_view kHeader = "quillmoor-settings 1";
constexpr std::string_view kHeaderStem = "quillmoor-settings ";

using Map = std::map<std::string, Settings::Value>;

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}();

std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool validKey(std::string_view key) {
    if (key.empty()) return false;
    for (unsigned char ch : key)
        if (ch <= 0x20 || ch >= 0x7F) return false;
    return true;
}

bool parseValue(char type, std::string_view text, Settings::Value& out) {
    if (text.empty()) return false;
    switch (type) {
    case 'b':
        if (text != "0" && text != "1") return false;
        out = text == "1";
        return true;
    case 'i': {
        int v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || end != text.data() + text.size()) return false;
        out = v;
        return true;
    }
    case 'f': {
        // strtof also takes spaces, hex, inf and nan; none of those are ours.
        for (char ch : text)
            if (!std::strchr("0123456789.eE+-", ch)) return false;
        std::string buf(text);
        char* end = nullptr;
        float v = std::strtof(buf.c_str(), &end);
        if (end != buf.c_str() + buf.size() || !std::isfinite(v)) return false;
        out = v;
        return true;
    }
    default:
        return false;
    }
}

// Empty string when bytes are a valid file (entries in out), else the reason.
std::string parseInto(const std::string& bytes, Map& out) {
    out.clear();
    if (bytes.empty()) return "empty";
    std::size_t nl = bytes.find('\n');
    std::string_view first(bytes.data(), nl == std::string::npos ? bytes.size() : nl);
    if (first != kHeader) {
        if (nl == std::string::npos && kHeader.starts_with(first)) return "truncated";
        if (first.starts_with(kHeaderStem)) return "unsupported version";
        return "bad header";
    }
    if (nl == std::string::npos) return "truncated";
    std::size_t pos = nl + 1;
    for (int lineNo = 2; pos < bytes.size(); ++lineNo) {
        nl = bytes.find('\n', pos);
        if (nl == std::string::npos) return "truncated";
        std::string_view line(bytes.data() + pos, nl - pos);
        if (line.starts_with("end ")) {
            std::string_view hex = line.substr(4);
            std::uint32_t want = 0;
            bool lower = hex.size() == 8 &&
                         hex.find_first_not_of("0123456789abcdef") == std::string_view::npos;
            if (!lower || std::from_chars(hex.data(), hex.data() + 8, want, 16).ptr != hex.data() + 8)
                return "bad end line";
            if (crc32(std::string_view(bytes.data(), pos)) != want) return "bad checksum";
            if (nl + 1 != bytes.size()) return "data after end line";
            return {};
        }
        // "<type> <key> <value>" with single spaces.
        std::size_t s1 = line.find(' ');
        std::size_t s2 = s1 == std::string_view::npos ? s1 : line.find(' ', s1 + 1);
        Settings::Value v;
        if (s1 != 1 || s2 == std::string_view::npos) return "bad line " + std::to_string(lineNo);
        std::string_view key = line.substr(2, s2 - 2);
        if (!validKey(key) || !parseValue(line[0], line.substr(s2 + 1), v))
            return "bad line " + std::to_string(lineNo);
        if (!out.emplace(std::string(key), v).second)
            return "duplicate key on line " + std::to_string(lineNo);
        pos = nl + 1;
    }
    return "no end line";
}

std::string errorText(int err) { return std::strerror(err); }

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    // Close reporting the error: a failed close can mean lost writes.
    bool close() {
        int f = fd;
        fd = -1;
        return ::close(f) == 0;
    }
};

bool writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool copyAll(int src, int dst) {
    char buf[64 * 1024];
    for (;;) {
        ssize_t r = ::read(src, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) return true;
        if (!writeAll(dst, buf, static_cast<std::size_t>(r))) return false;
    }
}

enum class ReadState { Ok, Missing, Failed };

// Reads at most kMaxBytes; why is the reason on Failed.
ReadState readFile(const std::string& path, std::string& out, std::string& why) {
    out.clear();
    Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (f.fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return ReadState::Missing;
        why = errorText(errno);
        return ReadState::Failed;
    }
    char buf[64 * 1024];
    for (;;) {
        ssize_t r = ::read(f.fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            why = errorText(errno);
            return ReadState::Failed;
        }
        if (r == 0) return ReadState::Ok;
        if (out.size() + static_cast<std::size_t>(r) > kMaxBytes) {
            why = "larger than 1 MiB";
            return ReadState::Failed;
        }
        out.append(buf, static_cast<std::size_t>(r));
    }
}

bool fsyncDir(const std::string& dir) {
    Fd d(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return d.fd >= 0 && ::fsync(d.fd) == 0;
}

// Keeps a corrupt file's bytes under the first free "<path>.corrupt[.N]".
// Never replaces an existing copy. False (with why) if it could not.
bool setAside(const std::string& dir, const std::string& path, std::string& why) {
    for (int k = 0; k < kMaxCorruptCopies; ++k) {
        std::string name = path + ".corrupt";
        if (k) name += '.' + std::to_string(k);
        Fd dst(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (dst.fd < 0) {
            if (errno == EEXIST) continue;
            why = errorText(errno);
            return false;
        }
        Fd src(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        bool copied = src.fd >= 0 && copyAll(src.fd, dst.fd) && ::fsync(dst.fd) == 0;
        copied = dst.close() && copied;
        if (!copied) {
            // Unreadable (or a directory) or no room for a copy: move the
            // file itself aside, which needs neither.
            ::unlink(name.c_str());
            if (::rename(path.c_str(), name.c_str()) != 0) {
                why = errorText(errno);
                return false;
            }
        }
        fsyncDir(dir);
        return true;
    }
    return true;  // enough copies kept already; let the next flush replace it
}

// Makes "<path>.bak" the current file without ever leaving a partial backup.
bool keepBackup(const std::string& path, std::string& why) {
    std::string bak = path + ".bak";
    std::string bakTmp = bak + ".tmp";
    ::unlink(bakTmp.c_str());
    if (::link(path.c_str(), bakTmp.c_str()) != 0) {
        if (errno == ENOENT) return true;  // removed behind our back: nothing to keep
        // No hard links on this file system: copy, fsync, then publish.
        Fd src(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        Fd dst(src.fd < 0 ? -1 : ::open(bakTmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        bool ok = dst.fd >= 0 && copyAll(src.fd, dst.fd) && ::fsync(dst.fd) == 0;
        ok = (dst.fd < 0 || dst.close()) && ok;
        if (!ok) {
            why = errorText(errno);
            ::unlink(bakTmp.c_str());
            return false;
        }
    }
    if (::rename(bakTmp.c_str(), bak.c_str()) != 0) {
        why = errorText(errno);
        ::unlink(bakTmp.c_str());
        return false;
    }
    return true;
}

bool sameValue(const Settings::Value& a, const Settings::Value& b) {
    if (a.index() != b.index()) return false;
    // Bitwise for floats so that -0 replaces 0.
    if (auto fa = std::get_if<float>(&a))
        return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    return a == b;
}

template <class T>
T lookup(const Map& m, const std::string& key, T def) {
    auto it = m.find(key);
    if (it == m.end()) return def;
    const T* v = std::get_if<T>(&it->second);
    return v ? *v : def;
}

}  // namespace

void Settings::load(const std::string& dir) {
    values_.clear();
    dirty_ = writeFailing_ = mainValid_ = asidePending_ = false;
    dir_ = dir;
    if (!dir_.empty() && dir_.back() != '/') dir_ += '/';
    path_ = dir_ + kFileName;
    try {
        std::string bytes, why;
        Map m;
        ReadState main = readFile(path_, bytes, why);
        if (main == ReadState::Ok) {
            why = parseInto(bytes, m);
            if (why.empty()) {
                values_ = std::move(m);
                mainValid_ = true;
                return;
            }
        }
        // Bytes first: the next flush replaces this file.
        std::string asideWhy;
        if (main != ReadState::Missing && !setAside(dir_, path_, asideWhy)) asidePending_ = true;

        std::string bakWhy;
        ReadState bak = readFile(path_ + ".bak", bytes, bakWhy);
        if (bak == ReadState::Ok) bakWhy = parseInto(bytes, m);
        bool useBak = bak == ReadState::Ok && bakWhy.empty();
        if (useBak) values_ = std::move(m);

        if (main != ReadState::Missing)
            log().warn("Settings: %s is unreadable (%s); using %s", path_.c_str(), why.c_str(),
                        useBak ? "backup" : "defaults");
        else if (useBak)
            log().warn("Settings: %s is missing; using backup", path_.c_str());
        else if (bak != ReadState::Missing)
            log().warn("Settings: %s.bak is unreadable (%s); using defaults", path_.c_str(),
                        bakWhy.c_str());
    } catch (const std::exception& e) {
        values_.clear();
        log().warn("Settings: %s is unreadable (%s); using defaults", path_.c_str(), e.what());
    }
}

bool Settings::getBool(const std::string& key, bool def) const { return lookup(values_, key, def); }
int Settings::getInt(const std::string& key, int def) const { return lookup(values_, key, def); }
float Settings::getFloat(const std::string& key, float def) const { return lookup(values_, key, def); }
void Settings::setBool(const std::string& key, bool v) { set(key, v); }
void Settings::setInt(const std::string& key, int v) { set(key, v); }
void Settings::setFloat(const std::string& key, float v) { set(key, v); }

void Settings::set(const std::string& key, Value v) {
    // Either would make a file that load rejects, losing everything in it.
    const float* f = std::get_if<float>(&v);
    if (!validKey(key) || (f && !std::isfinite(*f))) {
        if (!warnedBadSet_) log().warn("Settings: ignoring bad key or value for '%s'", key.c_str());
        warnedBadSet_ = true;
        return;
    }
    auto it = values_.find(key);
    if (it != values_.end() && sameValue(it->second, v)) return;
    values_.insert_or_assign(key, v);
    dirty_ = true;
}

bool Settings::fail(const std::string& why) {
    if (!writeFailing_)
        log().warn("Settings: can't save progress to %s: %s", path_.c_str(), why.c_str());
    writeFailing_ = true;
    return false;
}

// Crash safety: the new bytes are fsynced in "<path>.tmp" before any name
// changes, so every rename publishes a complete file. The old file is
// hard-linked to .bak.tmp and renamed over .bak, so the backup is always a
// whole earlier file. rename(tmp, path) swaps old for new atomically: killed
// at any point, path holds the old or the new content (plus a stray .tmp that
// load ignores). The folder fsync makes the rename durable before we report
// success, so a value flush() returned true for is never lost.
bool Settings::flush() {
    if (!dirty_) return true;
    if (path_.empty()) return fail("no data folder (load() was not called)");
    try {
        std::string why;
        if (asidePending_) {
            if (!setAside(dir_, path_, why)) return fail(why);
            asidePending_ = false;
        }
        std::string bytes = serialise(values_);
        if (bytes.size() > kMaxBytes) return fail(errorText(EFBIG));

        std::string tmp = path_ + ".tmp";
        Fd f(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (f.fd < 0) return fail(errorText(errno));
        if (!writeAll(f.fd, bytes.data(), bytes.size()) || ::fsync(f.fd) != 0 || !f.close()) {
            why = errorText(errno);
            ::unlink(tmp.c_str());
            return fail(why);
        }
        // Only a file known to be valid may replace the backup.
        if (mainValid_ && !keepBackup(path_, why)) {
            ::unlink(tmp.c_str());
            return fail(why);
        }
        if (::rename(tmp.c_str(), path_.c_str()) != 0) {
            why = errorText(errno);
            ::unlink(tmp.c_str());
            return fail(why);
        }
        mainValid_ = true;
        if (!fsyncDir(dir_)) return fail(errorText(errno));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    dirty_ = false;
    writeFailing_ = false;
    return true;
}

bool Settings::parse(const std::string& bytes, std::map<std::string, Value>& out) {
    try {
        if (parseInto(bytes, out).empty()) return true;
    } catch (const std::exception&) {
    }
    out.clear();
    return false;
}

std::string Settings::serialise(const std::map<std::string, Value>& values) {
    std::string s(kHeader);
    s += '\n';
    char buf[32];
    for (const auto& [key, v] : values) {
        if (auto b = std::get_if<bool>(&v))
            std::snprintf(buf, sizeof buf, "b %s", *b ? "1" : "0");
        else if (auto i = std::get_if<int>(&v))
            std::snprintf(buf, sizeof buf, "i %d", *i);
        else
            std::snprintf(buf, sizeof buf, "f %.9g", static_cast<double>(std::get<float>(v)));
        // Type, key, value: buf is "<type> <value>".
        s.append(buf, 2);
        s += key;
        s += ' ';
        s += buf + 2;
        s += '\n';
    }
    std::snprintf(buf, sizeof buf, "end %08x\n", static_cast<unsigned>(crc32(s)));
    return s + buf;
}

}  // namespace eng
