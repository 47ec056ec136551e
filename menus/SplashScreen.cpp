#include "menus/SplashScreen.h"

std::unique_ptr<SplashScreen> SplashScreen::create() {
    auto layer = std::make_unique<SplashScreen>();
    if (!layer->init()) return nullptr;
    return layer;
}

std::unique_ptr<eng::Scene> SplashScreen::createScene() {
    auto scene = eng::Scene::create();
    scene->addChild(create());
    return scene;
}

bool SplashScreen::init() { return eng::Layer::init(); }
