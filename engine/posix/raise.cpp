// A second launch on a data folder in use asks the running game, over a
// socket in that folder, to bring its window to the front. The socket
// carries one fixed word each way and nothing else: what arrives steers
// nothing but the raise.
#include "engine/posix/posix.h"

#ifdef __EMSCRIPTEN__
// A page is one tab: nobody launches it a second time on its folder.
namespace eng::posix {
RaiseListener::~RaiseListener() = default;
bool RaiseListener::listen(const std::string&) { return false; }
bool RaiseListener::takeRequest() { return false; }
bool askToRaise(const std::string&, double) { return false; }
}  // namespace eng::posix
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace eng::posix {

namespace {

constexpr char kAsk[] = "raise\n";
constexpr char kDone[] = "raised\n";

bool addressOf(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The peer is this user (where the system can tell).
bool sameUser(int fd) {
#ifdef SO_PEERCRED
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
#else
    (void)fd;
    return true;
#endif
}

}  // namespace

RaiseListener::~RaiseListener() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(path_.c_str());
}

bool RaiseListener::listen(const std::string& path) {
    sockaddr_un addr;
    if (fd_ >= 0 || !addressOf(path, addr)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Only a socket is taken away: the folder's lock is ours, so one left
    // there belongs to a game that stopped without removing it.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
    // Made unreachable for others before it exists (the folder may be shared).
    mode_t old = ::umask(0177);
    bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::umask(old);
    if (!bound || ::listen(fd, 4) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

bool RaiseListener::takeRequest() {
    if (fd_ < 0) return false;
    bool asked = false;
    for (int c; (c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        // The asker has written before it waits; a moment is enough.
        char buf[sizeof kAsk] = {};
        pollfd p{c, POLLIN, 0};
        bool ok = sameUser(c) && ::poll(&p, 1, 100) == 1 &&
                  ::recv(c, buf, sizeof kAsk - 1, MSG_DONTWAIT) == static_cast<ssize_t>(sizeof kAsk - 1) &&
                  std::memcmp(buf, kAsk, sizeof kAsk - 1) == 0;
        if (ok) {
            asked = true;
            (void)::send(c, kDone, sizeof kDone - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        ::close(c);
    }
    return asked;
}

bool askToRaise(const std::string& path, double seconds) {
    sockaddr_un addr;
    if (!addressOf(path, addr)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool done = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
        ::send(fd, kAsk, sizeof kAsk - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kAsk - 1)) {
        char buf[sizeof kDone] = {};
        std::size_t got = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (got < sizeof kDone - 1) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
            ssize_t n = ::recv(fd, buf + got, sizeof kDone - 1 - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        done = got == sizeof kDone - 1 && std::memcmp(buf, kDone, got) == 0;
    }
    ::close(fd);
    return done;
}

}  // namespace eng::posix
#endif
