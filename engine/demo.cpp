#include "engine/demo.h"

#include <memory>

#include "engine/engine.h"

namespace eng {

namespace {

class DemoLayer : public Layer {
public:
    explicit DemoLayer(int page) : page_(page) {}
    const char* className() const override { return page_ == 1 ? "DemoFirst" : "DemoSecond"; }

    bool init() override {
        if (!Layer::init()) return false;
        listenForTouches();
        auto sky = add(Sprite::create("PA_Sky.png"), 0);
        sky->setAnchor({0.5f, 0.0f});
        sky->setPosition(512, 487);
        auto sea = add(Sprite::create("PA_Water.png"), 0);
        sea->setAnchor({0.5f, 0.0f});
        sea->setPosition(512, 0);
        auto fish = add(Sprite::create(page_ == 1 ? "PA_Fish_2_1.png" : "PA_Fish_7_1.png"), 1, 2);
        fish->setPosition(900, 250);
        fish->runAction(act::forever(act::seq(act::moveTo(4.0, {124, 250}), act::moveTo(4.0, {900, 250}))));
        auto badge = add(Sprite::create("PA_TimerBtn.png"), 2);
        badge->setPosition(120, 680);
        badge->runAction(act::forever(act::seq(act::rotateTo(1.0, 10), act::rotateTo(1.0, -10))));
        label_ = add(Label::create(page_ == 1 ? "Demo" : "Second", "LuckiestGuy.ttf", 60), 3);
        label_->setColor(colors::kYellow);
        label_->setPosition(512, 600);
        label_->setScale(0.0f);
        label_->runAction(act::easeBackOut(act::scaleTo(0.6, 1.0f)));
        if (page_ == 1) {
            runAction(act::seq(act::delay(3.0), act::call([] {
                auto scene = Scene::create();
                auto layer = std::make_unique<DemoLayer>(2);
                layer->init();
                scene->addChild(std::move(layer));
                engine().director().replaceScene(std::move(scene), 1.0f);
            })));
        }
        return true;
    }

    bool onTouchBegan(const Touch& t) override {
        Vec2 p = toNodeSpace(t.gl());
        log().write("demo touch %.0f,%.0f", p.x, p.y);
        return true;
    }

private:
    int page_;
    Label* label_ = nullptr;
};

class DemoApp : public Application {
public:
    bool applicationDidFinishLaunching() override {
        engine().createView("Quillmoor engine demo");
        auto scene = Scene::create();
        auto layer = std::make_unique<DemoLayer>(1);
        layer->init();
        scene->addChild(std::move(layer));
        engine().director().runWithScene(std::move(scene));
        return true;
    }
};

}  // namespace

void makeDemoApp() {
    static std::unique_ptr<DemoApp> app;
    app = std::make_unique<DemoApp>();
}

}  // namespace eng
