// Stand-in until the real scene lands.
#pragma once

#include <memory>

#include "engine/engine.h"

class LevelSelection : public eng::Layer {
public:
    const char* className() const override { return "LevelSelection"; }
    static std::unique_ptr<LevelSelection> create();
    static std::unique_ptr<eng::Scene> createScene();
    bool init() override;
};
