// The desktop executable's entry: it owns the process's stop signals (on
// Windows, the console's Ctrl+C and close), puts the stand-ins for the Java
// side in place (no JVM runs here) and hands everything else to the game
// library.
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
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
// on the main thread. One-shot, so a second signal still ends a stuck game.
extern "C" void onStopSignal(int sig) { eng::requestStop(128 + sig); }
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleStop, TRUE);
#else
    struct sigaction stop = {};
    stop.sa_handler = onStopSignal;
    stop.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&stop.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &stop, nullptr);
#endif
    useNativeServices();
    return quillmoor_main(argc, argv);
}
