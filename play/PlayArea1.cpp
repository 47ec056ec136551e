#include "play/PlayArea1.h"

std::unique_ptr<PlayArea1> PlayArea1::create() {
    auto layer = std::make_unique<PlayArea1>();
    if (!layer->init()) return nullptr;
    return layer;
}

std::unique_ptr<eng::Scene> PlayArea1::createScene() {
    auto scene = eng::Scene::create();
    scene->addChild(create());
    return scene;
}

bool PlayArea1::init() { return eng::Layer::init(); }
