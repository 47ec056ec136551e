// The play scene of odd levels: collect the points target in 99 seconds.
#pragma once

#include <memory>

#include "engine/engine.h"
#include "play/PlayLayer.h"

class PlayArea : public play::PlayLayer {
public:
    ~PlayArea() override = default;
    // The name runs, dumps and the preload plan know the scene by.
    static constexpr const char* kClassName = "PlayArea";
    const char* className() const override { return kClassName; }
    // Builds the layer; null when the build fails.
    static std::unique_ptr<PlayArea> create();
    // A scene holding a new PlayArea as its only child.
    static std::unique_ptr<eng::Scene> createScene();

    bool onTouchBegan(const eng::Touch& t) override;
    void onTouchEnded(const eng::Touch& t) override;
    void onTouchCancelled(const eng::Touch& t) override;

    void ResolveCatch(int kind) override;
    // A settled catch's points fly to the board and count.
    void addCatchPoints(int gained);
    void UpdateTargetLabel();

protected:
    void buildTargetBoard() override;
    // Uniform over the fish kinds; one this scene does not release brings none.
    int drawFishKind() override;
};
