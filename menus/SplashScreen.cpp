// Owns the splash: its picture and the move to the main screen 2 s later.
#include "menus/SplashScreen.h"

#include "menus/MainScreen.h"
#include "menus/menu_backdrop.h"

std::unique_ptr<SplashScreen> SplashScreen::create() { return eng::createLayer<SplashScreen>(); }

std::unique_ptr<eng::Scene> SplashScreen::createScene() { return eng::createSceneWith<SplashScreen>(); }

bool SplashScreen::init() {
    if (!eng::Layer::init()) return false;
    eng::Size window = eng::engine().view().windowSize();
    auto splash = eng::Sprite::create("Splash.png");
    splash->setScaleX(window.width / 1024);
    splash->setScaleY(window.height / 768);
    splash->setPosition(512, 384);
    splashImage = add(std::move(splash), 0);
    scheduleOnce(
        eng::ScheduleKey::named("Navigation"), [this] { Navigation(); }, 2.0f);
    listenForTouches(false);
    return true;
}

// No transition, and input was never switched off for it.
void SplashScreen::Navigation() { eng::engine().director().replaceScene(MainScreen::createScene()); }

bool SplashScreen::onTouchBegan(const eng::Touch& t) {
    touchPoint = menu::layerPoint(*this, t);
    return true;
}

void SplashScreen::onTouchMoved(const eng::Touch& t) { touchPoint = menu::layerPoint(*this, t); }

void SplashScreen::onTouchEnded(const eng::Touch& t) { touchPoint = menu::layerPoint(*this, t); }
