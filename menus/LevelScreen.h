// Stand-in until the real scene lands.
#pragma once

#include <memory>

#include "engine/engine.h"

class LevelScreen : public eng::Layer {
public:
    const char* className() const override { return "LevelScreen"; }
    static std::unique_ptr<LevelScreen> create();
    static std::unique_ptr<eng::Scene> createScene();
    bool init() override;
};
