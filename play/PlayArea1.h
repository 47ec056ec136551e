// Stand-in until the real scene lands.
#pragma once

#include <memory>

#include "engine/engine.h"

class PlayArea1 : public eng::Layer {
public:
    const char* className() const override { return "PlayArea1"; }
    static std::unique_ptr<PlayArea1> create();
    static std::unique_ptr<eng::Scene> createScene();
    bool init() override;
};
