// Stand-in until the real scene lands.
#pragma once

#include <memory>

#include "engine/engine.h"

class MainScreen : public eng::Layer {
public:
    const char* className() const override { return "MainScreen"; }
    static std::unique_ptr<MainScreen> create();
    static std::unique_ptr<eng::Scene> createScene();
    bool init() override;
};
