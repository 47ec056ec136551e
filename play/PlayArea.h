// The play scene of odd levels: collect the points target in 99 seconds.
#pragma once

#include <memory>

#include "engine/engine.h"
#include "model/levels.h"
#include "play/PlayLayer.h"
#include "shell/scene_name.h"

class PlayArea : public play::PlayLayer {
public:
    explicit PlayArea(model::Level level) : PlayLayer(level) {}
    ~PlayArea() override = default;
    QM_SCENE_NAME(PlayArea)
    // Builds the layer for a play of level; null when the build fails.
    static std::unique_ptr<PlayArea> create(model::Level level);
    // A scene holding a new PlayArea as its only child.
    static std::unique_ptr<eng::Scene> createScene(model::Level level);

    bool onTouchBegan(const eng::Touch& t) override;
    void onTouchEnded(const eng::Touch& t) override;
    void onTouchCancelled(const eng::Touch& t) override;

    // The face and the signed points of a catch, flying to the board.
    void showPoints(int gained);
    void UpdateTargetLabel();

protected:
    void buildTargetBoard() override;
    // Uniform over the fish kinds; one this scene does not release brings none.
    int drawFishKind() override;
    // The face and the points of the catch; a win shows 1 s later.
    void showCatch(int kind, const model::Settlement& s) override;
};
