// Casting, catching and the level's outcome in the play scenes, through the
// engine's input path as a finger would; and the bot playing whole levels.
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "play/PlayArea.h"
#include "play/PlayArea1.h"
#include "play/autoplay.h"
#include "play/play_scene.h"
#include "shell/globals.h"
#include "tests/engine_fixture.h"
#include "tests/play_fixture.h"

using namespace eng;

namespace {

template <class P>
constexpr double kLock = std::is_same_v<P, PlayArea> ? 2.0 : 2.2;
constexpr double kFrame = 1.0 / 60;

template <class P>
class PlayCatch : public PlayScene<P> {
protected:
    // The scene with no creatures but the ones a test adds.
    P& build(model::Level level = PlayScene<P>::kFirst) { return this->buildQuiet(level); }
    // Heading left, as drawn.
    play::Creature* addCreature(P& p, int kind, Vec2 at, int z = 0) {
        ++play::counterOf(p, kind);
        play::Creature* c = p.add(play::Creature::create(kind), z, kind);
        c->setPosition(at);
        return c;
    }
    // A finger down at a point of the layer (drawn squeezed), up a frame
    // later. start is the time of the frame that carries the touch.
    void touchOn(P& p, Vec2 local) {
        Vec2 w = p.toWorldSpace(local);
        start = engine().time() + kFrame;
        this->touch(InputEvent::Kind::TouchDown, w.x, w.y);
        this->frames(1);
        this->touch(InputEvent::Kind::TouchUp, w.x, w.y);
    }
    void touchOn(P& p, const Node& creature) {
        Rect b = creature.boundingBox();
        touchOn(p, {b.x + b.width / 2, b.y + b.height / 2});
    }
    // Simulated time since the touch began.
    void at(double s) { this->until(start + s); }
    // A new engine and data folder, for the next case of a table.
    void fresh() {
        this->TearDown();
        this->dataDir_.clear();
        this->SetUp();
    }

    double start = 0;
};

std::vector<double> playedAt(const std::string& file) {
    std::vector<double> out;
    for (const auto& e : engine().audio().effects())
        if (e.file == file) out.push_back(e.t);
    return out;
}

bool isChild(const Node& parent, const Node* n) {
    for (const auto& c : parent.children())
        if (c.get() == n) return true;
    return false;
}

const Label* labelWithText(const Node& layer, const std::string& text) {
    for (const auto& c : layer.children())
        if (auto* l = dynamic_cast<const Label*>(c.get()); l && l->text() == text) return l;
    return nullptr;
}

bool savedOnDisk(const std::string& dir, const std::string& key) {
    Settings fresh;
    fresh.load(dir);
    return fresh.getBool(key, false);
}

// The number a log line carries after its prefix.
float loggedAfter(const std::string& prefix) {
    for (const auto& l : log().lines())
        if (l.text.rfind(prefix, 0) == 0) return std::stof(l.text.substr(prefix.size()));
    ADD_FAILURE() << "no log line " << prefix;
    return 0;
}

template <class P>
int keptKind(const P& p) {
    if constexpr (std::is_same_v<P, PlayArea1>)
        return p.session().targetKind;
    else
        return 2;
}

}  // namespace

using Both = ::testing::Types<PlayArea, PlayArea1>;
TYPED_TEST_SUITE(PlayCatch, Both);

TYPED_TEST(PlayCatch, OpenWaterAndTheBoatCastNothing) {
    auto& p = this->build();
    Sprite* fish = this->addCreature(p, 2, {100, 200});
    // Drawn squeezed towards the middle: a finger on the fish's left edge
    // as the layer numbers it is left of the fish as drawn.
    Rect box = fish->boundingBox();
    this->tap(box.x + 1, box.y + box.height / 2);
    this->touchOn(p, Vec2{700, 200});
    this->frames(1);
    this->touchOn(p, Vec2{512, 600});
    this->frames(1);
    EXPECT_TRUE(engine().events().enabled());
    EXPECT_EQ(p.rope->runningActions(), 0);
    EXPECT_TRUE(playedAt("Fish_Rope.mp3").empty());
    if constexpr (std::is_same_v<TypeParam, PlayArea>) {
        EXPECT_TRUE(log().contains("700,200"));  // the lift, in the layer's numbers
    }
    this->frames(120);
    EXPECT_TRUE(isChild(p, fish));
    this->touchOn(p, Vec2{100, 200});
    EXPECT_FALSE(engine().events().enabled());
    EXPECT_EQ(playedAt("Fish_Rope.mp3").size(), 1u);
}

TYPED_TEST(PlayCatch, LowerKindWinsAndOnlyTheFirstOfAKindIsHit) {
    auto& p = this->build();
    Sprite* whale = this->addCreature(p, 9, {400, 200});
    Sprite* fish = this->addCreature(p, 3, {400, 200});
    this->touchOn(p, Vec2{400, 200});
    this->at(0.5);
    ASSERT_EQ(p.hook->childCount(), 1u);
    EXPECT_EQ(p.hook->children()[0].get(), fish);
    EXPECT_TRUE(isChild(p, whale));

    this->at(kLock<TypeParam>);
    Sprite* first = this->addCreature(p, 2, {300, 250});
    Sprite* second = this->addCreature(p, 2, {700, 250});
    this->touchOn(p, *second);
    this->frames(1);
    EXPECT_TRUE(engine().events().enabled());
    this->touchOn(p, *first);
    this->at(0.5);
    ASSERT_EQ(p.hook->childCount(), 1u);
    EXPECT_EQ(p.hook->children()[0].get(), first);
    EXPECT_TRUE(isChild(p, second));
}

TYPED_TEST(PlayCatch, TimelineOfOneCast) {
    auto& p = this->build();
    const int k = keptKind(p);
    Sprite* fish = this->addCreature(p, k, {800, 200});
    const int fishBefore = p.fishCount;
    this->touchOn(p, *fish);
    EXPECT_FALSE(engine().events().enabled());
    EXPECT_EQ(playedAt("Fish_Rope.mp3"), std::vector<double>{this->start});
    const float dx = 800 - 625.0f, dy = 200 - 758.0f;
    const float angle = std::atan2(dx, dy) * 57.29578f;
    const float stretch = std::sqrt(dx * dx + dy * dy) / 250;
    if constexpr (std::is_same_v<TypeParam, PlayArea>) {
        EXPECT_NEAR(loggedAfter("rotation ="), angle, 1e-3);
        EXPECT_NEAR(loggedAfter("scaleY ="), stretch, 1e-4);
        EXPECT_TRUE(log().contains("var_GetScale=1"));
    } else {
        EXPECT_TRUE(log().contains("Fish Tapped"));
    }

    this->at(0.25);  // the hook keeps its height in the very frame the line stretches
    EXPECT_FLOAT_EQ(p.hook->scaleY(), 1 / p.rope->scaleY());
    this->at(0.5 - kFrame);
    EXPECT_EQ(p.hook->childCount(), 0u);
    this->at(0.5);  // the line is out and the fish hangs on it
    ASSERT_EQ(p.hook->childCount(), 1u);
    EXPECT_EQ(p.hook->children()[0].get(), fish);
    EXPECT_FALSE(isChild(p, fish));
    EXPECT_EQ(fish->image(), play::format("PA_Fish_%d_13.png", k));
    EXPECT_EQ(fish->position(), Vec2(p.hook->contentSize().width / 2, p.hook->contentSize().height / 2));
    EXPECT_NEAR(p.rope->rotation(), angle + 180 - 360, 1e-3);
    EXPECT_NEAR(p.rope->scaleY(), stretch, 1e-4);
    EXPECT_NEAR(p.hook->scaleY(), 1 / stretch, 1e-4);
    EXPECT_FLOAT_EQ(p.hook->scaleX(), 1.05f);

    this->at(1.5 - kFrame);
    EXPECT_TRUE(playedAt("Fish_Pick.mp3").empty());
    EXPECT_TRUE(p.lineOut());
    this->at(1.5);  // settled: the line at rest, a copy thrown to the bucket
    EXPECT_FALSE(p.lineOut());
    EXPECT_EQ(playedAt("Fish_Pick.mp3").size(), 1u);
    EXPECT_EQ(p.hook->childCount(), 0u);
    EXPECT_EQ(p.fishCount, fishBefore - 1);
    EXPECT_NEAR(p.rope->rotation(), 0.0f, 1e-4);
    EXPECT_FLOAT_EQ(p.rope->scaleY(), 0.5f);
    EXPECT_EQ(p.mouth->image(), "CH_Face_Smiling-Mouth.png");
    Sprite* thrown = nullptr;
    Sprite* splash = nullptr;
    for (const auto& c : p.children()) {
        auto* s = dynamic_cast<Sprite*>(c.get());
        if (s && s->image() == play::format("PA_Fish_%d_1.png", k)) thrown = s;
        if (s && s->image() == "PA_WaterSplash_1.png") splash = s;
    }
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(thrown->tag(), kNoTag);
    EXPECT_EQ(thrown->localZ(), 100);
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->localZ(), 2);
    EXPECT_EQ(splash->scaleX(), 0.0f);
    EXPECT_EQ(splash->anchor(), Vec2(0.5f, 0.0f));
    if constexpr (std::is_same_v<TypeParam, PlayArea>) {
        EXPECT_NE(labelWithText(p, "+15"), nullptr);
        EXPECT_EQ(p.session().points, 15);
    } else {
        EXPECT_TRUE(log().contains(play::format("var_RandomNo :: %d", k)));
    }

    this->at(1.9);  // landed in the bucket
    EXPECT_FALSE(isChild(p, thrown));
    EXPECT_EQ(splash->scaleX(), 0.0f);
    this->at(kLock<TypeParam> - kFrame);
    EXPECT_FALSE(engine().events().enabled());
    this->at(kLock<TypeParam>);
    EXPECT_TRUE(engine().events().enabled());
    this->at(2.2);
    EXPECT_FLOAT_EQ(splash->scaleX(), 1.0f);  // splashing since 2.0
    this->at(2.3);
    EXPECT_EQ(p.mouth->image(), "CH_Face_Normal-Mouth.png");
    if constexpr (std::is_same_v<TypeParam, PlayArea>) {
        this->at(2.5);
        ASSERT_EQ(playedAt("FishPickSuccessfully.mp3").size(), 1u);
        EXPECT_NEAR(playedAt("FishPickSuccessfully.mp3")[0], this->start + 2.5, 1e-6);
        EXPECT_EQ(p.targetLabel->text(), "15/160");
    }
}

TYPED_TEST(PlayCatch, TouchesAndTheBackKeyInsideTheLockAreIgnored) {
    auto& p = this->build();
    Sprite* a = this->addCreature(p, keptKind(p), {800, 200});
    Sprite* b = this->addCreature(p, 9, {300, 200});
    this->touchOn(p, *a);
    const double cast = this->start;
    this->at(1.0);
    this->touchOn(p, *b);
    this->start = cast;
    this->at(kLock<TypeParam> - 2 * kFrame);
    this->key(KeyCode::Back);  // in the last frame of the lock
    this->frames(1);
    EXPECT_TRUE(engine().events().enabled());
    this->frames(90);
    EXPECT_STREQ(engine().director().runningScene()->className(), p.className());
    EXPECT_TRUE(isChild(p, b));
    EXPECT_EQ(playedAt("Fish_Rope.mp3").size(), 1u);
}

// The creature that was hit is the one hooked, or none at all.
TYPED_TEST(PlayCatch, CreatureGoneBeforeTheHookLeavesNothingToSettle) {
    auto& p = this->build();
    const int k = keptKind(p);
    Sprite* hit = this->addCreature(p, k, {800, 200});
    // It reaches the end of its path 0.25 s after the touch.
    int& count = p.fishCount;
    hit->runAction(act::seq(act::delay(0.25 + kFrame), act::call([&count] { --count; }), act::removeSelf()));
    const int fishLeft = p.session().fishLeft;
    this->touchOn(p, *hit);
    this->at(0.3);
    ASSERT_FALSE(isChild(p, hit));
    Sprite* other = this->addCreature(p, k, {300, 200});  // now first of its kind
    this->at(0.5);
    EXPECT_EQ(p.hook->childCount(), 0u);
    EXPECT_TRUE(isChild(p, other));
    this->at(1.5);
    EXPECT_TRUE(playedAt("Fish_Pick.mp3").empty());
    EXPECT_EQ(p.fishCount, 1);  // the other one; the gone one took itself off once
    EXPECT_EQ(p.session().points, 0);
    EXPECT_EQ(p.session().fishLeft, fishLeft);
    EXPECT_EQ(p.mouth->image(), "CH_Face_Normal-Mouth.png");
    this->at(kLock<TypeParam>);
    EXPECT_TRUE(engine().events().enabled());
    this->at(3.0);
    EXPECT_TRUE(playedAt("FishPickSuccessfully.mp3").empty());
    EXPECT_EQ(p.session().hookedKind, 0);
}

TYPED_TEST(PlayCatch, AnotherOfItsKindComingFirstIsNotTaken) {
    auto& p = this->build();
    const int k = keptKind(p);
    Sprite* hit = this->addCreature(p, k, {800, 200});
    this->touchOn(p, *hit);
    this->at(0.25);
    Sprite* before = this->addCreature(p, k, {300, 200}, -1);
    ASSERT_EQ(p.childByTag(k), before);
    this->at(0.5);
    ASSERT_EQ(p.hook->childCount(), 1u);
    EXPECT_EQ(p.hook->children()[0].get(), hit);
    this->at(1.5);
    EXPECT_TRUE(isChild(p, before));
    EXPECT_EQ(p.fishCount, 1);
    EXPECT_EQ(playedAt("Fish_Pick.mp3").size(), 1u);
}

// A creature let go and hit again on its way off: the second catch takes
// over its count, so it is given back once, when the last one has swum off.
TYPED_TEST(PlayCatch, ReleasedCreatureHitAgainIsCountedOnce) {
    auto& p = this->build();
    this->touchOn(p, *this->addCreature(p, 9, {300, 200}));
    const double first = this->start;
    this->at(kLock<TypeParam>);
    Sprite* back = static_cast<Sprite*>(p.childByTag(9));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->localZ(), 3);  // the one let go, sinking
    this->touchOn(p, *back);
    this->at(0.5);
    ASSERT_EQ(p.hook->childCount(), 1u);
    EXPECT_EQ(p.hook->children()[0].get(), back);
    this->at(1.0);  // its way off has stopped: it hangs still
    EXPECT_EQ(back->position(), Vec2(p.hook->contentSize().width / 2, p.hook->contentSize().height / 2));
    this->at(1.5);
    EXPECT_EQ(p.whaleCount, 1);
    const double second = this->start;
    this->start = first;
    this->at(1.5 + 7.6);  // when the first release would have swum off
    EXPECT_EQ(p.whaleCount, 1);
    this->start = second;
    this->at(1.5 + 7.6);
    EXPECT_EQ(p.whaleCount, 0);
    EXPECT_EQ(p.childByTag(9), nullptr);
}

// ---- PlayArea: points ----

using PlayPointsCatch = PlayCatch<PlayArea>;

constexpr model::Level kEasy3{model::kEasy, 3};  // 170 points

TEST_F(PlayPointsCatch, WhaleWithTenPointsLeavesZero) {
    auto& p = build(kEasy3);
    p.session().points = 10;
    Sprite* whale = addCreature(p, 9, {300, 200});
    touchOn(p, *whale);
    at(1.5);
    EXPECT_EQ(p.session().points, 0);
    const Label* flying = labelWithText(p, "-20");
    ASSERT_NE(flying, nullptr);
    EXPECT_EQ(flying->fontSize(), 100);
    EXPECT_EQ(flying->localZ(), 100);
    EXPECT_EQ(p.mouth->image(), "CH_Face_Shock-Mouth.png");
    EXPECT_EQ(p.whaleCount, 1);  // the released whale is still out
    EXPECT_NE(p.childByTag(9), nullptr);
    at(2.5);
    EXPECT_EQ(p.targetLabel->text(), "0/170");
    EXPECT_EQ(playedAt("FishPickSuccessfully.mp3").size(), 1u);
    EXPECT_EQ(labelWithText(p, "-20"), nullptr);  // it has reached the board
    at(1.5 + 7.6);
    EXPECT_EQ(p.whaleCount, 0);
    EXPECT_EQ(p.childByTag(9), nullptr);
}

TEST_F(PlayPointsCatch, ReachingTheTargetExactlyWinsAndUnlocksTheNextLevel) {
    struct Case {
        const char* what;
        int mode, pointsBefore;
        bool wins;
    } cases[] = {{"Easy", 1, 155, true}, {"Hard", 2, 195, true}, {"one short", 1, 154, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        auto& p = build({c.mode, 3});
        p.session().points = c.pointsBefore;
        touchOn(p, *addCreature(p, 2, {800, 200}));
        at(1.5);
        EXPECT_EQ(p.isScheduled(&PlayArea::TimerDecrease), !c.wins);
        at(2.5 - kFrame);
        EXPECT_EQ(p.childByTag(2000), nullptr);
        EXPECT_FALSE(savedOnDisk(dataDir_, model::unlockKey(c.mode, 4)));
        at(2.5);
        auto* popup = static_cast<Sprite*>(p.childByTag(2000));
        EXPECT_EQ(savedOnDisk(dataDir_, model::unlockKey(c.mode, 4)), c.wins);
        EXPECT_FALSE(savedOnDisk(dataDir_, model::unlockKey(3 - c.mode, 4)));
        if (!c.wins) {
            EXPECT_EQ(popup, nullptr);
            continue;
        }
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->image(), "PA_Level Completed.png");
        EXPECT_EQ(popup->position(), Vec2(512, 384));
        EXPECT_EQ(popup->localZ(), 100000);
        const auto& kids = p.children();
        auto* sheet = static_cast<Sprite*>(kids[kids.size() - 2].get());
        EXPECT_EQ(sheet->image(), "LS_BlackTransparent.png");
        EXPECT_EQ(sheet->position(), Vec2(512, 384));
        EXPECT_EQ(sheet->localZ(), 100000);
        // The next touch anywhere leaves for the grid.
        tap(900, 700);
        EXPECT_FALSE(engine().events().enabled());
        frames(60);
        EXPECT_STREQ(engine().director().runningScene()->className(), "LevelScreen");
    }
}

TEST_F(PlayPointsCatch, CatchSettledAfterTheCountdownEndedStillWins) {
    auto& p = build(kEasy3);
    until(98.5);
    p.session().points = 160;
    touchOn(p, *addCreature(p, 1, {800, 200}));  // one second left: it casts
    at(0.5);
    EXPECT_EQ(p.session().timeLeft, 0);
    auto* failed = static_cast<Sprite*>(p.childByTag(2000));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->image(), "PA_Level Failed.png");
    at(2.5);
    EXPECT_EQ(p.session().points, 170);
    EXPECT_TRUE(p.session().won());
    auto* shown = static_cast<Sprite*>(p.children().back().get());
    EXPECT_EQ(shown->image(), "PA_Level Completed.png");
    EXPECT_EQ(shown->tag(), 2000);
    EXPECT_TRUE(savedOnDisk(dataDir_, "Easy4"));
}

// Leaving in the half second before a pending win shows (by the back key,
// or a touch on the failure popup once the lock is over) wins nothing: the
// grid the player goes to shows the next level locked, and it stays so.
TEST_F(PlayPointsCatch, LeftBeforeAPendingWinShowsSavesNothing) {
    for (bool byBack : {true, false}) {
        SCOPED_TRACE(byBack ? "back key" : "touch on the failure popup");
        fresh();
        auto& p = build(kEasy3);
        if (!byBack) until(98.5);  // the countdown ends while the catch settles
        p.session().points = 160;
        touchOn(p, *addCreature(p, 1, {800, 200}));
        at(2.2);  // the lock is over, the win shows at 2.5
        if (byBack) {
            key();
        } else {
            ASSERT_NE(p.childByTag(2000), nullptr);
            tap(900, 700);
        }
        EXPECT_FALSE(engine().events().enabled());
        frames(90);
        EXPECT_STREQ(engine().director().runningScene()->className(), "LevelScreen");
        EXPECT_FALSE(savedOnDisk(dataDir_, "Easy4"));
        EXPECT_FALSE(engine().settings().getBool("Easy4"));
    }
}

TEST_F(PlayPointsCatch, LostLevelShowsTheFailurePopupAndSavesNothing) {
    auto& p = build(kEasy3);
    until(99.0 - kFrame);
    EXPECT_EQ(p.childByTag(2000), nullptr);
    EXPECT_EQ(p.timerLabel->text(), "1");
    frames(1);
    auto* failed = static_cast<Sprite*>(p.childByTag(2000));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->image(), "PA_Level Failed.png");
    EXPECT_EQ(p.timerLabel->text(), "0");
    EXPECT_EQ(p.session().outcome(), model::Outcome::Lost);
    frames(120);
    EXPECT_EQ(p.session().timeLeft, 0);
    // A touch on a fish now leaves instead of casting.
    touchOn(p, *addCreature(p, 2, {800, 200}));
    EXPECT_TRUE(playedAt("Fish_Rope.mp3").empty());
    frames(60);
    EXPECT_STREQ(engine().director().runningScene()->className(), "LevelScreen");
    // The grid may keep keys of its own; no level key is written.
    Settings fresh;
    fresh.load(dataDir_);
    for (const auto& [key, value] : fresh.entries()) {
        EXPECT_NE(key.rfind("Easy", 0), 0u) << key;
        EXPECT_NE(key.rfind("Hard", 0), 0u) << key;
    }
}

// ---- PlayArea1: target fish ----

using PlayFishCatch = PlayCatch<PlayArea1>;

TEST_F(PlayFishCatch, BuiltWithEightIsWonByTheSeventhTargetFish) {
    auto& p = build({model::kEasy, 4});
    for (int caught = 1; caught <= 7; ++caught) {
        SCOPED_TRACE(caught);
        const int k = p.session().targetKind;
        touchOn(p, *addCreature(p, k, {800, 200}));
        at(1.5);
        EXPECT_EQ(p.targetLabel->text(), std::to_string(7 - caught));
        EXPECT_EQ(p.isScheduled(&PlayArea1::TimerDecrease), caught < 7);
        if (caught < 7) {
            at(kLock<PlayArea1>);
            EXPECT_EQ(p.childByTag(2000), nullptr);
            continue;
        }
        // The last target stays in the bubble.
        EXPECT_EQ(p.targetFishImage->image().rfind(play::format("PA_Fish_%d_", k), 0), 0u);
        at(1.8 - kFrame);
        EXPECT_EQ(p.childByTag(2000), nullptr);
        at(1.8);
        ASSERT_NE(p.childByTag(2000), nullptr);
        EXPECT_FALSE(engine().events().enabled());  // the popup comes inside the lock
        EXPECT_TRUE(savedOnDisk(dataDir_, "Easy5"));
    }
}

// Rejected creatures drop back from the boat and swim off.
TEST_F(PlayFishCatch, RejectedCreaturesDropBackAndSwimOff) {
    struct Case {
        const char* what;
        int kind;  // 0: a fish that is not the target
        bool fromLeft;
        float scaleX;  // drawn with after the release
        int z;
        float sideways;
    } cases[] = {
        {"fish from the left", 0, true, 1, 3, -1000},   {"whale", 10, false, 1, 3, -1000},
        {"whale from the left", 9, true, -1, 3, 1000},  {"item from the left", 11, true, 1, 2, 1000},
        {"item from the right", 12, false, 1, 2, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        auto& p = build();
        int k = c.kind;
        for (int f : {1, 2, 3, 4, 5, 7, 8})
            if (!k && f != p.session().targetKind) k = f;
        play::Creature* s = addCreature(p, k, {700, 200});
        // As a release from the left draws it.
        s->headsRight = c.fromLeft;
        s->setScaleX(static_cast<float>(s->mirrorScale()));
        s->setFlipX(c.fromLeft && s->mirrorScale() == 1);
        int& count = play::counterOf(p, k);
        touchOn(p, *s);
        at(1.5);
        EXPECT_TRUE(log().contains(play::format("Char_Shock :: %d", k)));
        EXPECT_EQ(p.mouth->image(), "CH_Face_Shock-Mouth.png");
        EXPECT_TRUE(playedAt("Fish_Pick.mp3").empty());
        auto* back = static_cast<Sprite*>(p.childByTag(k));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->position(), Vec2(619, 595));
        EXPECT_EQ(back->localZ(), c.z);
        EXPECT_EQ(back->scaleX(), c.scaleX);
        EXPECT_FALSE(back->flipX());
        EXPECT_EQ(back->image(), play::format("PA_Fish_%d_%d.png", k, c.z == 2 ? 13 : 1));
        at(1.5 + 2.6);
        EXPECT_NEAR(back->x(), 619, 1e-3);
        EXPECT_NEAR(back->y(), 145, 1e-3);
        at(1.5 + 7.6 - kFrame);
        EXPECT_NEAR(back->x(), 619 + c.sideways * (1 - 1 / 300.0), 0.1);
        EXPECT_EQ(count, 1);  // still out until it has swum off
        if (c.z == 3) {
            EXPECT_NE(back->image(), play::format("PA_Fish_%d_1.png", k));  // it swims
        }
        at(1.5 + 7.6);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(p.childByTag(k), nullptr);
    }
}

// ---- the bot ----

using PlayBotPoints = PlayCatch<PlayArea>;
using PlayBotFish = PlayCatch<PlayArea1>;

TEST_F(PlayBotPoints, AimsAtTheBestFishWhollyOnScreenAndNeverAtWhales) {
    auto& p = build();
    addCreature(p, 9, {500, 200});
    addCreature(p, 11, {200, 200});
    EXPECT_FALSE(autoplayTarget(p));
    Sprite* ten = addCreature(p, 1, {300, 200});
    Sprite* twenty = addCreature(p, 7, {1150, 200});  // partly beyond the right edge
    auto aim = autoplayTarget(p);
    ASSERT_TRUE(aim);
    EXPECT_TRUE(ten->boundingBox().contains(*aim));
    twenty->setPosition(700, 200);
    aim = autoplayTarget(p);
    ASSERT_TRUE(aim);
    EXPECT_TRUE(twenty->boundingBox().contains(*aim));
    // Under a kind-2 fish the hit search would take the 2: aim at the 2.
    Sprite* fifteen = addCreature(p, 2, {700, 200});
    aim = autoplayTarget(p);
    ASSERT_TRUE(aim);
    EXPECT_EQ(play::creatureAt(p, *aim), fifteen);
    winByOneCatch(p);  // nothing more is worth a cast
    ASSERT_TRUE(p.session().won());
    EXPECT_FALSE(autoplayTarget(p));
}

TEST_F(PlayBotFish, AimsAtTheTargetKindOnly) {
    auto& p = build();
    int other = p.session().targetKind == 1 ? 2 : 1;
    addCreature(p, other, {400, 200});
    EXPECT_FALSE(autoplayTarget(p));
    Sprite* target = addCreature(p, p.session().targetKind, {700, 200});
    auto aim = autoplayTarget(p);
    ASSERT_TRUE(aim);
    EXPECT_EQ(play::creatureAt(p, *aim), target);
}

// Whole levels, in-process, the bot tapping through the input queue.
TEST_F(PlayBotPoints, WinsWholeLevelsThroughTheInputPath) {
    struct Case {
        int level, mode;
    } cases[] = {{3, 1}, {4, 1}, {3, 2}, {4, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(model::unlockKey(c.mode, c.level));
        fresh();
        engine().director().runWithScene(play::playSceneFor({c.mode, c.level}));
        Autoplay bot;
        double wonAt = -1;
        bool shocked = false;
        std::string scene;
        while (engine().time() < 110) {
            bot.step();
            engine().frame(kFrame);
            scene = engine().director().runningScene()->className();
            if (scene == "LevelScreen") break;
            Node* layer = engine().director().runningScene()->children().front().get();
            auto* popup = dynamic_cast<Sprite*>(layer->childByTag(2000));
            if (popup && wonAt < 0 && popup->image() == "PA_Level Completed.png") wonAt = engine().time();
            auto* a = dynamic_cast<PlayArea*>(layer);
            const Sprite* mouth = a ? a->mouth : static_cast<PlayArea1*>(layer)->mouth;
            shocked = shocked || mouth->image() == "CH_Face_Shock-Mouth.png";
        }
        EXPECT_EQ(scene, "LevelScreen");
        EXPECT_GT(wonAt, 0);
        EXPECT_FALSE(shocked);  // no whale, no item, no wrong fish
        EXPECT_TRUE(savedOnDisk(dataDir_, model::unlockKey(c.mode, c.level + 1)));
        std::printf("[ bot      ] level %d %s won at %.2f s\n", c.level, c.mode == 1 ? "Easy" : "Hard",
                    wonAt);
    }
}
