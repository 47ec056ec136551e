#include "menus/LevelScreen.h"

std::unique_ptr<LevelScreen> LevelScreen::create() {
    auto layer = std::make_unique<LevelScreen>();
    if (!layer->init()) return nullptr;
    return layer;
}

std::unique_ptr<eng::Scene> LevelScreen::createScene() {
    auto scene = eng::Scene::create();
    scene->addChild(create());
    return scene;
}

bool LevelScreen::init() { return eng::Layer::init(); }
