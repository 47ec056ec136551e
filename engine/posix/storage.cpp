// POSIX storage: the Storage calls on open/fstat/rename/link/flock, never
// following a link where the call says so and never blocking on a FIFO.
#include "engine/posix/posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace eng::posix {

namespace {

// Reads errno as it stands, so it has to run straight after the failed call, before a close or
// unlink can change it.
std::error_code lastError() { return {errno, std::generic_category()}; }

// Owns one descriptor, with -1 standing for a failed open. Callers test fd right after
// construction, and every early return closes the file through the destructor. A returned
// lastError() is built before that destructor runs, so the close can't disturb the error.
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
        // Given up before the close, whatever its outcome: the destructor would otherwise close
        // the same number again, and by then it could belong to another file.
        fd = -1;
        return ::close(f) == 0;
    }
};

// Writes all n bytes, again after EINTR and short writes; EIO when the
// file takes no more.
bool writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // A write that returns 0 sets no errno, so one is supplied for the caller's
            // lastError().
            if (w == 0) errno = EIO;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Shared by the path lookups and the checks on open descriptors, so both judge a file's kind by
// the same rules.
FileInfo infoOf(const struct stat& st) {
    FileInfo i;
    i.size = static_cast<std::uint64_t>(st.st_size);
    // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005. The cast comes first so that the
    // product is computed in 64 bits.
    i.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // Device and inode together name the file itself, so two hard links to it get the same id.
    i.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    if (S_ISREG(st.st_mode))
        i.kind = FileKind::File;
    else if (S_ISDIR(st.st_mode))
        i.kind = FileKind::Folder;
    else if (S_ISLNK(st.st_mode))
        i.kind = FileKind::Link;
    else if (S_ISFIFO(st.st_mode))
        i.kind = FileKind::Fifo;
    else if (S_ISCHR(st.st_mode))
        i.kind = FileKind::CharDevice;
    else if (S_ISBLK(st.st_mode))
        i.kind = FileKind::BlockDevice;
    else if (S_ISSOCK(st.st_mode))
        i.kind = FileKind::Socket;
    else
        i.kind = FileKind::Other;
    return i;
}

// An empty path names nothing to the system, while callers use it for the working folder.
const char* dirOrDot(const std::string& dir) { return dir.empty() ? "." : dir.c_str(); }

// Holds the lock for as long as the object lives. It owns the descriptor, and the id describes the
// file that was locked, even if its path is later renamed or replaced.
class PosixLock final : public FileLock {
public:
    PosixLock(int fd, FileId id) : fd_(fd), id_(id) {}
    ~PosixLock() override { ::close(fd_); }  // closing drops the flock
    FileId id() const override { return id_; }

private:
    int fd_;
    FileId id_;
};

class PosixStorage final : public Storage {
public:
    std::error_code info(const std::string& path, FileInfo& out, bool follow) override {
        out = {};
        struct stat st;
        if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
            // A missing path is no error: out keeps its defaults and the result is clear. ENOTDIR
            // is the same case, as for "a/b" where a is a plain file.
            if (errno == ENOENT || errno == ENOTDIR) return {};
            return lastError();
        }
        out = infoOf(st);
        return {};
    }

    // Checks kind and size by path before opening, so that a device or an oversized file is not
    // even opened, then checks both again on the descriptor, which can no longer be swapped. A
    // file of exactly `most` bytes is accepted.
    FileRead read(const std::string& path, std::size_t most, bool follow) override {
        FileRead r;
        struct stat st;
        if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) return r;
            r.state = FileRead::State::Failed;
            r.error = lastError();
            return r;
        }
        // Drops bytes already gathered, so a refused read never hands over part of a file.
        auto refused = [&](FileKind kind) {
            r.state = FileRead::State::Refused;
            r.kind = kind;
            r.bytes.clear();
            return r;
        };
        FileInfo i = infoOf(st);
        if (i.kind != FileKind::File) return refused(i.kind);
        if (i.size > most) return refused(FileKind::File);
        // O_NONBLOCK lets the open return at once if a FIFO has taken the file's place since the
        // stat.
        Fd f(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW)));
        if (f.fd < 0) {
            if (errno == ENOENT) return r;
            // O_NOFOLLOW reports a link as ELOOP, so one swapped in after the stat is refused as a
            // link and not reported as a failure.
            if (errno == ELOOP && !follow) return refused(FileKind::Link);
            r.state = FileRead::State::Failed;
            r.error = lastError();
            return r;
        }
        // It may have been swapped since the stat.
        if (::fstat(f.fd, &st) != 0) {
            r.state = FileRead::State::Failed;
            r.error = lastError();
            return r;
        }
        i = infoOf(st);
        if (i.kind != FileKind::File) return refused(i.kind);
        if (i.size > most) return refused(FileKind::File);
        char buf[64 * 1024];
        for (;;) {
            ssize_t n = ::read(f.fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                r.state = FileRead::State::Failed;
                r.error = lastError();
                r.bytes.clear();
                return r;
            }
            if (n == 0) break;
            // The file can grow while it is read, so the size seen earlier is no bound. With most
            // = 100000, a first chunk of 65536 leaves room for 34464; a second of 34465 makes
            // 100001 and is refused.
            if (r.bytes.size() + static_cast<std::size_t>(n) > most) return refused(FileKind::File);
            r.bytes.append(buf, static_cast<std::size_t>(n));
        }
        r.state = FileRead::State::Read;
        return r;
    }

    std::error_code create(const std::string& path, std::string_view bytes, bool durable) override {
        // O_EXCL makes an existing path fail here, untouched, so the unlink below only follows a
        // creation by this call.
        Fd f(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (f.fd < 0) return lastError();
        bool ok = writeAll(f.fd, bytes.data(), bytes.size()) && (!durable || ::fsync(f.fd) == 0);
        // The close stands first so that it runs even when the write failed.
        ok = f.close() && ok;
        if (ok) return {};
        // Taken before the unlink, which may set errno itself.
        std::error_code e = lastError();
        ::unlink(path.c_str());
        return e;
    }

    std::error_code overwrite(const std::string& path, std::string_view bytes) override {
        // There is no O_CREAT, so the file must exist. O_TRUNC empties it at the open, so after a
        // later failure the old contents are already gone.
        Fd f(::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (f.fd < 0) return lastError();
        struct stat st;
        if (::fstat(f.fd, &st) != 0) return lastError();
        if (!S_ISREG(st.st_mode)) return std::make_error_code(std::errc::invalid_argument);
        bool ok = writeAll(f.fd, bytes.data(), bytes.size());
        ok = f.close() && ok;
        return ok ? std::error_code() : lastError();
    }

    std::error_code writeThrough(const std::string& path, std::string_view bytes) override {
        // Non-blocking to open, so a FIFO nobody reads is an error, not a hang;
        // blocking to write, so a slow reader gets every byte.
        Fd f(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (f.fd < 0) return lastError();
        // What was opened, not what stood there a moment ago: a file swapped
        // in (or a link to one) is never written over in place.
        struct stat st;
        if (::fstat(f.fd, &st) != 0) return lastError();
        if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))
            return std::make_error_code(std::errc::invalid_argument);
        int flags = ::fcntl(f.fd, F_GETFL);
        // Clears this one flag and keeps the others as they were.
        if (flags < 0 || ::fcntl(f.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return lastError();
        bool ok = writeAll(f.fd, bytes.data(), bytes.size());
        ok = f.close() && ok;
        return ok ? std::error_code() : lastError();
    }

    std::error_code resolve(const std::string& path, std::string& out) override {
        // Given a null buffer, realpath allocates the result, which has to be freed here. It fails
        // if any part of the path doesn't exist.
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real) return lastError();
        out = real;
        std::free(real);
        return {};
    }

    std::error_code syncFile(const std::string& path) override {
        Fd f(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (f.fd < 0 || ::fsync(f.fd) != 0) return lastError();
        return {};
    }

    // Flushes the folder's entries, which syncing a file need not do: a new or renamed file's name
    // can be lost in a crash without it.
    std::error_code syncFolder(const std::string& dir) override {
        Fd d(::open(dirOrDot(dir), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (d.fd < 0 || ::fsync(d.fd) != 0) return lastError();
        return {};
    }

    std::error_code rename(const std::string& from, const std::string& to) override {
        // Replaces an existing `to` in one step, so others see either the old file or the new one.
        return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : lastError();
    }

    std::error_code link(const std::string& from, const std::string& to) override {
        // Unlike rename, fails with EEXIST when `to` is taken.
        return ::link(from.c_str(), to.c_str()) == 0 ? std::error_code() : lastError();
    }

    std::error_code remove(const std::string& path) override {
        return ::unlink(path.c_str()) == 0 ? std::error_code() : lastError();
    }

    std::error_code removeFolder(const std::string& path) override {
        return ::rmdir(path.c_str()) == 0 ? std::error_code() : lastError();
    }

    std::vector<std::string> list(const std::string& dir) override {
        std::vector<std::string> out;
        DIR* d = ::opendir(dirOrDot(dir));
        // A folder that can't be opened gives the same empty list as an empty one.
        if (!d) return out;
        while (dirent* e = ::readdir(d)) {
            std::string_view n(e->d_name);
            if (n != "." && n != "..") out.emplace_back(n);
        }
        ::closedir(d);
        return out;
    }

    std::error_code makeFolders(const std::string& dir) override {
        // Each prefix that ends at a '/' (or the end), shortest first.
        for (std::size_t at = 1; at <= dir.size(); ++at) {
            if (at < dir.size() && dir[at] != '/') continue;
            // Skips the empty parts of doubled or trailing slashes: "a//b/" makes "a", then
            // "a//b", and nothing more. An empty dir never enters the loop and succeeds.
            if (dir[at - 1] == '/') continue;
            const std::string prefix = dir.substr(0, at);
            if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return lastError();
        }
        return {};
    }

    std::error_code makeTempFolder(const std::string& prefix, std::string& path) override {
        path.clear();
        // TMPDIR only when it names a folder by its full path, as /tmp does.
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = tmp && tmp[0] == '/' ? tmp : "/tmp";
        // back() is valid because dir starts with '/' in either case.
        if (dir.back() != '/') dir += '/';
        std::string name = dir + prefix + "XXXXXX";
        // mkdtemp writes the chosen letters over the X's in name's own buffer, and path stays
        // empty if it fails.
        if (!::mkdtemp(name.data())) return lastError();
        path = name + "/";
        return {};
    }

    // Never waits: a lock held elsewhere comes back as null with operation_would_block. A flock
    // belongs to the open file, so a second call on the same path is refused even within this
    // process.
    std::unique_ptr<FileLock> lock(const std::string& path, std::error_code& error) override {
        error.clear();
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
        if (fd < 0 && (errno == EACCES || errno == EROFS)) {
            // Another user's lock file, or a read-only folder: flock takes a
            // file opened for reading as well.
            const int first = errno;
            fd = ::open(path.c_str(), O_RDONLY | kFlags);
            // In a read-only folder with no lock file the second open finds nothing, but the
            // reason is the first refusal, so that is what gets reported.
            if (fd < 0 && errno == ENOENT) errno = first;
        }
        if (fd < 0) {
            error = lastError();
            return nullptr;
        }
        struct stat st;
        // Only a plain file is a lock: a FIFO or a device would take a flock too.
        if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
            ::close(fd);
            error = std::make_error_code(std::errc::invalid_argument);
            return nullptr;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0) {
            // Settled before the close, which could change errno.
            error =
                errno == EWOULDBLOCK ? std::make_error_code(std::errc::operation_would_block) : lastError();
            ::close(fd);
            return nullptr;
        }
        // The descriptor passes to the lock object here and is not closed on this path.
        return std::make_unique<PosixLock>(fd, infoOf(st).id);
    }
};

}  // namespace

Storage& storage() {
    // Built on the first call and shared from then on; it has no fields, so calls leave nothing
    // behind in it.
    static PosixStorage instance;
    return instance;
}

}  // namespace eng::posix
