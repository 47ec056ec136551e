// The mode choice: Easy or Hard, on the dimmed backdrop without fish; home
// and the back key return to the main screen.
#pragma once

#include <memory>

#include "engine/engine.h"
#include "menus/menu_backdrop.h"
#include "shell/asset_names.h"
#include "shell/scene_name.h"

class LevelSelection : public menu::MenuLayer<LevelSelection> {
public:
    static constexpr menu::BackdropStyle kBackdrop{{1, 7.0f, 6.5f}, {kDimSheet, {0.5f, 0.5f}, 0.5f, 3, 255}};

    QM_SCENE_NAME(LevelSelection)
    bool init() override;
    bool onTouchBegan(const eng::Touch& t) override;
    void onKeyReleased(eng::KeyCode key) override;

    void create_playarea();

    eng::Sprite* homeButton = nullptr;
    eng::Sprite* easyButton = nullptr;
    eng::Sprite* hardButton = nullptr;

private:
    void pickMode(int mode, eng::Sprite* button);
};
