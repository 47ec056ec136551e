// The desktop executable's entry: it owns the process's stop signals (on
// Windows, the console's Ctrl+C and close), puts the stand-ins for the Java
// side in place (no JVM runs here) and hands everything else to the game
// library.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "bridge/native_services.h"
#include "engine/engine.h"

int quillmoor_main(int argc, char** argv);

namespace {

#ifdef _WIN32
// Called on a thread of its own. Only a flag, as for a signal; a closed
// console ends the process when this returns, so it gives the frame loop a
// moment to save first.
BOOL WINAPI onConsoleStop(DWORD event) {
    eng::requestStop(event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? 128 + 2 : 128 + 15);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(2000);
    return TRUE;
}
#else
// Only a flag: the frame loop quits, saves and closes the window and sound
// on the main thread. A second stop is a hard one (a stuck game still
// ends), but not the same stop sent twice: timeout(1) signals the game and
// then its process group at once, and that copy must leave the first its
// orderly end (progress saved, frame statistics written).
constexpr long kSameStopNanos = 250'000'000;

extern "C" void onStopSignal(int sig) {
    static volatile sig_atomic_t stopping = 0;
    static timespec first{};
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!stopping) {
        stopping = 1;
        first = now;
        eng::requestStop(128 + sig);
        return;
    }
    long long since = (now.tv_sec - first.tv_sec) * 1'000'000'000LL + (now.tv_nsec - first.tv_nsec);
    if (since < kSameStopNanos) return;
    signal(sig, SIG_DFL);
    raise(sig);
}

// Standard input, output and error always name something (/dev/null when
// they came closed), so no file the game opens takes their numbers: a dump
// to "-" or the log must never land in the settings' lock.
void keepStandardStreamsOpen() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free number: fd itself, as the ones below it are open.
        int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleStop, TRUE);
#else
    struct sigaction stop = {};
    stop.sa_handler = onStopSignal;
    stop.sa_flags = SA_RESTART;
    // One handler at a time: it keeps the first stop's time.
    sigemptyset(&stop.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stop.sa_mask, sig);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &stop, nullptr);
    keepStandardStreamsOpen();
    // A closed pipe is an error on that output (EPIPE), not the end of the
    // game: the run goes on, saves and cleans up.
    signal(SIGPIPE, SIG_IGN);
#endif
    useNativeServices();
    return quillmoor_main(argc, argv);
}
