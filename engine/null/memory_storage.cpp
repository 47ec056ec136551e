// Files in memory for the null backend: a map from normalised paths to
// entries, folders explicit, hard links sharing their bytes, locks held in
// a set. The errors are the ones POSIX gives, so the rules built on top
// take the same branches as on a disk.
#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "engine/null/null_platform.h"

namespace eng::null {

namespace {

// Keeps a small file system in one State, where each storage operation takes the mutex, turns its
// path into a key with normal() and then works on the map through State's helpers. The helpers
// take no lock themselves, and the mutex is not recursive, so an operation must call them and not
// another operation. Links are followed only at the last name of a path, and only by operations
// that call resolve(); a link in the place of a parent folder does not count as a folder. Inode
// numbers tie the rest together: hard links share one, and a held lock is an inode in the locked
// set.
std::error_code err(std::errc e) { return std::make_error_code(e); }

struct Entry {
    FileKind kind = FileKind::File;
    // Null for folders made by makeFolders, so check kind before using it.
    std::shared_ptr<std::string> bytes;  // File: shared by hard links; FIFO, device: what was written
    std::string target;                  // Link
    FileId id;
};

// "a//b/./c/" -> "a/b/c"; a leading '/' stays.
std::string normal(const std::string& path) {
    // ".." gets no special treatment and stays as an ordinary name. "" and "." both give "", while
    // "//a" gives "/a"; "a" and "/a" remain different keys.
    std::string out;
    bool absolute = !path.empty() && path[0] == '/';
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (!out.empty()) out += '/';
        out += part;
    }
    return absolute ? "/" + out : out;
}

// "/a/b" gives "/a", "/a" gives "/" and "a" gives "", so the result is again a normalised key.
std::string parentOf(const std::string& norm) {
    auto slash = norm.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : norm.substr(0, slash);
}

// Both roots count as folders without needing an entry in the map, so callers test for them apart
// from find().
bool isRoot(const std::string& norm) { return norm.empty() || norm == "/"; }

}  // namespace

struct MemoryStorage::State {
    mutable std::mutex mutex;
    std::map<std::string, Entry> entries;
    // Keyed by inode and not by path, so a lock stays with its file through a rename and covers
    // all its hard links.
    std::set<std::uint64_t> locked;  // inodes
    std::uint64_t nextInode = 1;

    // The pointer stays good while other entries come and go, as std::map never moves its nodes;
    // erasing this entry ends it.
    Entry* find(const std::string& norm) {
        auto it = entries.find(norm);
        return it == entries.end() ? nullptr : &it->second;
    }
    bool folderAt(const std::string& norm) {
        if (isRoot(norm)) return true;
        Entry* e = find(norm);
        return e && e->kind == FileKind::Folder;
    }
    // Follows links at norm; ELOOP after 40 of them.
    std::error_code resolve(std::string& norm) {
        // Success means only that norm is no longer a link, not that something exists there, so
        // callers look the name up again. A chain of 39 links still resolves, the fortieth pass
        // seeing its end; a loop of links runs out of passes.
        for (int hops = 0; hops < 40; ++hops) {
            Entry* e = find(norm);
            if (!e || e->kind != FileKind::Link) return {};
            const std::string& t = e->target;
            // A relative target starts from the link's own folder: "/d/l" with target "x/./y"
            // becomes "/d/x/y". For a link directly in "/" the joined text starts with two
            // slashes, which normal() folds into one.
            norm = normal(!t.empty() && t[0] == '/' ? t : parentOf(norm) + "/" + t);
        }
        return err(std::errc::too_many_symbolic_link_levels);
    }
    // A new entry at norm: its folder must exist and the name be free.
    std::error_code add(const std::string& norm, Entry e) {
        if (isRoot(norm) || find(norm)) return err(std::errc::file_exists);
        if (!folderAt(parentOf(norm))) return err(std::errc::no_such_file_or_directory);
        // The number only grows, even across clear(), so a new file can never be mistaken for a
        // removed one whose lock is still held.
        e.id = {1, nextInode++};
        entries.emplace(norm, std::move(e));
        return {};
    }
    bool hasChildren(const std::string& norm) {
        // The closing slash keeps "ab" from passing as a child of "a". Keys with one prefix lie
        // together in the map, so looking at the first key not below the prefix is enough.
        const std::string prefix = norm == "/" ? "/" : norm + "/";
        auto it = entries.lower_bound(prefix);
        return it != entries.end() && it->first.compare(0, prefix.size(), prefix) == 0;
    }
};

namespace {

// Shares ownership of the State, so it can be released even after the storage object is gone. Its
// destructor takes the mutex and must not run while this thread holds it.
class MemoryLock final : public FileLock {
public:
    MemoryLock(std::shared_ptr<MemoryStorage::State> s, FileId id) : s_(std::move(s)), id_(id) {}
    ~MemoryLock() override {
        std::lock_guard g(s_->mutex);
        s_->locked.erase(id_.inode);
    }
    FileId id() const override { return id_; }

private:
    std::shared_ptr<MemoryStorage::State> s_;
    FileId id_;
};

}  // namespace

MemoryStorage::MemoryStorage() : s_(std::make_shared<State>()) {}
MemoryStorage::~MemoryStorage() = default;

std::error_code MemoryStorage::info(const std::string& path, FileInfo& out, bool follow) {
    std::lock_guard g(s_->mutex);
    out = {};
    std::string n = normal(path);
    if (follow)
        if (auto e = s_->resolve(n)) return e;
    if (isRoot(n)) {
        out.kind = FileKind::Folder;
        return {};
    }
    // A missing file, a missing folder and a link to nothing are no errors here: out keeps its
    // defaults.
    if (!s_->folderAt(parentOf(n))) return {};
    if (Entry* e = s_->find(n)) {
        out.kind = e->kind;
        out.id = e->id;
        // For a link this is the length of its target text; folders, FIFOs and devices have no
        // target and report 0.
        out.size = e->kind == FileKind::File ? e->bytes->size() : e->target.size();
        // Files are made whole and renamed into place: the newest has the newest inode.
        out.modified = static_cast<std::int64_t>(e->id.inode);
    }
    return {};
}

FileRead MemoryStorage::read(const std::string& path, std::size_t most, bool follow) {
    std::lock_guard g(s_->mutex);
    FileRead r;
    std::string n = normal(path);
    if (follow) {
        if (auto e = s_->resolve(n)) {
            r.state = FileRead::State::Failed;
            r.error = e;
            return r;
        }
    }
    Entry* e = s_->find(n);
    // A file of exactly most bytes is still read; one byte more is refused with kind File. Without
    // follow, a link is refused as a link.
    if (isRoot(n) || (e && e->kind != FileKind::File) || (e && e->bytes->size() > most)) {
        r.state = FileRead::State::Refused;
        // The root is tested first because e may be null for it.
        r.kind = isRoot(n) ? FileKind::Folder : e->kind;
        return r;
    }
    // Nothing at the path: the result goes back in its default state, without an error.
    if (!e) return r;
    r.state = FileRead::State::Read;
    r.bytes = *e->bytes;
    return r;
}

std::error_code MemoryStorage::create(const std::string& path, std::string_view bytes, bool) {
    std::lock_guard g(s_->mutex);
    Entry e;
    e.bytes = std::make_shared<std::string>(bytes);
    // Any entry at the path, even a link, makes this fail with file_exists; nothing is followed or
    // replaced.
    return s_->add(normal(path), std::move(e));
}

std::error_code MemoryStorage::overwrite(const std::string& path, std::string_view bytes) {
    std::lock_guard g(s_->mutex);
    Entry* e = s_->find(normal(path));
    if (!e) return err(std::errc::no_such_file_or_directory);
    // A link is refused, not followed, with the error POSIX open gives under O_NOFOLLOW.
    if (e->kind == FileKind::Link) return err(std::errc::too_many_symbolic_link_levels);
    if (e->kind != FileKind::File) return err(std::errc::invalid_argument);
    // Changes the shared string in place, so every hard link sees the new contents.
    e->bytes->assign(bytes);
    return {};
}

std::error_code MemoryStorage::writeThrough(const std::string& path, std::string_view bytes) {
    std::lock_guard g(s_->mutex);
    std::string n = normal(path);
    if (auto e = s_->resolve(n)) return e;
    Entry* e = s_->find(n);
    if (isRoot(n) || (e && e->kind == FileKind::Folder)) return err(std::errc::is_a_directory);
    if (!e) return err(std::errc::no_such_file_or_directory);
    // A file is written from its start and not cut: "XY" over "abcdef" leaves "XYcdef", and longer
    // bytes extend it. Other kinds collect what is written, for writtenThrough() to return.
    if (e->kind == FileKind::File)
        e->bytes->replace(0, bytes.size(), bytes);
    else
        e->bytes->append(bytes);
    return {};
}

std::error_code MemoryStorage::resolve(const std::string& path, std::string& out) {
    std::lock_guard g(s_->mutex);
    std::string n = normal(path);
    if (auto e = s_->resolve(n)) return e;
    if (!isRoot(n) && !s_->find(n)) return err(std::errc::no_such_file_or_directory);
    // Set only on success; after an error the caller's string is unchanged.
    out = n;
    return {};
}

std::error_code MemoryStorage::syncFile(const std::string& path) {
    std::lock_guard g(s_->mutex);
    // Memory has nothing to flush, so syncing only checks that the name exists.
    return s_->find(normal(path)) ? std::error_code() : err(std::errc::no_such_file_or_directory);
}

std::error_code MemoryStorage::syncFolder(const std::string& dir) {
    std::lock_guard g(s_->mutex);
    return s_->folderAt(normal(dir)) ? std::error_code() : err(std::errc::no_such_file_or_directory);
}

std::error_code MemoryStorage::rename(const std::string& from, const std::string& to) {
    std::lock_guard g(s_->mutex);
    std::string a = normal(from), b = normal(to);
    Entry* src = s_->find(a);
    if (!src) return err(std::errc::no_such_file_or_directory);
    if (a == b) return {};
    if (!s_->folderAt(parentOf(b))) return err(std::errc::no_such_file_or_directory);
    const bool folder = src->kind == FileKind::Folder;
    // "x" cannot move to "x/y", inside itself, but "xy" is fine because the slash is part of the
    // comparison. This and the checks below come before the first change, so a refused rename
    // leaves the map as it was.
    if (folder && b.compare(0, a.size() + 1, a + "/") == 0) return err(std::errc::invalid_argument);
    if (Entry* dst = s_->find(b)) {
        if (dst->kind == FileKind::Folder) {
            if (!folder) return err(std::errc::is_a_directory);
            if (s_->hasChildren(b)) return err(std::errc::directory_not_empty);
        } else if (folder) {
            return err(std::errc::not_a_directory);
        }
        // Only this name goes; the bytes live on if another hard link shares them.
        s_->entries.erase(b);
    }
    // The entry keeps its id, so its modified value and a lock held on it survive the move.
    Entry moved = std::move(*s_->find(a));
    s_->entries.erase(a);
    if (folder) {
        // The folder's contents move with it.
        std::map<std::string, Entry> kids;
        const std::string prefix = a + "/";
        for (auto it = s_->entries.lower_bound(prefix);
             it != s_->entries.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
            // Moving "p" to "q/r" turns "p/s/t" into "q/r/s/t". The new key is built before the
            // old node is erased.
            kids.emplace(b + "/" + it->first.substr(prefix.size()), std::move(it->second));
            it = s_->entries.erase(it);
        }
        s_->entries.merge(kids);
    }
    s_->entries.emplace(b, std::move(moved));
    return {};
}

std::error_code MemoryStorage::link(const std::string& from, const std::string& to) {
    std::lock_guard g(s_->mutex);
    Entry* src = s_->find(normal(from));
    if (!src) return err(std::errc::no_such_file_or_directory);
    // The source is not followed, so a link gets a second name of its own; folders are refused.
    if (src->kind == FileKind::Folder) return err(std::errc::operation_not_permitted);
    Entry copy = *src;
    std::string b = normal(to);
    // These are add()'s checks repeated, since add() itself would give the copy a new inode and
    // break the tie between the names.
    if (isRoot(b) || s_->find(b)) return err(std::errc::file_exists);
    if (!s_->folderAt(parentOf(b))) return err(std::errc::no_such_file_or_directory);
    s_->entries.emplace(b, std::move(copy));  // same id, same bytes
    return {};
}

std::error_code MemoryStorage::remove(const std::string& path) {
    std::lock_guard g(s_->mutex);
    std::string n = normal(path);
    Entry* e = s_->find(n);
    if (isRoot(n) || (e && e->kind == FileKind::Folder)) return err(std::errc::is_a_directory);
    if (!e) return err(std::errc::no_such_file_or_directory);
    // A lock on the file stays in the locked set until released, yet a new file under this name
    // has a new inode and can be locked at once.
    s_->entries.erase(n);
    return {};
}

std::error_code MemoryStorage::removeFolder(const std::string& path) {
    std::lock_guard g(s_->mutex);
    std::string n = normal(path);
    Entry* e = s_->find(n);
    if (!e) return err(std::errc::no_such_file_or_directory);
    if (e->kind != FileKind::Folder) return err(std::errc::not_a_directory);
    if (s_->hasChildren(n)) return err(std::errc::directory_not_empty);
    s_->entries.erase(n);
    return {};
}

std::vector<std::string> MemoryStorage::list(const std::string& dir) {
    std::lock_guard g(s_->mutex);
    std::vector<std::string> out;
    std::string n = normal(dir);
    // A missing folder gives the same empty list as an empty one.
    if (!s_->folderAt(n)) return out;
    const std::string prefix = n.empty() ? "" : n == "/" ? "/" : n + "/";
    for (auto it = s_->entries.lower_bound(prefix); it != s_->entries.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0) break;
        std::string rest = it->first.substr(prefix.size());
        // A further slash means a deeper entry: for "a", the keys "a/b", "a/b/c" and "a/d" give
        // "b" and "d", in key order.
        if (!rest.empty() && rest.find('/') == std::string::npos && (prefix.size() > 0 || rest[0] != '/'))
            out.push_back(rest);
    }
    return out;
}

std::error_code MemoryStorage::makeFolders(const std::string& dir) {
    std::lock_guard g(s_->mutex);
    std::string n = normal(dir), cur = !n.empty() && n[0] == '/' ? "/" : "";
    // Starts past a leading slash, so "/a/b" is tried as "/a" and then "/a/b".
    std::size_t i = cur.size();
    while (i < n.size()) {
        std::size_t j = n.find('/', i);
        if (j == std::string::npos) j = n.size();
        cur = n.substr(0, j);
        i = j + 1;
        if (s_->folderAt(cur)) continue;
        Entry e;
        e.kind = FileKind::Folder;
        // folderAt() has just said no, so file_exists means something other than a folder holds
        // the name. Folders made before a failure stay.
        if (auto ec = s_->add(cur, std::move(e)))
            return ec == std::errc::file_exists ? err(std::errc::not_a_directory) : ec;
    }
    return {};
}

std::unique_ptr<FileLock> MemoryStorage::lock(const std::string& path, std::error_code& error) {
    std::lock_guard g(s_->mutex);
    error.clear();
    std::string n = normal(path);
    Entry* e = s_->find(n);
    if (!e) {
        Entry fresh;
        fresh.bytes = std::make_shared<std::string>();
        // A missing file is created empty, and it remains after the lock is released.
        if ((error = s_->add(n, std::move(fresh)))) return nullptr;
        e = s_->find(n);
    }
    if (e->kind == FileKind::Link)
        error = err(std::errc::too_many_symbolic_link_levels);
    else if (e->kind == FileKind::Folder)
        error = err(std::errc::is_a_directory);
    else if (e->kind != FileKind::File)
        error = err(std::errc::invalid_argument);
    else if (s_->locked.count(e->id.inode))
        error = err(std::errc::operation_would_block);
    if (error) return nullptr;
    // A second lock on the same inode fails at once with operation_would_block, even under another
    // hard link's name, until the MemoryLock is destroyed.
    s_->locked.insert(e->id.inode);
    return std::make_unique<MemoryLock>(s_, e->id);
}

std::error_code MemoryStorage::makeSpecial(const std::string& path, FileKind kind) {
    std::lock_guard g(s_->mutex);
    Entry e;
    e.kind = kind;
    e.bytes = std::make_shared<std::string>();
    return s_->add(normal(path), std::move(e));
}

std::error_code MemoryStorage::makeLink(const std::string& path, const std::string& target) {
    std::lock_guard g(s_->mutex);
    Entry e;
    e.kind = FileKind::Link;
    // Kept exactly as given and not checked, so it may name nothing; resolve() interprets it at
    // each use.
    e.target = target;
    e.bytes = std::make_shared<std::string>();
    return s_->add(normal(path), std::move(e));
}

std::string MemoryStorage::writtenThrough(const std::string& path) const {
    std::lock_guard g(s_->mutex);
    auto it = s_->entries.find(normal(path));
    // Links are not followed, and a missing path or null bytes read as an empty string.
    return it == s_->entries.end() || !it->second.bytes ? std::string() : *it->second.bytes;
}

void MemoryStorage::clear() {
    std::lock_guard g(s_->mutex);
    // The locked set and the inode counter are kept, so locks still held release normally
    // afterwards.
    s_->entries.clear();
}

MemoryStorage& memoryStorage() {
    // Built on the first call, which C++ makes thread-safe, and shared by all callers.
    static MemoryStorage instance;
    return instance;
}

}  // namespace eng::null
