// The main screen: title, play, sound on/off and share, on the underwater
// backdrop with fish; the back key opens and closes the quit confirmation.
#pragma once

#include <memory>

#include "engine/engine.h"
#include "menus/menu_backdrop.h"
#include "shell/scene_name.h"

// The store page the share sheet links to: a setting of the game.
inline constexpr const char* kStorePageLink = "https://quillmoor.example.com/get";

// Marks the open quit confirmation among the layer's children.
inline constexpr int kExitDialogTag = 2373;

class MainScreen : public menu::MenuLayer<MainScreen> {
public:
    static constexpr menu::BackdropStyle kBackdrop{
        {3, 17.0f, 16.5f}, {"Water-Upper-LayerTransparent.png", {0.5f, 0.0f}, 0.0f, 2, 255}, true};

    QM_SCENE_NAME(MainScreen)
    bool init() override;
    bool onTouchBegan(const eng::Touch& t) override;
    void onKeyReleased(eng::KeyCode key) override;

    void create_playarea();
    void FishGenerate() { menu::releaseFish(*this, fishCount, swimFrames); }

    int fishCount = 0;
    eng::Sprite* title = nullptr;
    eng::Sprite* shareButton = nullptr;
    eng::Sprite* soundButton = nullptr;
    eng::Sprite* playButton = nullptr;

private:
    // The sound button's press is still showing.
    bool soundPressing = false;

    void play();
    void switchSound();
    void share();
};
