// The level grid of the chosen mode: 24 buttons on four pages, locked
// levels with a video icon, and the per-frame check that opens a level as
// soon as its rewarded video has paid out.
#pragma once

#include <memory>

#include "engine/engine.h"
#include "menus/menu_backdrop.h"

// The video icon on a locked level button.
inline constexpr int kVideoIconTag = 999;

class LevelScreen : public menu::MenuLayer<LevelScreen> {
public:
    static constexpr menu::BackdropStyle kBackdrop{
        {1, 7.0f, 6.5f}, {"LS_BlackTransparent.png", {0.5f, 0.5f}, 0.5f, 3, 150}};

    const char* className() const override { return "LevelScreen"; }
    // The hint check, every frame.
    void update(float dt) override;
    bool init() override;
    bool onTouchBegan(const eng::Touch& t) override;
    void onKeyReleased(eng::KeyCode key) override;

    void create_playarea();
    void FishGenerate() { menu::releaseFish(*this, fishCount, swimFrames); }

    // Indexed by level number: slots 1 to 24 are used.
    eng::Sprite* levelButtons[40] = {};
    eng::Label* levelLabels[40] = {};
    eng::Sprite* homeButton = nullptr;
    // Its tag is the page shown, 1 to 4.
    eng::Sprite* nextArrow = nullptr;
    eng::Sprite* prevArrow = nullptr;
    int fishCount = 0;

private:
    bool turnPage(eng::Sprite* arrow, int step);
    int levelAt(eng::Vec2 p) const;
    void startLevel(int level);
};
