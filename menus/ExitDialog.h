// The quit confirmation over the main screen: slides in from the right,
// swallows touches while open, Yes stops the game, No slides it out.
#pragma once

#include <memory>

#include "engine/engine.h"
#include "shell/scene_name.h"

class ExitDialog : public eng::Layer {
public:
    QM_SCENE_NAME(ExitDialog)
    // Built and already sliding in; null when the build fails.
    static std::unique_ptr<ExitDialog> create();

    bool init() override;
    bool onTouchBegan(const eng::Touch& t) override;
    void onTouchMoved(const eng::Touch& t) override;
    void onTouchEnded(const eng::Touch& t) override;

    // Slides out and removes itself; does nothing while sliding.
    void close_Popup();

    eng::Sprite* blackSheet = nullptr;
    eng::Sprite* exitBackground = nullptr;
    eng::Sprite* yesButton = nullptr;
    eng::Sprite* noButton = nullptr;
    eng::Vec2 touchPoint;
};
