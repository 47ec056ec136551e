// What the two play scenes share: the stage (sea, boat, line, badge), the
// creatures' lives, the cast and the outcome. PlayArea and PlayArea1 derive
// from PlayLayer and add their target board, their fish draw and what a
// settled catch does.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "engine/engine.h"
#include "model/kinds.h"
#include "model/session.h"
#include "play/sea.h"

namespace play {

// The outcome popup: a touch while one shows leaves the level.
inline constexpr int kPopupTag = 2000;
// At most this many whales and other items swim at once.
inline constexpr int kMaxWhales = 2;
inline constexpr int kMaxItems = 3;

// The scene a play scene goes back to (the level grid). Play sits below the
// menus and does not know them, so start-up hands it in once.
using SceneMaker = std::function<std::unique_ptr<eng::Scene>()>;
void setExitScene(SceneMaker make);
// Input off, then a 1 s fade to the exit scene. With none set it logs one
// line and the level stays.
bool leaveToLevelGrid();
// A win of the level being played opens the next one.
void unlockNextLevel();

// The first creature of each kind, lowest kind first, whose box holds p.
eng::Sprite* creatureAt(const eng::Node& layer, eng::Vec2 p);

struct Aim {
    float angle = 0.0f;    // degrees from straight up, clockwise
    float stretch = 1.0f;  // the line's vertical scale that reaches the point
};
Aim aimAt(const eng::Node& rope, eng::Vec2 p);

class PlayLayer : public eng::Layer {
public:
    // The whole build: stage, the class's board, then the sea's schedules.
    bool init() override;
    // The hook keeps its own height however far the line stretches.
    void update(float dt) override;
    void onTouchMoved(const eng::Touch& t) override;
    void onTouchEnded(const eng::Touch& t) override;
    void onKeyReleased(eng::KeyCode key) override;

    void listenForBackKey();
    void extendWave();
    void BubbleEffect();
    void TimerDecrease();
    void FishGenerate();
    void WhaleGenerate();
    void OtherItems();
    void TouchOn();
    void TouchOff();
    // Input stays off for delay seconds, then comes back on.
    void pauseInputFor(float delay);
    void HookCreature(eng::Sprite& creature);
    // Settles the catch of a kind 1.5 s after the cast.
    virtual void ResolveCatch(int kind) = 0;
    void showSmile();
    void showShock();
    void RestoreMouth();
    void ShowLevelCompleted();
    // Back to the level grid, if there is one to go to.
    void leaveLevel();

    // The live count of a kind's category.
    int& counterOf(int kind);

    // Creatures alive, per category.
    int fishCount = 0;
    int whaleCount = 0;
    int itemCount = 0;
    // Nodes of the scene graph; the graph owns them.
    eng::Layer* boatLayer = nullptr;
    eng::Sprite* boatBack = nullptr;
    eng::Sprite* boatFront = nullptr;
    eng::Sprite* angler = nullptr;
    eng::Sprite* bucketBack = nullptr;
    eng::Sprite* bucketWater = nullptr;
    eng::Sprite* bucketTop = nullptr;
    eng::Sprite* eyeWhite = nullptr;
    eng::Sprite* face = nullptr;
    eng::Sprite* eyeLance = nullptr;
    eng::Sprite* cap = nullptr;
    eng::Sprite* nose = nullptr;
    eng::Sprite* mouth = nullptr;
    eng::Sprite* rope = nullptr;
    eng::Sprite* hook = nullptr;
    eng::Sprite* water = nullptr;
    eng::Sprite* sky = nullptr;
    eng::Sprite* waterPlant = nullptr;
    eng::Sprite* frontWave = nullptr;
    WaveCopies waveCopies;
    // Set once the player has left: the fade-out runs, nothing more is won.
    bool hasLeft = false;
    eng::Sprite* backWave = nullptr;
    // Horizontal scale of the creature last hit: -1 for a mirrored whale.
    int castScaleX = 0;
    eng::Sprite* timerButton = nullptr;
    eng::Label* timerLabel = nullptr;
    eng::Sprite* targetBoard = nullptr;
    eng::Label* targetLabel = nullptr;
    eng::Vec2 touchPoint;
    eng::Size visibleSize;
    SwimFrames swimFrames;

    // The play this scene shows: countdown, points, hook, targets.
    model::PlaySession& session() const;
    // True while a cast's swing of the line is still under way.
    bool lineOut() const { return swingsUnderWay > 0; }

protected:
    // The class's board, built between the stage and the sea's schedules.
    virtual void buildTargetBoard() = 0;
    // The kind of the next fish (already below the limit), or 0 for none.
    virtual int drawFishKind() = 0;

    // The steps of a touch before a cast: where it is, the popup, the clock,
    // the hit. claim is what the touch-began hook returns when nothing is hit.
    struct TouchStart {
        bool claim = true;
        eng::Sprite* hit = nullptr;
    };
    TouchStart beginTouch(const eng::Touch& t);
    // The line goes out to the creature that was hit.
    void cast(eng::Sprite& creature, Aim aim);
    // True once for the creature that HookCreature put on the hook.
    bool takeHooked(int kind);
    // A kept fish jumps into the bucket with a splash.
    void keepFish(int kind);
    // A rejected creature drops back into the sea and swims off.
    void releaseAgain(int kind);

private:
    // Swings started and not yet back at rest; a second cast may overlap one.
    int swingsUnderWay = 0;

    void buildStage();
    void startSea();
    // A new creature at the start of a random path; counter, already raised,
    // goes down when it has swum off.
    void releaseCreature(int kind, int& counter);
    // Unless cap are out: one more, of one of kinds drawn after the count rises.
    void releaseUpTo(int& counter, int cap, std::span<const int> kinds);
    void showMouth(const char* picture);
    void showPopup(const char* picture);
};

// The live count of a kind's category in p.
inline int& counterOf(PlayLayer& p, int kind) { return p.counterOf(kind); }

}  // namespace play
