// The first scene: one picture for two seconds, then the main screen.
#pragma once

#include <memory>

#include "engine/engine.h"

class SplashScreen : public eng::Layer {
public:
    // The name runs, dumps and the preload plan know the scene by.
    static constexpr const char* kClassName = "SplashScreen";
    const char* className() const override { return kClassName; }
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
