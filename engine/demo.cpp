// The engine's own demo: two scenes that exercise sprites, labels,
// actions, touches and a fade, drawn with pictures the app hands in.
#include "engine/demo.h"

#include <memory>

#include "engine/engine.h"

namespace eng {

namespace {

// Builds the demo's two pages from one layer class, with the page number choosing the name,
// swimmer and label. The app's launch hook makes page 1 and hands its scene to the director. Three
// seconds later that page asks for a one-second fade to page 2, which schedules no change of its
// own, so the demo stays there.
class DemoLayer : public Layer {
public:
    DemoLayer(int page, const DemoArt& art) : page_(page), art_(art) {}
    const char* className() const override { return page_ == 1 ? "DemoFirst" : "DemoSecond"; }

    bool init() override {
        if (!Layer::init()) return false;
        listenForTouches();
        auto sky = add(Sprite::create(art_.sky), 0);
        sky->setAnchor({0.5f, 0.0f});
        sky->setPosition(512, 487);
        auto sea = add(Sprite::create(art_.sea), 0);
        sea->setAnchor({0.5f, 0.0f});
        sea->setPosition(512, 0);
        auto fish = add(Sprite::create(page_ == 1 ? art_.first : art_.second), 1, 2);
        fish->setPosition(900, 250);
        // Starts where the sprite was placed, so the first leg is full length too: 776 units in 4
        // seconds, an 8-second round trip.
        fish->runAction(act::forever(act::seq(act::moveTo(4.0, {124, 250}), act::moveTo(4.0, {900, 250}))));
        auto badge = add(Sprite::create(art_.badge), 2);
        badge->setPosition(120, 680);
        badge->runAction(act::forever(act::seq(act::rotateTo(1.0, 10), act::rotateTo(1.0, -10))));
        label_ = add(Label::create(page_ == 1 ? "Demo" : "Second", art_.font, 60), 3);
        label_->setColor(colors::kYellow);
        label_->setPosition(512, 600);
        // Starts at nothing so the action below can pop it in, overshooting full size before
        // settling.
        label_->setScale(0.0f);
        label_->runAction(act::easeBackOut(act::scaleTo(0.6, 1.0f)));
        if (page_ == 1) {
            runAction(act::seq(act::delay(3.0), act::call([art = art_] {
                                   // The director calls the maker inside this call, so page 2 is
                                   // built while page 1 still shows; the swap comes half a second
                                   // later.
                                   engine().director().replaceScene(
                                       [art] {
                                           auto scene = Scene::create();
                                           auto layer = std::make_unique<DemoLayer>(2, art);
                                           layer->init();
                                           scene->addChild(std::move(layer));
                                           return scene;
                                       },
                                       1.0f);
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
    DemoArt art_;
    // Borrowed: the node tree owns the label.
    Label* label_ = nullptr;
};

class DemoApp : public Application {
public:
    explicit DemoApp(DemoArt art) : art_(std::move(art)) {}
    bool applicationDidFinishLaunching() override {
        engine().createView("Engine demo");
        auto scene = Scene::create();
        auto layer = std::make_unique<DemoLayer>(1, art_);
        layer->init();
        scene->addChild(std::move(layer));
        engine().director().runWithScene(std::move(scene));
        return true;
    }

private:
    DemoArt art_;
};

}  // namespace

void makeDemoApp(const DemoArt& art) {
    static std::unique_ptr<DemoApp> app;
    // The new app registers itself before the old one is destroyed, and the old destructor clears
    // the registration only if it is still its own.
    app = std::make_unique<DemoApp>(art);
}

}  // namespace eng
