// GameApplication: start-up (view, screen fitting, first launch, ads, the
// first scene, music) and the background and foreground handlers.
#pragma once

#include <jni.h>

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

// The app-init entry: the library-load hook calls it once with the JNI
// environment (null on desktop). Logs its name and creates the app object.
void quillmoor_app_init(JNIEnv* env);

// The whole program: command line, engine, app, main loop. Returns the exit code.
int quillmoor_main(int argc, char** argv);
