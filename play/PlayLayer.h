// What the two play scenes share: the stage (sea, boat, line, badge), the
// creatures' lives, the cast, and the session whose rules settle each
// catch and decide the outcome. PlayArea and PlayArea1 derive from
// PlayLayer and add their target board, their fish draw and how they show
// a settled catch.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "engine/engine.h"
#include "model/kinds.h"
#include "model/session.h"
#include "play/sea.h"

namespace play {

// The outcome popup's tag, as the dumps have always shown it.
inline constexpr int kPopupTag = 2000;
// At most this many whales and other items swim at once.
inline constexpr int kMaxWhales = 2;
inline constexpr int kMaxItems = 3;

// The scene a play scene goes back to (the level grid). Play sits below the
// menus and does not know them, so start-up hands it in once.
void setExitScene(eng::SceneMaker make);
// Input off, then a 1 s fade to the exit scene. With none set it logs one
// line and the level stays.
bool leaveToLevelGrid();

// A creature in the sea: a sprite tagged with its kind that knows which way
// it swims, so nothing reads the way back from how it is drawn.
class Creature : public eng::Sprite {
public:
    static std::unique_ptr<Creature> create(int kind);
    // Swims from left to right.
    bool headsRight = false;
    // The horizontal scale it is drawn with: -1 for a kind mirrored by scale
    // that heads right, else 1.
    int mirrorScale() const;
};

// The play scenes' draws for the session's rules: from the main stream.
int mainDice(int lo, int hi);

// The first creature of each kind, lowest kind first, whose box holds p.
Creature* creatureAt(const eng::Node& layer, eng::Vec2 p);

struct Aim {
    float angle = 0.0f;    // degrees from straight up, clockwise
    float stretch = 1.0f;  // the line's vertical scale that reaches the point
};
Aim aimAt(const eng::Node& rope, eng::Vec2 p);

class PlayLayer : public eng::Layer {
public:
    // A play of level; the layer owns its session.
    explicit PlayLayer(model::Level level);
    // The whole build: stage, the class's board, then the sea's schedules.
    bool init() override;
    void onTouchMoved(const eng::Touch& t) override;
    void onTouchEnded(const eng::Touch& t) override;
    void onKeyReleased(eng::KeyCode key) override;

    void Enable_Keyback();
    // One more copy of the front wave falls due; the next is planned.
    void addAction();
    void BubbleEffect();
    void TimerDecrease();
    void FishGenerate();
    void WhaleGenerate();
    void OtherItems();
    void TouchOn();
    void TouchOff();
    // Input stays off for delay seconds, then comes back on.
    void Touch_Method(float delay);
    void HookCreature(Creature& creature);
    // Settles the catch of a kind 1.5 s after the cast, as the session rules,
    // and shows it.
    void ResolveCatch(int kind);
    void Char_Smily();
    void Char_Shock();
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
    eng::Sprite* backWave = nullptr;
    // Creature::mirrorScale() of the creature last hit: -1 for a whale
    // heading right. A creature let go again is drawn and heads as it says.
    int castScaleX = 0;
    eng::Sprite* timerButton = nullptr;
    eng::Label* timerLabel = nullptr;
    eng::Sprite* targetBoard = nullptr;
    eng::Label* targetLabel = nullptr;
    eng::Vec2 touchPoint;
    eng::Size visibleSize;
    SwimFrames swimFrames;

    // The play this scene shows: its level, countdown, points, hook,
    // targets and outcome.
    model::PlaySession& session() { return *session_; }
    const model::PlaySession& session() const { return *session_; }
    // True while a cast's swing of the line is still under way.
    bool lineOut() const { return swingsUnderWay > 0; }
    // An outcome popup shows: the next touch leaves the level.
    bool resultShown() const { return resultShown_; }

protected:
    // The class's board, built between the stage and the sea's schedules.
    virtual void buildTargetBoard() = 0;
    // The kind of the next fish (already below the limit), or 0 for none.
    virtual int drawFishKind() = 0;

    // The steps of a touch before a cast: where it is, the popup, the clock,
    // the hit. claim is what the touch-began hook returns when nothing is hit.
    struct TouchStart {
        bool claim = true;
        Creature* hit = nullptr;
    };
    TouchStart beginTouch(const eng::Touch& t);
    // The line goes out to the creature that was hit.
    void cast(Creature& creature, Aim aim);
    // The class's part of a settled catch: its board, face and logs; between
    // a kept fish's throw and a let-go creature's release.
    virtual void showCatch(int kind, const model::Settlement& s) = 0;
    // The countdown stops; the completed popup shows after delay seconds.
    void showWinAfter(double delay);
    // A kept fish jumps into the bucket with a splash.
    void keepFish(int kind);
    // A rejected creature drops back into the sea and swims off.
    void ReleaseCreature(int kind);

private:
    std::shared_ptr<model::PlaySession> session_;
    // Swings started and not yet back at rest; a second cast may overlap one.
    int swingsUnderWay = 0;
    bool resultShown_ = false;

    void buildStage();
    void startSea();
    // A new creature at the start of a random path; counter, already raised,
    // goes down when it has swum off.
    void releaseCreature(int kind, int& counter);
    // Unless cap are out: one more, of one of kinds drawn after the count rises.
    void releaseUpTo(int& counter, int cap, std::span<const int> kinds);
    // The hook keeps its own height however far the line stretches.
    void followLine();
    void showMouth(const char* picture);
    void showPopup(const char* picture);
};

// The live count of a kind's category in p.
inline int& counterOf(PlayLayer& p, int kind) { return p.counterOf(kind); }

}  // namespace play
