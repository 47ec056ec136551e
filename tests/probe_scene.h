// A layer that counts what reaches it, run as the only scene: for tests of
// the engine's timing, touches and pictures.
#pragma once

#include <memory>
#include <vector>

#include "engine/engine.h"

struct Probe : eng::Layer {
    std::vector<double> fired;
    int touches = 0;
    bool claim = true;
    const char* className() const override { return "Probe"; }
    bool onTouchBegan(const eng::Touch&) override {
        ++touches;
        return claim;
    }
};

inline Probe* runProbeScene() {
    auto scene = eng::Scene::create();
    auto layer = std::make_unique<Probe>();
    layer->init();
    Probe* p = scene->add(std::move(layer));
    eng::engine().director().replaceScene(std::move(scene));
    eng::engine().director().stepTransition(0);
    return p;
}
