// Scene factories: a layer built by its own init(), and a scene that holds
// such a layer as its only child. Every game scene is made this way.
#pragma once

#include <memory>
#include <utility>

#include "engine/node.h"

namespace eng {

// A new L, made from args, after its init(); null when the build fails.
template <class L, class... Args>
std::unique_ptr<L> createLayer(Args&&... args) {
    auto layer = std::make_unique<L>(std::forward<Args>(args)...);
    if (!layer->init()) return nullptr;
    return layer;
}

// An empty scene with L::create(args...) as its only child; left empty
// when the layer's build fails.
template <class L, class... Args>
std::unique_ptr<Scene> createSceneWith(Args&&... args) {
    auto scene = Scene::create();
    if (auto layer = L::create(std::forward<Args>(args)...)) scene->addChild(std::move(layer));
    return scene;
}

}  // namespace eng
