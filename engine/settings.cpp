// Settings store: reading (forgiving), writing (exact, crash-safe), the
// set-aside copies of damaged files and the data folder's lock.
#include "engine/settings.h"

#include "engine/log.h"
#include "engine/maths.h"
#include "engine/storage.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <exception>
#include <string_view>

namespace eng {
namespace {

// Anything bigger is not a file we wrote; don't read megabytes at launch.
constexpr std::size_t kMaxBytes = 1u << 20;
constexpr std::string_view kStem = "settings";
constexpr std::string_view kTaggedStem = "-settings";
constexpr std::string_view kVersion = "1";
// A damaged file's log line names this many problems, then counts the rest.
constexpr std::size_t kProblemsNamed = 4;
// Set-aside numbers above this are not ours (nobody sets aside a billion
// files): counting on from one would wrap and never find a free name.
constexpr unsigned long kLargestAside = 1000000000ul;
// An I/O error is not damage: a store file is read this many times before
// it counts as unreadable, and the lock taken as often.
constexpr int kTries = 3;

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

bool validTag(std::string_view tag) {
    if (tag.empty()) return false;
    for (unsigned char ch : tag)
        if (!std::isalnum(ch) && ch != '_' && ch != '.' && ch != '-') return false;
    return true;
}

std::string header(const std::string& tag) {
    std::string h = tag.empty() ? std::string() : tag + "-";
    h += kStem;
    h += ' ';
    h += kVersion;
    return h;
}

// Empty when text is a good value of the type, else why not.
std::string parseValue(std::string_view type, std::string_view text, Settings::Value& out) {
    if (type == "b") {
        if (text != "0" && text != "1") return "not 0 or 1";
        out = text == "1";
        return {};
    }
    if (type == "i") {
        int v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec == std::errc::result_out_of_range) return "int out of range";
        if (ec != std::errc() || end != text.data() + text.size()) return "not an int";
        out = v;
        return {};
    }
    if (type == "f") {
        // strtof also takes spaces, hex, inf and nan; none of those are ours.
        for (char ch : text)
            if (!std::strchr("0123456789.eE+-", ch)) return "not a finite float";
        // Not strtof: the same in every locale, where strtof may want "0,5".
        float v = 0;
        std::errc ec = maths::parseDecimal(text, v);
        if (ec == std::errc::result_out_of_range) return "float out of range";
        if (ec != std::errc()) return "not a float";
        if (!std::isfinite(v)) return "float out of range";
        out = v;
        return {};
    }
    return "unknown type";
}

// A line's text for a log line: short and printable.
std::string shown(std::string_view text) {
    std::string s;
    for (unsigned char ch : text.substr(0, 24)) s += (ch < 0x20 || ch >= 0x7F) ? '?' : char(ch);
    if (text.size() > 24) s += "...";
    return s;
}

bool isBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; }

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::string joined(const std::vector<std::string_view>& f) {
    std::string s;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (i) s += ' ';
        s += f[i];
    }
    return s;
}

// What stands at a store file's name, when it is not a file we may read.
std::string oddKind(FileKind kind) { return kind == FileKind::File ? "larger than 1 MiB" : kindWords(kind); }

struct Source {
    enum State { Missing, Read, Refused, Failed } state = Missing;
    std::string bytes;
    std::string why;  // Refused: what it is; Failed: the error
};

// Reads a store file without ever following a link, blocking on a FIFO or
// reading more than kMaxBytes: those are Refused before a byte is read. An
// error (EIO, no descriptors left) is tried again before it is Failed.
Source readSource(const std::string& path) {
    FileRead r = storage().read(path, kMaxBytes);
    for (int tries = 1; tries < kTries && r.state == FileRead::State::Failed; ++tries)
        r = storage().read(path, kMaxBytes);
    Source s;
    switch (r.state) {
        case FileRead::State::Missing:
            break;
        case FileRead::State::Read:
            s.state = Source::Read;
            s.bytes = std::move(r.bytes);
            break;
        case FileRead::State::Refused:
            s.state = Source::Refused;
            s.why = oddKind(r.kind);
            break;
        case FileRead::State::Failed:
            s.state = Source::Failed;
            s.why = errorText(r.error);
            break;
    }
    return s;
}

bool fsyncDir(const std::string& dir) { return !storage().syncFolder(dir); }

// The numbers of the set-aside copies of dir/name ("name.corrupt" is 0,
// "name.corrupt.N" is N), ascending.
std::vector<unsigned long> asideNumbers(const std::string& dir, const std::string& name) {
    std::vector<unsigned long> out;
    const std::string stem = name + ".corrupt";
    for (const std::string& entry : storage().list(dir)) {
        std::string_view n(entry);
        if (!n.starts_with(stem)) continue;
        n.remove_prefix(stem.size());
        unsigned long k = 0;
        if (n.empty()) {
            out.push_back(0);
        } else if (n.size() > 1 && n[0] == '.' && n[1] != '0' &&
                   std::from_chars(n.data() + 1, n.data() + n.size(), k).ptr == n.data() + n.size() &&
                   k <= kLargestAside) {
            out.push_back(k);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string asideName(const std::string& path, unsigned long k) {
    return path + ".corrupt" + (k ? "." + std::to_string(k) : std::string());
}

// Makes room for one more set-aside copy of dir/name and returns the name
// it gets: after the newest, so the newest kMaxAsideCopies are what stays.
std::string nextAside(const std::string& dir, const std::string& name) {
    std::vector<unsigned long> nums = asideNumbers(dir, name);
    const std::string path = dir + name;
    std::size_t drop = 0;
    while (nums.size() - drop >= static_cast<std::size_t>(Settings::kMaxAsideCopies)) {
        std::string old = asideName(path, nums[drop++]);
        // A set-aside folder goes only if empty: it is someone's, not ours.
        if (storage().remove(old)) storage().removeFolder(old);
    }
    return asideName(path, nums.empty() ? 0 : nums.back() + 1);
}

bool exists(const std::string& path) {
    FileInfo i;
    return !storage().info(path, i) && i.kind != FileKind::Missing;
}

// Puts something aside under the next free set-aside name of dir/name:
// put(aside) renames or copies it there, and a name taken meanwhile (by
// another process) moves on to the next.
template <class Put>
bool putAside(const std::string& dir, const std::string& name, std::string& aside, std::string& why,
              Put put) {
    std::error_code e = std::make_error_code(std::errc::file_exists);
    for (int tries = 0; tries < 3 && e == std::errc::file_exists; ++tries) {
        aside = nextAside(dir, name);
        e = put(aside);
    }
    if (!e) {
        fsyncDir(dir);
        return true;
    }
    why = errorText(e);
    return false;
}

// Moves whatever is at dir/name aside by rename (never a copy: it may be a
// FIFO, a device or a huge sparse file). The new name in aside.
bool moveAside(const std::string& dir, const std::string& name, std::string& aside, std::string& why) {
    return putAside(dir, name, aside, why, [&](const std::string& to) {
        return exists(to) ? std::make_error_code(std::errc::file_exists) : storage().rename(dir + name, to);
    });
}

// Keeps a damaged file's bytes aside as a copy (at most kMaxBytes; a hard
// link would change with an editor that rewrites the file in place).
// Skipped when the newest copy holds the same bytes already.
bool keepCopy(const std::string& dir, const std::string& name, const std::string& bytes, std::string& aside,
              std::string& why) {
    std::vector<unsigned long> nums = asideNumbers(dir, name);
    if (!nums.empty()) {
        aside = asideName(dir + name, nums.back());
        Source newest = readSource(aside);
        if (newest.state == Source::Read && newest.bytes == bytes) return true;
    }
    return putAside(dir, name, aside, why,
                    [&](const std::string& to) { return storage().create(to, bytes, true); });
}

// Makes dir/name free for an exclusive create: a file or link there is
// removed (removing a link leaves its target); a folder is moved aside.
bool clearName(const std::string& dir, const std::string& name, std::string& why) {
    const std::string path = dir + name;
    FileInfo st;
    if (storage().info(path, st) || st.kind == FileKind::Missing)
        return true;  // the create that follows says why
    if (st.kind == FileKind::Folder) {
        std::string aside, err;
        if (!moveAside(dir, name, aside, err)) {
            why = path + " is a folder in the way (" + err + ")";
            return false;
        }
        log().warn("Settings: %s was a folder in the way; moved it to %s", path.c_str(), aside.c_str());
        return true;
    }
    if (std::error_code e = storage().remove(path); e && e != std::errc::no_such_file_or_directory) {
        why = path + ": " + errorText(e);
        return false;
    }
    return true;
}

std::error_code copyFile(const std::string& from, const std::string& to) {
    Source src = readSource(from);
    if (src.state != Source::Read) return std::make_error_code(std::errc::io_error);
    return storage().create(to, src.bytes, true);
}

// Makes "<name>.bak" the current file without ever leaving a partial backup.
bool keepBackup(const std::string& dir, std::string& why) {
    const std::string name = Settings::kFileName;
    const std::string path = dir + name, bak = path + ".bak", bakTmp = bak + ".tmp";
    if (!clearName(dir, name + ".bak.tmp", why)) return false;
    if (std::error_code e = storage().link(path, bakTmp)) {
        if (e == std::errc::no_such_file_or_directory)
            return true;  // removed behind our back: nothing to keep
        // No hard links on this file system: copy, fsync, then publish.
        if (std::error_code c = copyFile(path, bakTmp)) {
            why = bakTmp + ": " + errorText(c);
            storage().remove(bakTmp);
            return false;
        }
    }
    FileInfo st;
    if (!storage().info(bak, st) && st.kind == FileKind::Folder && !clearName(dir, name + ".bak", why)) {
        storage().remove(bakTmp);
        return false;
    }
    if (std::error_code e = storage().rename(bakTmp, bak)) {
        why = bak + ": " + errorText(e);
        storage().remove(bakTmp);
        return false;
    }
    return true;
}

bool sameValue(const Settings::Value& a, const Settings::Value& b) {
    if (a.index() != b.index()) return false;
    // Bitwise for floats so that -0 replaces 0.
    if (auto fa = std::get_if<float>(&a))
        return maths::bitCast<std::uint32_t>(*fa) == maths::bitCast<std::uint32_t>(std::get<float>(b));
    return a == b;
}

template <class T>
T lookup(const Map& m, const std::string& key, T def) {
    auto it = m.find(key);
    if (it == m.end()) return def;
    const T* v = std::get_if<T>(&it->second);
    return v ? *v : def;
}

std::string problemList(const std::vector<std::string>& problems) {
    std::string s;
    for (std::size_t i = 0; i < problems.size() && i < kProblemsNamed; ++i) {
        if (i) s += "; ";
        s += problems[i];
    }
    if (problems.size() > kProblemsNamed)
        s += "; and " + std::to_string(problems.size() - kProblemsNamed) + " more";
    return s;
}

// Fills what main lacks from other; a true boolean in either stays true.
// Returns how many entries other gave.
int fillFrom(Map& main, const Map& other) {
    int given = 0;
    for (const auto& [k, v] : other) {
        auto [it, added] = main.emplace(k, v);
        const bool* mine = std::get_if<bool>(&it->second);
        const bool* theirs = std::get_if<bool>(&v);
        if (!added && mine && theirs && *theirs && !*mine) {
            it->second = true;
            added = true;
        }
        given += added;
    }
    return given;
}

}  // namespace

Settings::Reading Settings::read(const std::string& bytes, const std::string& tag) {
    Reading r;
    bool tidy = true;  // no hand edits to undo
    std::string_view all(bytes);
    if (all.starts_with("\xef\xbb\xbf")) {
        all.remove_prefix(3);
        tidy = false;
    }
    const std::size_t bomAt = bytes.size() - all.size();
    if (all.empty()) {
        r.problems.push_back("empty");
        return r;
    }
    std::string canon;  // the text with hand edits undone, for the checksum
    bool haveHeader = false, haveEnd = false, cutOff = false, afterEnd = false, saidAfterEnd = false;
    std::map<std::string, int> seenAt;
    std::size_t pos = 0;
    for (int lineNo = 1; pos < all.size(); ++lineNo) {
        std::size_t nl = all.find('\n', pos);
        const bool last = nl == std::string_view::npos;
        std::string_view line = all.substr(pos, last ? std::string_view::npos : nl - pos);
        const std::size_t lineStart = bomAt + pos;
        pos = last ? all.size() : nl + 1;
        auto f = fields(line);
        if (f.empty()) {  // a blank line
            tidy = false;
            continue;
        }
        if (joined(f) != line) tidy = false;
        if (afterEnd && !saidAfterEnd) {
            r.problems.push_back("text after the end line");
            saidAfterEnd = true;
        }
        if (lineNo == 1 || (!haveHeader && canon.empty())) {
            // The header: "<tag>-settings <version>" or "settings <version>".
            std::string_view name = f[0];
            std::string_view readTag;
            if (name.ends_with(kTaggedStem)) readTag = name.substr(0, name.size() - kTaggedStem.size());
            bool isHeader = f.size() == 2 && (name == kStem || validTag(readTag));
            if (isHeader) {
                haveHeader = true;
                r.tag = std::string(readTag);
                canon = joined(f) + "\n";
                if (f[1] != kVersion) r.problems.push_back("unsupported version '" + shown(f[1]) + "'");
                if (!tag.empty() && readTag != tag)
                    r.problems.push_back("header '" + shown(joined(f)) + "' is not '" + header(tag) + "'");
                if (last) cutOff = true;
                continue;
            }
            r.problems.push_back("no header line");
            canon = "\n";  // no header to check against; entries still count
        }
        if (f[0] == "end") {
            if (last && f.size() == 2) tidy = false;  // just the final newline missing
            if (haveEnd) continue;
            haveEnd = afterEnd = true;
            std::string_view hex = f.size() == 2 ? f[1] : std::string_view();
            std::uint32_t want = 0;
            bool isHex = hex.size() == 8 &&
                         std::from_chars(hex.data(), hex.data() + 8, want, 16).ptr == hex.data() + 8;
            if (!isHex) {
                r.problems.push_back("bad end line");
                continue;
            }
            if (hex.find_first_of("ABCDEF") != std::string_view::npos) tidy = false;
            bool rawOk = crc32(std::string_view(bytes.data(), lineStart)) == want;
            if (!rawOk) tidy = false;
            if (!rawOk && crc32(canon) != want) r.problems.push_back("checksum does not match");
            continue;
        }
        if (last) {
            // A line without its newline may be cut short: "12" of "120".
            r.problems.push_back("line " + std::to_string(lineNo) + " cut off ('" + shown(line) + "')");
            continue;
        }
        canon += joined(f) + "\n";
        Value v;
        std::string why;
        if (f.size() != 3)
            why = "not '<type> <key> <value>'";
        else if (!validKey(f[1]))
            why = "bad key";
        else
            why = parseValue(f[0], f[2], v);
        if (!why.empty()) {
            r.problems.push_back("line " + std::to_string(lineNo) + " dropped, " + why + " ('" + shown(line) +
                                 "')");
            continue;
        }
        std::string key(f[1]);
        auto [it, fresh] = seenAt.emplace(key, lineNo);
        if (!fresh && !afterEnd) {
            r.problems.push_back("key '" + shown(key) + "' on lines " + std::to_string(it->second) + " and " +
                                 std::to_string(lineNo) + ", the last kept");
        }
        it->second = lineNo;
        r.values.insert_or_assign(std::move(key), v);
    }
    if (!haveEnd && !cutOff) r.problems.push_back("no end line");
    if (cutOff) r.problems.push_back("cut off after the header");
    r.exact = tidy && r.problems.empty();
    return r;
}

bool Settings::parse(const std::string& bytes, std::map<std::string, Value>& out, const std::string& tag) {
    out.clear();
    try {
        Reading r = read(bytes, tag);
        if (r.exact) {
            out = std::move(r.values);
            return true;
        }
    } catch (const std::exception&) {
    }
    return false;
}

std::string Settings::serialise(const std::map<std::string, Value>& values, const std::string& tag) {
    std::string s = header(tag);
    s += '\n';
    char buf[32];
    for (const auto& [key, v] : values) {
        if (auto b = std::get_if<bool>(&v))
            std::snprintf(buf, sizeof buf, "b %s", *b ? "1" : "0");
        else if (auto i = std::get_if<int>(&v))
            std::snprintf(buf, sizeof buf, "i %d", *i);
        else
            // As %.9g in the "C" locale, whatever the process's is.
            std::snprintf(buf, sizeof buf, "f %s", maths::formatFloat9(std::get<float>(v)).c_str());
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

bool Settings::isStoreFile(const std::string& dir, const std::string& target) {
    Storage& st = storage();
    // Where the bytes would land: a link is written through to its file.
    std::string end = target;
    FileInfo at;
    if (!st.info(target, at) && at.kind == FileKind::Link) {
        std::string resolved;
        if (!st.resolve(target, resolved)) end = resolved;
    }
    const std::size_t slash = end.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : end.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? end : end.substr(slash + 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    FileInfo there, ours;
    if (!st.info(folder, there, true) && !st.info(dir.empty() ? "." : dir, ours, true) &&
        there.kind == FileKind::Folder && there.id == ours.id && name.starts_with(kFileName))
        return true;
    // Another name of one of the store's files.
    FileInfo file;
    if (st.info(end, file, true) || file.kind != FileKind::File) return false;
    std::string d = dir;
    if (!d.empty() && d.back() != '/') d += '/';
    for (const std::string& entry : st.list(d.empty() ? "." : d)) {
        FileInfo mine;
        if (entry.starts_with(kFileName) && !st.info(d + entry, mine) && mine.id == file.id) return true;
    }
    return false;
}

Settings::Batch::~Batch() {
    if (--s_.batchDepth_ == 0 && s_.writeWanted_) s_.flushNow();
}

bool Settings::open(const std::string& dir, const std::string& tag) {
    release();
    folderInUse_ = false;
    refusal_.clear();
    tag_ = tag;
    std::string d = dir;
    if (!d.empty() && d.back() != '/') d += '/';
    if (!takeLock(d)) {
        values_.clear();
        dir_ = d;
        path_ = d + kFileName;
        folderInUse_ = true;
        return false;
    }
    load(dir);
    return true;
}

bool Settings::takeLock(const std::string& d) {
    const std::string name = std::string(kFileName) + ".lock";
    const std::string lockPath = d + name;
    std::error_code e;
    for (int tries = 0; tries < kTries && !lock_; ++tries) {
        lock_ = storage().lock(lockPath, e);
        FileInfo at;
        if (lock_) {
            // Under the lock, the name must still be the file locked: one
            // moved aside meanwhile is nobody's lock.
            if (storage().info(lockPath, at) || at.kind != FileKind::File || at.id != lock_->id())
                lock_.reset();
            continue;
        }
        if (e == std::errc::operation_would_block) {
            log().warn("Settings: the data folder %s is in use by another running instance", d.c_str());
            return false;
        }
        if (e == std::errc::no_lock_available || e == std::errc::read_only_file_system) break;
        if (storage().info(lockPath, at) || at.kind == FileKind::Missing) continue;  // look again
        if (at.kind == FileKind::File && tries + 1 < kTries) continue;               // an error may pass
        if (at.kind == FileKind::File) {
            // Never moved aside: it may be the lock of a game we can't see
            // (another user's, in a shared folder).
            refusal_ = "can't take the lock " + lockPath + ": it is a file that can't be opened (" +
                       errorText(e) + ")";
            log().warn("Settings: %s; not using the data folder %s", refusal_.c_str(), d.c_str());
            return false;
        }
        // Not a lock anyone can hold (a folder, a link, a FIFO): set aside.
        std::string aside, why;
        if (!moveAside(d, name, aside, why)) {
            refusal_ = "can't take the lock " + lockPath + ": it is " + oddKind(at.kind) +
                       " and can't be moved aside (" + why + ")";
            log().warn("Settings: %s; not using the data folder %s", refusal_.c_str(), d.c_str());
            return false;
        }
        log().warn("Settings: %s was %s; moved it to %s", lockPath.c_str(), oddKind(at.kind).c_str(),
                   aside.c_str());
    }
    if (!lock_) {
        // Locking is impossible here: the folder is used unlocked. One that
        // can't hold a lock file (missing, unwritable) can't be saved in
        // either, and saving says why; a file system without locks says so here.
        if (e == std::errc::no_lock_available || e == std::errc::read_only_file_system)
            log().warn("Settings: can't lock the data folder %s (%s); using it unlocked", d.c_str(),
                       errorText(e).c_str());
        folderId_ = {};
        return true;
    }
    // The folder's identity, to notice it replaced; unknown after errors,
    // then the first save learns it.
    FileInfo folder;
    std::error_code fe;
    for (int tries = 0; tries < kTries && (fe = storage().info(d.empty() ? "." : d, folder, true)); ++tries) {
    }
    folderId_ = fe ? FileId{} : folder.id;
    return true;
}

bool Settings::stillOurFolder(std::string& why) {
    if (!lock_) return true;  // played unlocked from the start
    const std::string lockPath = dir_ + kFileName + ".lock";
    FileInfo folder, lockFile;
    if (folderId_ == FileId{}) {
        // Launch could not look at the folder: the lock we hold says it is ours.
        if (!storage().info(dir_.empty() ? "." : dir_, folder, true)) folderId_ = folder.id;
        return true;
    }
    bool same = !storage().info(dir_.empty() ? "." : dir_, folder, true) && folder.id == folderId_ &&
                !storage().info(lockPath, lockFile) && lockFile.kind == FileKind::File &&
                lockFile.id == lock_->id();
    if (same) return true;
    // Our folder was deleted or replaced while we ran: whoever holds the
    // lock there now owns the files; if nobody does, it is ours again.
    std::error_code e;
    auto again = storage().lock(lockPath, e);
    if (!again) {
        if (e == std::errc::operation_would_block) {
            why = "the data folder " + dir_ +
                  " was replaced while the game ran and another running game uses it now";
            return false;
        }
        return true;  // gone: the write that follows says why it fails
    }
    lock_ = std::move(again);
    if (!storage().info(dir_.empty() ? "." : dir_, folder, true)) folderId_ = folder.id;
    log().warn("Settings: the data folder %s was replaced while the game ran; took its lock again",
               dir_.c_str());
    return true;
}

void Settings::release() { lock_.reset(); }

void Settings::load(const std::string& dir) {
    values_.clear();
    diskBytes_.clear();
    dirty_ = writeFailing_ = mainValid_ = asidePending_ = writeWanted_ = syncPending_ = false;
    blocked_.clear();
    dir_ = dir;
    if (!dir_.empty() && dir_.back() != '/') dir_ += '/';
    path_ = dir_ + kFileName;
    fileTag_ = tag_;
    const std::string name = kFileName;
    try {
        Source main = readSource(path_);
        std::string mainNote;  // what happened to the main file, for the log
        if (main.state == Source::Read) {
            Reading r = read(main.bytes, tag_);
            if (tag_.empty()) fileTag_ = r.tag;
            if (r.problems.empty()) {
                values_ = std::move(r.values);
                mainValid_ = true;
                diskBytes_ = std::move(main.bytes);
                return;
            }
            values_ = std::move(r.values);
            // Bytes first: the next flush replaces this file.
            std::string aside, why;
            if (keepCopy(dir_, name, main.bytes, aside, why))
                mainNote = "a copy is in " + aside;
            else
                asidePending_ = true, mainNote = "no copy could be kept (" + why + ")";
            mainNote = "is damaged (" + problemList(r.problems) + "); kept " +
                       std::to_string(values_.size()) + " entries; " + mainNote;
        } else if (main.state == Source::Refused) {
            // Never read: renamed aside so that saving can take the name.
            std::string aside, why;
            std::string what = "is " + main.why;
            if (moveAside(dir_, name, aside, why)) {
                mainNote = what + "; moved it to " + aside;
            } else {
                asidePending_ = true;
                mainNote = what + "; could not move it aside (" + why + ")";
            }
        } else if (main.state == Source::Failed) {
            // An error is not damage: the file may be whole, so it stays as
            // it is and nothing is saved over it in this run.
            blocked_ = path_ + " can't be read (" + main.why + ")";
            mainNote = "can't be read (" + main.why + "); progress will not be saved over it";
        }

        Source bak = readSource(path_ + ".bak");
        Reading b;
        std::string bakNote;
        if (bak.state == Source::Read) {
            b = read(bak.bytes, tag_);
            if (tag_.empty() && main.state != Source::Read) fileTag_ = b.tag;
            if (!b.problems.empty()) bakNote = "is damaged (" + problemList(b.problems) + ")";
        } else if (bak.state == Source::Refused) {
            std::string aside, why;
            bakNote = "is " + bak.why;
            if (moveAside(dir_, name + ".bak", aside, why)) bakNote += "; moved it to " + aside;
        } else if (bak.state == Source::Failed) {
            // Needed, as the main file is not whole: what it holds must not be
            // lost by saving the rest.
            bakNote = "can't be read (" + bak.why + ")";
            if (blocked_.empty()) {
                blocked_ = path_ + ".bak can't be read (" + bak.why + ")";
                bakNote += "; progress will not be saved over it";
            }
        }
        const int fromBak = fillFrom(values_, b.values);
        if (main.state != Source::Missing) dirty_ = true;  // the next flush writes a healthy file

        if (main.state != Source::Missing) {
            std::string tail = main.state == Source::Read
                                   ? (fromBak ? "; " + std::to_string(fromBak) + " more from the backup" : "")
                                   : (fromBak ? "; using backup" : "; using defaults");
            log().warn("Settings: %s %s%s", path_.c_str(), mainNote.c_str(), tail.c_str());
        } else if (bak.state == Source::Read && !b.values.empty()) {
            log().warn("Settings: %s is missing; using backup", path_.c_str());
        }
        if (!bakNote.empty()) {
            log().warn("Settings: %s.bak %s; %s", path_.c_str(), bakNote.c_str(),
                       b.values.empty() ? "nothing used from it" : "its good entries used");
        }
    } catch (const std::exception& e) {
        values_.clear();
        log().warn("Settings: %s is unreadable (%s); using defaults", path_.c_str(), e.what());
    }
    if (!blocked_.empty()) {
        writeFailing_ = true;  // said once, above
        failure_ = blocked_;
    }
}

// Another writer of the folder (a game on a folder that can't be locked,
// another tab) may have saved since: what it unlocked stays unlocked.
void Settings::adoptStoredTrues() {
    Source now = readSource(path_);
    if (now.state != Source::Read || (mainValid_ && now.bytes == diskBytes_)) return;
    Reading stored = read(now.bytes, tag_);
    // The file is another writer's now: equal bytes to our last write no
    // longer mean it holds our values, and a whole one may become the backup.
    mainValid_ = stored.problems.empty();
    diskBytes_ = mainValid_ ? std::move(now.bytes) : std::string();
    for (const auto& [key, v] : stored.values) {
        const bool* theirs = std::get_if<bool>(&v);
        if (!theirs || !*theirs || !keepTrue_(key)) continue;
        auto it = values_.find(key);
        if (it == values_.end() || !std::holds_alternative<bool>(it->second) || !std::get<bool>(it->second))
            values_.insert_or_assign(key, true);
    }
}

bool Settings::getBool(const std::string& key, bool def) const { return lookup(values_, key, def); }
int Settings::getInt(const std::string& key, int def) const { return lookup(values_, key, def); }
float Settings::getFloat(const std::string& key, float def) const { return lookup(values_, key, def); }
void Settings::setBool(const std::string& key, bool v) { set(key, v); }
void Settings::setInt(const std::string& key, int v) { set(key, v); }
void Settings::setFloat(const std::string& key, float v) { set(key, v); }

void Settings::set(const std::string& key, Value v) {
    // Either would make a line that reading drops.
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
    failure_ = why;
    if (!writeFailing_) log().warn("Settings: can't save progress to %s: %s", path_.c_str(), why.c_str());
    writeFailing_ = true;
    return false;
}

bool Settings::saveMerged() {
    dirty_ = true;
    return flushNow();
}

bool Settings::flush() {
    if (batchDepth_ == 0) return flushNow();
    writeWanted_ = writeWanted_ || dirty_;
    return !writeFailing_;
}

bool Settings::flushNow() {
    writeWanted_ = false;
    return write();
}

// Crash safety: the new bytes are fsynced in "<path>.tmp" before any name
// changes, so every rename publishes a complete file. The old file is
// hard-linked to .bak.tmp and renamed over .bak, so the backup is always a
// whole earlier file. rename(tmp, path) swaps old for new atomically: killed
// at any point, path holds the old or the new content (plus a stray .tmp that
// load ignores). The folder fsync makes the rename durable before we report
// success, so a value flush() returned true for is never lost.
bool Settings::write() {
    if (!blocked_.empty()) return fail(blocked_);
    if (!dirty_) return true;
    if (path_.empty()) return fail("no data folder (load() was not called)");
    try {
        if (keepTrue_) adoptStoredTrues();
        std::string bytes = serialise(values_, fileTag_);
        if (mainValid_ && bytes == diskBytes_) {
            // Written already; saved only once its folder is synced too.
            if (syncPending_) {
                if (std::error_code e = storage().syncFolder(dir_)) return fail(errorText(e));
                syncPending_ = false;
                storage().afterDurableWrite(dir_);
                ++saves_;
            }
            dirty_ = writeFailing_ = false;
            return true;
        }
        if (bytes.size() > kMaxBytes) return fail(errorText(std::make_error_code(std::errc::file_too_large)));
        const std::string name = kFileName;
        std::string why, aside;
        if (!stillOurFolder(why)) return fail(why);
        if (asidePending_) {
            // Load could not keep the damaged file; it must not be lost now.
            Source main = readSource(path_);
            bool kept = main.state == Source::Read
                            ? keepCopy(dir_, name, main.bytes, aside, why)
                            : main.state == Source::Missing || moveAside(dir_, name, aside, why);
            if (!kept) return fail(why);
            asidePending_ = false;
        }
        const std::string tmp = path_ + ".tmp";
        if (!clearName(dir_, name + ".tmp", why)) return fail(why);
        if (std::error_code e = storage().create(tmp, bytes, true)) return fail(errorText(e));
        // Only a file known to be valid may replace the backup.
        if (mainValid_ && !keepBackup(dir_, why)) {
            storage().remove(tmp);
            return fail(why);
        }
        if (std::error_code e = storage().rename(tmp, path_)) {
            // A folder took the file's name since load: move it aside once.
            bool retried = (e == std::errc::is_a_directory || e == std::errc::directory_not_empty ||
                            e == std::errc::file_exists) &&
                           clearName(dir_, name, why) && !(e = storage().rename(tmp, path_));
            if (!retried) {
                if (why.empty()) why = errorText(e);
                storage().remove(tmp);
                return fail(why);
            }
        }
        mainValid_ = true;
        diskBytes_ = std::move(bytes);
        syncPending_ = true;
        if (std::error_code e = storage().syncFolder(dir_)) return fail(errorText(e));
        syncPending_ = false;
        storage().afterDurableWrite(dir_);
        ++saves_;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    dirty_ = false;
    writeFailing_ = false;
    return true;
}

}  // namespace eng
