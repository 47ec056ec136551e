// The play scene of odd levels: collect TotalScore points in 99 seconds.
#pragma once

#include <memory>

#include "engine/engine.h"
#include "play/play_common.h"

class PlayArea : public eng::Layer {
public:
    ~PlayArea() override = default;
    const char* className() const override { return "PlayArea"; }
    // Builds the layer; null when the build fails.
    static std::unique_ptr<PlayArea> create();
    // A scene holding a new PlayArea as its only child.
    static std::unique_ptr<eng::Scene> createScene();

    void update(float dt) override;
    bool init() override;
    bool onTouchBegan(const eng::Touch& t) override;
    void onTouchMoved(const eng::Touch& t) override;
    void onTouchEnded(const eng::Touch& t) override;
    void onTouchCancelled(const eng::Touch& t) override;
    void onKeyReleased(eng::KeyCode key) override;

    void Enable_Keyback();
    void addAction();
    void BubbleEffect();
    void TimerDecrease();
    void FishGenerate();
    void WhaleGenerate();
    void OtherItems();
    void TouchOn();
    void TouchOff();
    void Touch_Method(float delay);
    void HookCreature(eng::Sprite& creature);
    void ResolveCatch(int kind);
    void Char_Smily();
    void Char_Shock();
    void RestoreMouth();
    void TimerPointIncrease(int gained);
    void UpdateTargetLabel();
    void ShowLevelCompleted();

    // What one settled catch of a kind is worth; whales and items cost.
    static int catchPoints(int kind);

    // Creatures alive, per category.
    int fishCount = 0;
    int whaleCount = 0;
    int itemCount = 0;
    // Nodes of the scene graph; the graph owns them.
    eng::Layer* boatLayer = nullptr;
    eng::Sprite* boatBack = nullptr;
    eng::Sprite* boatFront = nullptr;
    eng::Sprite* angler = nullptr;
    eng::Sprite* bucketBack = nullptr;
    eng::Sprite* bucketWater = nullptr;
    eng::Sprite* bucketTop = nullptr;
    eng::Sprite* eyeWhite = nullptr;
    eng::Sprite* face = nullptr;
    eng::Sprite* eyeLance = nullptr;
    eng::Sprite* cap = nullptr;
    eng::Sprite* nose = nullptr;
    eng::Sprite* mouth = nullptr;
    eng::Sprite* rope = nullptr;
    eng::Sprite* hook = nullptr;
    eng::Sprite* water = nullptr;
    eng::Sprite* sky = nullptr;
    eng::Sprite* waterPlant = nullptr;
    eng::Sprite* frontWave = nullptr;
    eng::Sprite* backWave = nullptr;
    // Horizontal scale of the creature last hit: -1 for a mirrored whale.
    int var_GetScale = 0;
    eng::Sprite* timerButton = nullptr;
    eng::Label* timerLabel = nullptr;
    int timeLeft = 0;
    eng::Sprite* targetBoard = nullptr;
    eng::Label* targetLabel = nullptr;
    int points = 0;
    eng::Vec2 touchPoint;
    eng::Size visibleSize;

    // Kind of the creature on the hook, 0 when none: only that one is settled.
    int hookedKind = 0;
    play::SwimFrames swimFrames;
};
