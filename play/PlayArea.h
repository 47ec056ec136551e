// Stand-in until the real scene lands.
#pragma once

#include <memory>

#include "engine/engine.h"

class PlayArea : public eng::Layer {
public:
    const char* className() const override { return "PlayArea"; }
    static std::unique_ptr<PlayArea> create();
    static std::unique_ptr<eng::Scene> createScene();
    bool init() override;
};
