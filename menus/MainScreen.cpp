#include "menus/MainScreen.h"

std::unique_ptr<MainScreen> MainScreen::create() {
    auto layer = std::make_unique<MainScreen>();
    if (!layer->init()) return nullptr;
    return layer;
}

std::unique_ptr<eng::Scene> MainScreen::createScene() {
    auto scene = eng::Scene::create();
    scene->addChild(create());
    return scene;
}

bool MainScreen::init() { return eng::Layer::init(); }
