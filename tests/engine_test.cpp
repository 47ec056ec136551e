// Engine semantics the game leans on: timing of actions and schedules,
// drawing order, boxes, touch routing, fades, pause and pictures.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/engine_fixture.h"
#include "tests/probe_scene.h"

using namespace eng;

namespace {

// Each test drives the real engine without a window: it puts a probe node in a running scene,
// attaches actions, schedules, children or listeners, then steps simulated frames of 1/60 s and
// compares frame numbers, positions or call counts with values worked out by hand. Because the
// clock moves only when a test calls for frames, 30 frames are exactly half a second and results
// can be tied to single frames. The sound test needs no frames; it swaps in a device that writes
// down its calls. Small boxes without pictures stand in for sprites where only size and place
// matter.
std::unique_ptr<Sprite> box(float w, float h) {
    auto s = std::make_unique<Sprite>();
    s->setContentSize({w, h});
    return s;
}

}  // namespace

using ActionTiming = EngineTest;

TEST_F(ActionTiming, SequenceFiresOnFirstFrameAtOrAfterItsTime) {
    // The action is added before the first frame is run, so frame 1 already counts towards its
    // delay: 0.5 s is due at frame 30, and the second delay ends 1.0 s later, at frame 90.
    Node* n = runProbeScene();
    std::vector<std::uint64_t> at;
    n->runAction(act::seq(act::delay(0.5), act::call([&] { at.push_back(engine().frameIndex()); }),
                          act::delay(1.0), act::call([&] { at.push_back(engine().frameIndex()); })));
    frames(120);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[0], 30u);
    EXPECT_EQ(at[1], 90u);
    // A finished sequence must leave its node's list, or ended actions would pile up.
    EXPECT_EQ(n->runningActions(), 0);
}

TEST_F(ActionTiming, RepeatedTimelineDoesNotDriftOverTenMinutes) {
    Node* n = runProbeScene();
    // 0.13 s is 7.8 frames, so the runs land on frames 8, 16, 24, 32 and 39. If each round began
    // afresh at the frame where the last one fired, every round would take 8 frames and the fifth
    // would come at 40.
    std::vector<std::uint64_t> at;
    // 0.13 s is no whole number of frames: leftover time must carry.
    n->runAction(act::repeat(
        act::seq(act::delay(0.13), act::call([&] { at.push_back(engine().frameIndex()); })), 4294967295u));
    // 36000 frames are 600 s, room for about 4615 rounds of 0.13 s.
    frames(36000);
    ASSERT_GT(at.size(), 4000u);
    for (std::size_t i = 0; i < at.size(); ++i) {
        double due = 0.13 * static_cast<double>(i + 1);
        // The small subtraction keeps a due time that falls on a whole frame there: run 5 is due
        // at 39 frames, and a rounding error just above that would otherwise make the ceiling 40.
        auto expected = static_cast<std::uint64_t>(std::ceil(due * 60.0 - 1e-4));
        ASSERT_EQ(at[i], expected) << "run " << i;
    }
    // The repeat count is the largest 32-bit unsigned number, so the action is still going when
    // the test ends.
    EXPECT_EQ(n->runningActions(), 1);
}

namespace {

// Intervals of no whole number of frames, one shorter than a frame (many
// runs in one frame), and first delays unlike the interval.
struct ScheduleCase {
    const char* name;
    float interval, delay;
};
const ScheduleCase kSchedules[] = {
    {"ThirteenHundredthsFromOneInterval", 0.13f, -1.0f},
    {"ASeventhOfASecondFromAFifth", 1.0f / 7.0f, 0.05f},
    {"ShorterThanAFrameFromHalfASecond", 0.007f, 0.5f},
    {"LongerThanASecondFromAtOnce", 2.35f, 0.0f},
};

}  // namespace

class ScheduleSlots : public EngineTest, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(ScheduleSlots, RunsKeepTheirSlotsOverTenMinutes) {
    const ScheduleCase& c = GetParam();
    std::vector<std::uint64_t> at;
    Probe* p = runProbeScene();
    const std::uint64_t start = engine().frameIndex();
    p->schedule(
        ScheduleKey::named("drift"), [&at] { at.push_back(engine().frameIndex()); }, c.interval, kForever,
        c.delay);
    const int total = 36000;
    frames(total);
    // Run k is due at delay + k * interval; it fires in the first frame
    // (from the next one on) whose time reaches that, within the epsilon.
    const long double iv = c.interval, first = c.delay < 0 ? iv : c.delay;
    std::vector<std::uint64_t> want;
    for (std::uint64_t k = 0;; ++k) {
        long double due = first + static_cast<long double>(k) * iv;
        auto f = static_cast<std::uint64_t>(std::max(1.0L, std::ceil((due - kTimeEpsilon) * 60.0L)));
        if (f > static_cast<std::uint64_t>(total)) break;
        want.push_back(start + f);
    }
    ASSERT_GT(want.size(), 200u);
    ASSERT_EQ(at.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) ASSERT_EQ(at[k], want[k]) << "run " << k;
}

INSTANTIATE_TEST_SUITE_P(Intervals, ScheduleSlots, ::testing::ValuesIn(kSchedules),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct RotateCase {
    const char* name;
    float from, to, mid;
};
const RotateCase kRotations[] = {{"UpAcrossZero", 350, 10, 360},
                                 {"DownAcrossZero", 10, 350, 0},
                                 {"FromBelowZero", -4, 4, 0},
                                 {"BackwardsPastAHalfTurn", 0, 180 + 170, -5},
                                 {"FromTwoTurnsToNone", 720, 0, 720}};

}  // namespace

class RotateToAngle : public EngineTest, public ::testing::WithParamInterface<RotateCase> {};

TEST_P(RotateToAngle, TakesTheShorterWay) {
    const RotateCase& c = GetParam();
    Node* n = runProbeScene();
    n->setRotation(c.from);
    n->runAction(act::rotateTo(1.0, c.to));
    frames(30);
    EXPECT_NEAR(n->rotation(), c.mid, 0.01);
    frames(30);
    EXPECT_NEAR(std::fmod(n->rotation() - c.to + 720.0f, 360.0f), 0.0f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Angles, RotateToAngle, ::testing::ValuesIn(kRotations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionTiming, JumpArcEaseAndAnimation) {
    Node* root = runProbeScene();
    // The picture's name doesn't matter here; only the sprite's position, scale and current image
    // name are read.
    auto* s = root->add(Sprite::create("missing.png"));
    s->setPosition(0, 0);
    s->runAction(act::jumpTo(1.0, {100, 0}, 50, 1));
    frames(30);
    EXPECT_NEAR(s->x(), 50, 0.01);
    EXPECT_NEAR(s->y(), 50, 0.01);  // the top of the arc
    frames(30);
    EXPECT_EQ(s->position(), Vec2(100, 0));

    s->setScale(0);
    s->runAction(act::easeBackOut(act::scaleTo(1.0, 1.2f)));
    float peak = 0;
    // The scale is sampled after every frame, because the overshoot lies between the ends and the
    // final value alone wouldn't show it.
    for (int i = 0; i < 60; ++i) {
        frames(1);
        peak = std::max(peak, s->scaleX());
    }
    EXPECT_GT(peak, 1.2f);               // overshoots
    EXPECT_FLOAT_EQ(s->scaleX(), 1.2f);  // and settles

    auto anim = Animation::fromFormat("frame_%d.png", 1, 4, 0.1);
    std::vector<std::string> seen;
    // Four pictures of 0.1 s take 24 frames, so forward and then backward fill the 48 frames
    // stepped below.
    s->runAction(act::seq(act::animate(anim), act::animate(anim, true)));
    for (int i = 0; i < 48; ++i) {
        frames(1);
        // Only changes are written down. The last picture of the forward run is also the first of
        // the backward one, so frame_4.png appears once in the expected list.
        if (seen.empty() || seen.back() != s->image()) seen.push_back(s->image());
    }
    std::vector<std::string> want = {"frame_1.png", "frame_2.png", "frame_3.png", "frame_4.png",
                                     "frame_3.png", "frame_2.png", "frame_1.png"};
    EXPECT_EQ(seen, want);
}

TEST_F(ActionTiming, ScheduleOf99RunsStartsAfterOneSecond) {
    Probe* p = runProbeScene();
    int runs = 0;
    std::vector<std::uint64_t> at;
    p->schedule(
        ScheduleKey::named("tick"),
        [&] {
            ++runs;
            at.push_back(engine().frameIndex());
        },
        1.0f, 99, 1.0f);
    frames(59);
    EXPECT_EQ(runs, 0);
    frames(1);
    EXPECT_EQ(runs, 1);
    frames(60 * 120);
    EXPECT_EQ(runs, 99);
    EXPECT_EQ(at.back(), 99u * 60u);
    // A schedule that has used up its runs removes itself, which frees the key.
    EXPECT_FALSE(p->isScheduled(ScheduleKey::named("tick")));
}

TEST_F(ActionTiming, PauseStopsActionsAndSchedules) {
    Probe* p = runProbeScene();
    int runs = 0;
    p->schedule(
        ScheduleKey::named("t"), [&] { ++runs; }, 0.5f);
    p->runAction(act::moveBy(1.0, {60, 0}));
    frames(30);
    engine().director().pause();
    // Two seconds pass while paused. Had the engine saved them up, the schedule would have caught
    // up with four more runs and the move would have finished.
    frames(120);
    EXPECT_EQ(runs, 1);
    EXPECT_NEAR(p->x(), 30, 0.01);
    engine().director().resume();
    // Both pick up where they stopped: the second run comes at 1.0 s of unpaused time, when the
    // move also reaches its end.
    frames(30);
    EXPECT_EQ(runs, 2);
    EXPECT_NEAR(p->x(), 60, 0.01);
}

TEST_F(ActionTiming, ActionsEndWithTheirNode) {
    Probe* p = runProbeScene();
    auto* s = p->add(box(10, 10));
    int calls = 0;
    s->runAction(act::forever(act::seq(act::delay(0.1), act::call([&] { ++calls; }))));
    s->schedule(
        ScheduleKey::named("x"), [&] { ++calls; }, 0.1f);
    s->runAction(act::seq(act::delay(0.25), act::removeSelf()));
    frames(60);
    // The action and the schedule each fire at frames 6 and 12; the node removes itself at frame
    // 15, before the third round at 18, which leaves 2 + 2 calls.
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(p->childCount(), 0u);
    // Both managers must have let go of the removed node's entries, as these would otherwise point
    // at a dead node.
    EXPECT_EQ(engine().actions().size(), 0u);
    EXPECT_EQ(engine().scheduler().size(), 0u);
}

using SceneGraph = EngineTest;

TEST_F(SceneGraph, DrawOrderFollowsZThenAddingWithNegativeZBehind) {
    Probe* p = runProbeScene();
    auto* parent = p->add(box(10, 10), 0, 1);
    parent->add(box(1, 1), 2, 10);
    parent->add(box(1, 1), -1, 11);
    parent->add(box(1, 1), 2, 12);
    parent->add(box(1, 1), 0, 13);
    std::vector<int> tags;
    for (const auto& c : parent->children()) tags.push_back(c->tag());
    // The z values are 2, -1, 2 and 0 for tags 10 to 13. Equal z keeps the order of adding, so 10
    // stays before 12.
    EXPECT_EQ(tags, (std::vector<int>{11, 13, 10, 12}));
    EXPECT_EQ(parent->childByTag(12)->tag(), 12);
    // The new z shows in the list of children at once, with no frame run in between.
    parent->childByTag(11)->setLocalZ(5);
    EXPECT_EQ(parent->children().back()->tag(), 11);
}

TEST_F(SceneGraph, BoundingBoxesOfRotatedFlippedAndMirroredNodes) {
    Probe* p = runProbeScene();
    auto* n = p->add(box(100, 50));
    n->setPosition(200, 100);
    // The position is the box's middle: 100 x 50 around (200, 100) starts at (150, 75).
    Rect b = n->boundingBox();
    EXPECT_FLOAT_EQ(b.x, 150);
    EXPECT_FLOAT_EQ(b.y, 75);
    n->setFlipX(true);  // flip changes the picture, not the box
    EXPECT_FLOAT_EQ(n->boundingBox().x, 150);
    // A negative scale swaps the left and right edges; the box must still come out with its
    // smaller x first and a positive width.
    n->setScaleX(-1);
    b = n->boundingBox();
    EXPECT_FLOAT_EQ(b.x, 150);
    EXPECT_FLOAT_EQ(b.width, 100);
    n->setScaleX(1);
    // A quarter turn swaps the sides, so the box is 50 x 100 and starts at (200 - 25, 100 - 50).
    n->setRotation(90);
    b = n->boundingBox();
    EXPECT_NEAR(b.x, 175, 1e-3);
    EXPECT_NEAR(b.y, 50, 1e-3);
    EXPECT_NEAR(b.width, 50, 1e-3);
    EXPECT_NEAR(b.height, 100, 1e-3);
    n->setRotation(0);
    n->setScale(0);
    // At scale 0 the box shrinks to its middle, so a point just inside the old corner no longer
    // hits it.
    EXPECT_FALSE(n->boundingBox().contains({151, 76}));
}

TEST_F(SceneGraph, TouchConvertsThroughALayerSqueezedAboutItsCentre) {
    Probe* p = runProbeScene();
    p->setScaleX(0.8f);
    // Screen x 0 is layer x -128 (512 - 512 / 0.8).
    Vec2 local = p->toNodeSpace(engine().viewToGL(engine().designToView({0, 700})));
    EXPECT_NEAR(local.x, -128, 1e-3);
    EXPECT_NEAR(local.y, 700, 1e-3);
    auto* child = p->add(box(10, 10));
    child->setPosition(512, 384);
    child->setRotation(90);
    // Turn, uneven scale and the squeezed parent together make a map with skew, so going to world
    // space and back checks the full inverse rather than an undoing of separate parts.
    child->setScale(2, 1);
    // The child's local (10, 0) corner: rotated then squeezed.
    Vec2 w = child->toWorldSpace({10, 0});
    Vec2 back = child->toNodeSpace(w);
    EXPECT_NEAR(back.x, 10, 1e-3);
    EXPECT_NEAR(back.y, 0, 1e-3);
}

TEST_F(SceneGraph, DetachedNodeCanBeAddedElsewhere) {
    Probe* p = runProbeScene();
    auto* a = p->add(box(1, 1));
    auto* b = p->add(box(1, 1));
    auto* c = b->add(box(1, 1), 0, 7);
    c->runAction(act::moveBy(1, {1, 1}));
    // Detaching hands over ownership, so the raw pointer stays good while the owner holds the
    // node. Passing true also stops its actions, as the next check shows.
    auto owned = c->detach(true);
    EXPECT_EQ(c->runningActions(), 0);
    a->addChild(std::move(owned));
    EXPECT_EQ(a->childByTag(7), c);
    EXPECT_EQ(b->childByTag(7), nullptr);
}

using Input = EngineTest;

TEST_F(Input, TopMostFirstAndSwallowingHidesTheTouch) {
    Probe* below = runProbeScene();
    auto top = std::make_unique<Probe>();
    top->init();
    Probe* over = below->add(std::move(top), 10);
    over->listenForTouches(true);
    below->listenForTouches(false);
    tap(100, 100);
    EXPECT_EQ(over->touches, 1);
    EXPECT_EQ(below->touches, 0);
    // Swallowing takes effect only for a touch the listener claims, so the upper probe still
    // counts this one and the lower now gets it too.
    over->claim = false;  // not claimed: it falls through
    tap(100, 100);
    EXPECT_EQ(over->touches, 2);
    EXPECT_EQ(below->touches, 1);
    engine().events().setEnabled(false);
    tap(100, 100);
    key();
    EXPECT_EQ(below->touches, 1);
}

TEST_F(Input, ListenersOutsideTheRunningSceneHearNothing) {
    Probe* p = runProbeScene();
    p->listenForTouches();
    auto other = Scene::create();
    auto l = std::make_unique<Probe>();
    l->init();
    Probe* off = other->add(std::move(l));
    // This scene is built but never made the running one, so its listener exists without being
    // reachable.
    off->listenForTouches();
    tap(5, 5);
    EXPECT_EQ(p->touches, 1);
    EXPECT_EQ(off->touches, 0);
}

// The next scene runs from the ask (its actions and draws as the fade's
// timing has them), but what it shows loads at the swap, once the
// outgoing scene's own pictures are gone.
TEST_F(Input, AFadeMakesTheNextSceneAtOnceAndLoadsItsPicturesAtTheSwap) {
    Probe* first = runProbeScene();
    first->add(Sprite::create("PA_Fish_2_1.png"));
    std::weak_ptr<Texture> outgoing = engine().textures().get("PA_Fish_2_1.png");
    int made = 0;
    Sprite* shown = nullptr;
    Probe* second = nullptr;
    engine().director().replaceScene(
        [&] {
            ++made;
            auto next = Scene::create();
            auto l = std::make_unique<Probe>();
            l->init();
            second = next->add(std::move(l));
            shown = second->add(Sprite::create("PA_Fish_3_1.png"));
            return next;
        },
        1.0f);
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(engine().events().enabled());
    ASSERT_NE(shown, nullptr);
    const Size size = shown->contentSize();
    EXPECT_GT(size.width, 1.0f);
    bool mirrored = false;
    // Asked for between frames: it starts at frame 1's change point.
    frames(30);
    EXPECT_EQ(engine().director().runningScene()->children()[0].get(), first);
    EXPECT_EQ(shown->drawTexture()->drawn(1, mirrored), nullptr) << "loaded while the old scene shows";
    EXPECT_FALSE(outgoing.expired());
    frames(1);
    EXPECT_EQ(engine().director().runningScene()->children()[0].get(), second);
    EXPECT_TRUE(outgoing.expired()) << "the outgoing scene's picture outlived it";
    const Texture* drawn = shown->drawTexture()->drawn(1, mirrored);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->size().width, size.width);
    EXPECT_FALSE(drawn->placeholder());
    EXPECT_TRUE(engine().director().inTransition());
    frames(30);
    EXPECT_FALSE(engine().director().inTransition());
    EXPECT_TRUE(engine().events().enabled());
    EXPECT_EQ(made, 1);
}

// A picture held hidden decodes only once it is drawn; one that can't be
// read is the placeholder at once, said in its place.
TEST_F(Input, APictureLoadedWhenDrawnDecodesAtItsFirstDraw) {
    Probe* layer = runProbeScene();
    const std::size_t before = engine().textures().size();
    auto sprite = std::make_unique<Sprite>();
    sprite->setTexture(engine().textures().getWhenDrawn("PA_Fish_3_1.png"), "PA_Fish_3_1.png");
    Sprite* s = layer->add(std::move(sprite));
    s->setVisible(false);
    EXPECT_GT(s->contentSize().width, 1.0f);
    frames(5);
    engine().screenshot();
    EXPECT_EQ(engine().textures().size(), before) << "decoded while hidden";
    s->setVisible(true);
    engine().screenshot();
    EXPECT_EQ(engine().textures().size(), before + 1);
    bool mirrored = false;
    const Texture* drawn = s->drawTexture()->drawn(1, mirrored);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->size().width, s->contentSize().width);
    EXPECT_FALSE(drawn->placeholder());

    auto missing = engine().textures().getWhenDrawn("NoSuchPicture.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->placeholder());
    const auto lines = log().lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogLine& l) {
        return l.text.find("Missing or unreadable picture \"NoSuchPicture.png\"") != std::string::npos;
    }));
}

TEST_F(Input, AFadeToASceneThatFailsToBuildShowsAnEmptySceneAndSaysSo) {
    runProbeScene();
    engine().director().replaceScene([] { return std::unique_ptr<Scene>(); }, 1.0f);
    const auto lines = log().lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogLine& l) {
        return l.text.find("could not be made") != std::string::npos;
    }));
    frames(31);
    ASSERT_NE(engine().director().runningScene(), nullptr);
    EXPECT_TRUE(engine().director().runningScene()->children().empty());
    frames(30);
    EXPECT_TRUE(engine().events().enabled());
}

TEST_F(Input, GlobalOrderPutsANodeOnTopForTouchesAsForDrawing) {
    Probe* below = runProbeScene();
    auto a = std::make_unique<Probe>();
    a->init();
    Probe* raised = below->add(std::move(a), -5);  // behind by z, on top by global order
    raised->setGlobalZ(1000);
    auto b = std::make_unique<Probe>();
    b->init();
    Probe* plain = below->add(std::move(b), 10);
    raised->listenForTouches(true);
    plain->listenForTouches(true);
    tap(50, 50);
    EXPECT_EQ(raised->touches, 1);
    EXPECT_EQ(plain->touches, 0);
}

namespace {

// Makes an action for node n whose later steps, made by bump(), must never run.
struct StopCase {
    const char* name;
    ActionPtr (*make)(Node* n, const std::function<ActionPtr()>& bump);
};
const StopCase kStops[] = {
    {"StopInASequence",
     [](Node* n, const auto& bump) { return act::seq(act::call([n] { n->stopAllActions(); }), bump()); }},
    {"RemoveInASequence", [](Node*, const auto& bump) { return act::seq(act::removeSelf(), bump()); }},
    {"StopInARepeat",
     [](Node* n, const auto& bump) {
         return act::repeat(act::seq(act::delay(0.01), act::call([n] { n->stopAllActions(); }), bump()), 5);
     }},
    {"StopInASpawn",
     [](Node* n, const auto& bump) {
         return act::together(act::call([n] { n->stopAllActions(); }), bump());
     }},
    {"DestroyedInASequence",
     [](Node* n, const auto& bump) {
         return act::seq(act::call([n] { n->detach(true); }), act::moveBy(1, {1, 1}), bump());
     }},
};

}  // namespace

class StopOwnNode : public EngineTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopOwnNode, NothingRunsAfterwards) {
    Probe* p = runProbeScene();
    int after = 0;
    Node* n = p->add(box(5, 5));
    n->runAction(GetParam().make(n, [&] { return act::call([&] { ++after; }); }));
    frames(30);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(engine().actions().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, StopOwnNode, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// Writes down what the engine asks of the sound device.
struct RecordingAudio : AudioBackend {
    std::vector<std::string>* calls;
    explicit RecordingAudio(std::vector<std::string>* c) : calls(c) {}
    void playMusic(const std::string& path, bool loop) override {
        // Only the file name is kept, so the expected text doesn't depend on the asset folder. A
        // path without a slash is kept whole, since npos + 1 wraps to 0.
        calls->push_back("music " + path.substr(path.find_last_of('/') + 1) + (loop ? " loop" : ""));
    }
    void setMusicVolume(float v) override {
        // Three characters give one decimal: 0.5 prints as 0.500000 and is cut to 0.5.
        calls->push_back("music volume " + std::to_string(v).substr(0, 3));
    }
    void pauseMusic() override { calls->push_back("pause music"); }
    void resumeMusic() override {}
    void stopMusic() override {}
    void playEffect(const std::string&, bool, float, float, float) override {}
    void setEffectsVolume(float v) override {
        calls->push_back("effects volume " + std::to_string(v).substr(0, 3));
    }
    void pauseEffects() override { calls->push_back("pause effects"); }
    void resumeEffects() override {}
};

}  // namespace

using Sound = EngineTest;

TEST_F(Sound, ADeviceThatOpensLateTakesUpWhatWasAskedBeforeIt) {
    struct Case {
        const char* name;
        bool musicPaused, effectsPaused;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"playing", false, false, {"music BgMusic.mp3 loop", "music volume 0.5", "effects volume 0.2"}},
        {"paused",
         true,
         true,
         {"music BgMusic.mp3 loop", "pause music", "music volume 0.5", "effects volume 0.2",
          "pause effects"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Audio& a = engine().audio();
        a.reset();
        a.playMusic("BgMusic.mp3", true);
        a.setMusicVolume(0.5f);
        a.setEffectsVolume(0.2f);
        if (c.musicPaused) a.pauseMusic();
        if (c.effectsPaused) a.pauseAllEffects();
        std::vector<std::string> calls;
        // The device arrives after all the requests, so whatever it hears is the replay of stored
        // state. The comparison fixes the order too: a paused tune is started and then paused,
        // before the volumes are set.
        a.setBackend(std::make_unique<RecordingAudio>(&calls));
        EXPECT_EQ(calls, c.expected);
    }
    // A missing tune stays unplayed, on the new device too.
    std::vector<std::string> calls;
    Audio& a = engine().audio();
    a.reset();
    a.playMusic("NoSuchTune.mp3", true);
    a.setBackend(std::make_unique<RecordingAudio>(&calls));
    // With no tune to start, only the two volumes are sent, at the full level that the reset
    // restored.
    EXPECT_EQ(calls, (std::vector<std::string>{"music volume 1.0", "effects volume 1.0"}));
}
