// Scene factories: a layer built by its own init(), and a scene that holds
// such a layer as its only child. Every game scene is made this way.
#pragma once

#include <memory>

#include "engine/node.h"

namespace eng {

// A new L after its init(); null when the build fails.
template <class L>
std::unique_ptr<L> createLayer() {
    auto layer = std::make_unique<L>();
    if (!layer->init()) return nullptr;
    return layer;
}

// An empty scene with L::create() as its only child; left empty when the
// layer's build fails.
template <class L>
std::unique_ptr<Scene> createSceneWith() {
    auto scene = Scene::create();
    if (auto layer = L::create()) scene->addChild(std::move(layer));
    return scene;
}

}  // namespace eng
