// The first scene: one picture for two seconds, then the main screen.
#pragma once

#include <memory>

#include "engine/engine.h"
#include "shell/scene_name.h"

class SplashScreen : public eng::Layer {
public:
    QM_SCENE_NAME(SplashScreen)
    static std::unique_ptr<SplashScreen> create();
    static std::unique_ptr<eng::Scene> createScene();

    bool init() override;
    bool onTouchBegan(const eng::Touch& t) override;
    void onTouchMoved(const eng::Touch& t) override;
    void onTouchEnded(const eng::Touch& t) override;
    // No key listener is registered: the back key does nothing here.
    void onKeyPressed(eng::KeyCode) override {}
    void onKeyReleased(eng::KeyCode) override {}

    void Navigation();

    eng::Sprite* splashImage = nullptr;
    eng::Vec2 touchPoint;
};
