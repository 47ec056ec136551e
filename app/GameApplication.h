// GameApplication: start-up (view, screen fitting, first launch, ads, the
// first scene, music) and the background and foreground handlers.
#pragma once

#include "engine/engine.h"

class GameApplication : public eng::Application {
public:
    GameApplication() = default;
    ~GameApplication() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void initGLContextAttrs(eng::GlAttributes& attrs) override;
};

// The app-init entry: the library-load hook calls it once (JNI stays in
// the bridge). Logs its name and creates the app object.
void quillmoor_app_init();

// The whole program: command line, engine, app, main loop. Returns the exit code.
int quillmoor_main(int argc, char** argv);
