#include "play/PlayArea.h"

std::unique_ptr<PlayArea> PlayArea::create() {
    auto layer = std::make_unique<PlayArea>();
    if (!layer->init()) return nullptr;
    return layer;
}

std::unique_ptr<eng::Scene> PlayArea::createScene() {
    auto scene = eng::Scene::create();
    scene->addChild(create());
    return scene;
}

bool PlayArea::init() { return eng::Layer::init(); }
