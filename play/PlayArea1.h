// The play scene of even levels: catch the target fish that the bubble
// names, one after another, until none is left, in 99 seconds.
#pragma once

#include <memory>

#include "engine/engine.h"
#include "model/levels.h"
#include "play/PlayLayer.h"
#include "shell/scene_name.h"

class PlayArea1 : public play::PlayLayer {
public:
    explicit PlayArea1(model::Level level) : PlayLayer(level) {}
    ~PlayArea1() override = default;
    QM_SCENE_NAME(PlayArea1)
    // Builds the layer for a play of level; null when the build fails.
    static std::unique_ptr<PlayArea1> create(model::Level level);
    // A scene holding a new PlayArea1 as its only child.
    static std::unique_ptr<eng::Scene> createScene(model::Level level);

    bool onTouchBegan(const eng::Touch& t) override;

    // The bubble shows the session's target fish and the count left.
    void showTarget();

    // The fish in the bubble.
    eng::Sprite* targetFishImage = nullptr;

protected:
    void buildTargetBoard() override;
    // Half the time the target, but never a second one while one swims.
    int drawFishKind() override;
    // The face and the bubble; the last target fish wins 0.3 s later.
    void showCatch(int kind, const model::Settlement& s) override;
};
