// The desktop executable's entry: it owns the process's stop signals and
// hands everything else to the game library.
#include <signal.h>

#include "engine/engine.h"

int quillmoor_main(int argc, char** argv);

namespace {

// Only a flag: the frame loop quits, saves and closes the window and sound
// on the main thread. One-shot, so a second signal still ends a stuck game.
extern "C" void onStopSignal(int sig) { eng::requestStop(128 + sig); }

}  // namespace

int main(int argc, char** argv) {
    struct sigaction stop = {};
    stop.sa_handler = onStopSignal;
    stop.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&stop.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &stop, nullptr);
    return quillmoor_main(argc, argv);
}
