// The play scene of odd levels: collect TotalScore points in 99 seconds.
#pragma once

#include <memory>

#include "engine/engine.h"
#include "play/PlayLayer.h"

class PlayArea : public play::PlayLayer {
public:
    ~PlayArea() override = default;
    const char* className() const override { return "PlayArea"; }
    // Builds the layer; null when the build fails.
    static std::unique_ptr<PlayArea> create();
    // A scene holding a new PlayArea as its only child.
    static std::unique_ptr<eng::Scene> createScene();

    bool onTouchBegan(const eng::Touch& t) override;
    void onTouchEnded(const eng::Touch& t) override;
    void onTouchCancelled(const eng::Touch& t) override;

    void ResolveCatch(int kind) override;
    void TimerPointIncrease(int gained);
    void UpdateTargetLabel();

    // What one settled catch of a kind is worth; whales and items cost.
    static int catchPoints(int kind);

protected:
    void buildTargetBoard() override;
    // Uniform over 1..8; a 6 brings no fish.
    int drawFishKind() override;
};
