// The two ways Java starts the game: the library-load hook (JNI_OnLoad,
// defined in the bridge with the other JNI entry points) and the desktop
// launcher's native run. What they start lives above the bridge, so the app
// hands both in when the library loads.
#pragma once

struct AppEntries {
    void (*init)() = nullptr;                      // creates the application object
    int (*main)(int argc, char** argv) = nullptr;  // the whole program; the exit code
    const char* classAnchor = nullptr;             // a class of the app's own, for its class loader
};

// Called once, while the library loads (before JNI_OnLoad).
void setAppEntries(const AppEntries& entries);
// The handed-in main, or 1 with a log line when none was handed in.
int runAppMain(int argc, char** argv);
