// Stand-in until the real scene lands.
#pragma once

#include <memory>

#include "engine/engine.h"

class SplashScreen : public eng::Layer {
public:
    const char* className() const override { return "SplashScreen"; }
    static std::unique_ptr<SplashScreen> create();
    static std::unique_ptr<eng::Scene> createScene();
    bool init() override;
};
