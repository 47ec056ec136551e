#include "menus/LevelSelection.h"

std::unique_ptr<LevelSelection> LevelSelection::create() {
    auto layer = std::make_unique<LevelSelection>();
    if (!layer->init()) return nullptr;
    return layer;
}

std::unique_ptr<eng::Scene> LevelSelection::createScene() {
    auto scene = eng::Scene::create();
    scene->addChild(create());
    return scene;
}

bool LevelSelection::init() { return eng::Layer::init(); }
