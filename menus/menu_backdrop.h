// What the three menus (main screen, mode choice, level grid) have in common:
// the layer and scene factories, registration, touch bookkeeping with the
// touch gate, the squeeze on wide devices, and how they lay down the sea of
// play/sea.h (sky, water, plants, the wave conveyor, bubbles, background
// fish). The menus differ in a BackdropStyle and in the order of their build
// steps.
#pragma once

#include <functional>
#include <memory>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/scene_factory.h"
#include "menus/TapSound.h"
#include "play/sea.h"
#include "play/tuning.h"
#include "shell/globals.h"

namespace menu {

// The see-through sheet laid over the front wave.
struct Overlay {
    const char* image;
    eng::Vec2 anchor;
    float heightShare;  // y as a share of the visible height
    int z;
    float opacity;
};

struct BackdropStyle {
    play::WaveConveyor wave;
    Overlay overlay;
    // The squeeze shows the layer from x -128, left of where the first strip
    // starts, so its left end shows against the bare water line until it has
    // moved off. A menu entered without a fade, whose strip is slow, makes
    // that strip one picture longer to the left.
    bool leadingPiece = false;
};

// The touch in the layer's own space (undoes the squeeze).
eng::Vec2 layerPoint(const eng::Node& layer, const eng::Touch& t);
void logTouchEnded(eng::Vec2 touchPoint);
void logTouchCancelled();
// All input dispatch of the application.
void setInput(bool on);
// The gate: closed for seconds, timed by a do-nothing delay run on the sea
// so that it ends with the scene; closed is the scene's own field.
void closeGate(eng::Node* water, float seconds, bool& closed);

eng::Sprite* addSprite(eng::Node& layer, const char* file, eng::Vec2 anchor, eng::Vec2 pos, int z);
// Where the menus put the far pieces of the sea.
play::SeaLayout seaLayout(eng::Size visible);
void releaseBubble(eng::Node& layer);
// Nothing while eight swim; the count drops when a fish reaches its last point.
void releaseFish(eng::Node& layer, int& fishCount, play::SwimFrames& frames);
// A fade of 1 s through black into a new scene; after a wait run on the
// layer when wait > 0, else at once.
void changeScene(eng::Node& layer, float wait, eng::SceneMaker next);
// The little press every menu button shows; done runs once it is back.
void press(eng::Node* button, float scale, std::function<void()> done = {});

// The menu skeleton, with the factories and the backdrop nodes every menu
// keeps. Self adds a static constexpr BackdropStyle kBackdrop, and
// homeButton where it has one.
template <class Self>
class MenuLayer : public eng::Layer {
public:
    static std::unique_ptr<Self> create() { return eng::createLayer<Self>(); }
    static std::unique_ptr<eng::Scene> createScene() { return eng::createSceneWith<Self>(); }

    void Enable_Keyback() { listenForKeys(); }
    void addAction(eng::Node* strip) { play::scrollStrip(*this, strip, Self::kBackdrop.wave); }
    void BubbleEffect() { releaseBubble(*this); }
    void TouchOn() { setInput(true); }
    void TouchOff() { setInput(false); }
    // Touches are ignored for seconds (the page turn's pop-in).
    void Touch_Method(float seconds) { closeGate(water, seconds, touchGateClosed); }

    void onTouchMoved(const eng::Touch& t) override { touchPoint = layerPoint(*this, t); }
    void onTouchEnded(const eng::Touch& t) override {
        touchPoint = layerPoint(*this, t);
        logTouchEnded(touchPoint);
    }
    void onTouchCancelled(const eng::Touch&) override { logTouchCancelled(); }

    eng::Sprite* sky = nullptr;
    eng::Sprite* backWave = nullptr;
    // Also runs the touch gate's delay.
    eng::Sprite* water = nullptr;
    bool touchGateClosed = false;
    eng::Sprite* waterPlant = nullptr;
    // The first strip only; later ones are kept by the layer alone.
    eng::Sprite* frontWave = nullptr;
    eng::Sprite* loadingScreen = nullptr;
    // The last touch, in the layer's own space.
    eng::Vec2 touchPoint;
    eng::Size visibleSize;
    // The background fish's swims, built once per kind.
    play::SwimFrames swimFrames;

protected:
    Self& self() { return static_cast<Self&>(*this); }

    // First in every build, after the base layer's own setup.
    void registerMenu() {
        Enable_Keyback();
        listenForTouches(false);
        visibleSize = eng::engine().view().visibleSize();
    }
    // Stores the touch; false while the gate holds it back.
    bool passesGate(const eng::Touch& t) {
        touchPoint = layerPoint(*this, t);
        return !touchGateClosed;
    }

    // The backdrop steps, in whatever order the scene builds them.
    void addSky() { sky = play::addSky(*this, seaLayout(visibleSize)); }
    void addBackWave() { backWave = play::addBackWave(*this, seaLayout(visibleSize)); }
    void addSea() { water = play::addWater(*this, seaLayout(visibleSize)); }
    void addPlants() { waterPlant = play::addPlants(*this, seaLayout(visibleSize)); }
    void addFrontWave() {
        frontWave = play::addFrontWave(*this, Self::kBackdrop.wave.y, Self::kBackdrop.wave.z);
        // The piece travels and leaves with the strip.
        if (Self::kBackdrop.leadingPiece) play::addLeadingPiece(*frontWave);
        addAction(frontWave);
    }
    void addOverlay() {
        const Overlay& o = Self::kBackdrop.overlay;
        eng::Vec2 at{visibleSize.width / 2, visibleSize.height * o.heightShare};
        addSprite(*this, o.image, o.anchor, at, o.z)->setOpacity(o.opacity);
    }
    // The mode choice and the grid lay these five down in one run.
    void addSeaAndWaves() {
        addBackWave();
        addSea();
        addPlants();
        addFrontWave();
        addOverlay();
    }
    // Hidden until the play button shows it, and never shown in the other
    // menus: it decodes when it is first drawn.
    void addLoadingPicture() {
        constexpr const char* kFile = "BrindlecoveLoadingScreen.png";
        auto s = std::make_unique<eng::Sprite>();
        s->setTexture(eng::engine().textures().getWhenDrawn(kFile), kFile);
        loadingScreen = add(std::move(s), 0);
        loadingScreen->setAnchor({0.5f, 0.5f});
        loadingScreen->setPosition({512, 384});
        loadingScreen->setGlobalZ(1000);
        loadingScreen->setVisible(false);
    }
    // Only the menus with background fish: Self has FishGenerate and fishCount.
    void startFish() { schedule(&Self::FishGenerate, 1.5f); }
    // Wide devices: narrower about the layer's centre.
    void squeeze() {
        if (wideLayout) setScaleX(0.8f);
    }
    void startBubbles() { schedule(&MenuLayer::BubbleEffect, 1.0f); }

    // The home button of the mode choice and the grid, top right; its x
    // includes wideOffset and the squeeze brings it on screen.
    void addHomeButton() {
        eng::Vec2 at{visibleSize.width - 90 + wideOffset, visibleSize.height - 90};
        self().homeButton = addSprite(*this, "LShome.png", {0.5f, 0.5f}, at, 10);
    }
    // Home: a click and a press, then after 0.4 s the fade.
    void goHome(eng::SceneMaker next) {
        TapSounddd();
        press(self().homeButton, tuning::kButtonPress);
        setInput(false);
        changeScene(*this, tuning::kMenuWait, next);
    }
    // The back key: the fade at once, without a click.
    void goBack(eng::KeyCode key, eng::SceneMaker next) {
        if (key != eng::KeyCode::Back) return;
        setInput(false);
        changeScene(*this, 0.0f, next);
    }
};

}  // namespace menu
