// Whole-or-nothing output files: the temporary name, the checks and the rename.
#include "engine/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace eng::files {

namespace {

std::string tempBeside(const std::string& path) { return path + ".part"; }

// An exclusive create that never follows a link; a stale temp (or a link
// someone left there) is removed first, which removes the link, not its target.
int createTemp(const std::string& tmp) {
    ::unlink(tmp.c_str());
    return ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

bool readAll(const std::string& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace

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

bool writeWhole(const std::string& path, const std::string& data) {
    return replaceThrough(path, [&](const std::string& tmp) {
        // replaceThrough made the temp file already, safely; only fill it.
        int fd = ::open(tmp.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        bool ok = writeAll(fd, data.data(), data.size());
        ok = ::close(fd) == 0 && ok;
        return ok;
    });
}

bool replaceThrough(const std::string& path, const std::function<bool(const std::string& tmp)>& write,
                    const std::function<bool(const std::string& bytes)>& check) {
    if (path.empty()) return false;
    const std::string tmp = tempBeside(path);
    // The writer may not create the file itself through a link: make it here.
    int fd = createTemp(tmp);
    if (fd < 0) return false;
    ::close(fd);
    bool ok = write(tmp);
    if (ok && check) {
        std::string bytes;
        ok = readAll(tmp, bytes) && check(bytes);
    }
    if (ok) {
        // Flush the bytes before the name points at them.
        int sync = ::open(tmp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        ok = sync >= 0 && ::fsync(sync) == 0;
        if (sync >= 0) ::close(sync);
    }
    struct stat st{};
    // Never replace a folder (rename would fail anyway, but say so plainly).
    if (ok && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ok = false;
    if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

bool looksLikeWholePng(const std::string& bytes) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    static const char kEnd[] = "IEND\xae\x42\x60\x82";
    return bytes.size() >= 8 + 12 && bytes.compare(0, 8, kSignature, 8) == 0 &&
           bytes.compare(bytes.size() - 8, 8, kEnd, 8) == 0;
}

}  // namespace eng::files
