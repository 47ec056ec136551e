// The play scene of even levels: catch the target fish that the bubble
// names, one after another, until none is left, in 99 seconds.
#pragma once

#include <memory>

#include "engine/engine.h"
#include "play/PlayLayer.h"

class PlayArea1 : public play::PlayLayer {
public:
    ~PlayArea1() override = default;
    // The name runs, dumps and the preload plan know the scene by.
    static constexpr const char* kClassName = "PlayArea1";
    const char* className() const override { return kClassName; }
    // Builds the layer; null when the build fails.
    static std::unique_ptr<PlayArea1> create();
    // A scene holding a new PlayArea1 as its only child.
    static std::unique_ptr<eng::Scene> createScene();

    bool onTouchBegan(const eng::Touch& t) override;

    // One target fish fewer on the board, and the next target drawn.
    void nextTargetFish();
    void ResolveCatch(int kind) override;

    // The fish in the bubble.
    eng::Sprite* targetFishImage = nullptr;

protected:
    void buildTargetBoard() override;
    // Half the time the target, but never a second one while one swims.
    int drawFishKind() override;
};
