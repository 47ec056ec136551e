// The level grid of the chosen mode: 24 buttons on four pages, locked
// levels with a video icon that ask for a rewarded video, and the level
// opened as soon as progress says its video has paid out.
#pragma once

#include <memory>

#include "engine/engine.h"
#include "menus/menu_backdrop.h"
#include "model/levels.h"
#include "model/progress.h"
#include "shell/asset_names.h"
#include "shell/scene_name.h"

// The video icon on a locked level button.
inline constexpr int kVideoIconTag = 999;

class LevelScreen : public menu::MenuLayer<LevelScreen> {
public:
    static constexpr menu::BackdropStyle kBackdrop{{1, 7.0f, 6.5f}, {kDimSheet, {0.5f, 0.5f}, 0.5f, 3, 150}};

    QM_SCENE_NAME(LevelScreen)
    bool init() override;
    bool onTouchBegan(const eng::Touch& t) override;
    void onKeyReleased(eng::KeyCode key) override;

    void create_playarea();
    void FishGenerate() { menu::releaseFish(*this, fishCount, swimFrames); }

    // Indexed by level number: slots 1 to 24 are used.
    eng::Sprite* levelButtons[model::kLevels + 1] = {};
    eng::Label* levelLabels[model::kLevels + 1] = {};
    bool locked[model::kLevels + 1] = {};
    eng::Sprite* homeButton = nullptr;
    eng::Sprite* nextArrow = nullptr;
    eng::Sprite* prevArrow = nullptr;
    // The page shown, 1 to 4.
    int page = 1;
    int fishCount = 0;

private:
    // A usable arrow: one more page that way.
    bool turnPage(eng::Sprite* arrow, int step);
    void showOpen(int level);
    void onRewarded(const model::RewardRequest& paid);

    // Progress tells this grid of a reward for as long as it lives.
    std::shared_ptr<const int> hearsRewards_ = std::make_shared<const int>(0);
    int levelAt(eng::Vec2 p) const;
    void startLevel(int level);
};
