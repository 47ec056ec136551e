// The play scenes before the player touches anything: the tree they build,
// their schedules, the ambient motion, the back key and the creatures.
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "play/PlayArea.h"
#include "play/PlayArea1.h"
#include "shell/globals.h"
#include "tests/engine_fixture.h"
#include "tests/play_fixture.h"

using namespace eng;

namespace {

// Creatures (tags 1..12) that are direct children of the layer.
std::vector<Node*> creatures(const Node& layer, int lo = 1, int hi = 12) {
    std::vector<Node*> out;
    for (const auto& c : layer.children())
        if (c->tag() >= lo && c->tag() <= hi) out.push_back(c.get());
    return out;
}

int imagesNamed(const Node& layer, const std::string& image) {
    int n = 0;
    for (const auto& c : layer.children())
        if (auto* s = dynamic_cast<const Sprite*>(c.get()); s && s->image() == image) ++n;
    return n;
}

// Skips main-stream draws until the draws that follow satisfy want.
template <class F>
void steer(F want) {
    for (int i = 0; i < 100000; ++i) {
        Random peek = rng(Stream::Main);
        if (want(peek)) return;
        rng(Stream::Main).next();
    }
    FAIL() << "no such draw";
}

}  // namespace

using Both = ::testing::Types<PlayArea, PlayArea1>;
template <class P>
using PlayLayout = PlayScene<P>;
TYPED_TEST_SUITE(PlayLayout, Both);

TYPED_TEST(PlayLayout, StageTreeRightAfterTheBuild) {
    auto& p = this->build();
    struct Row {
        const Node* node;
        const Node* parent;
        const char* image;
        int z;
    };
    const Node* boat = p.boatLayer;
    const Row rows[] = {
        {p.sky, &p, "PA_Sky.png", 0},
        {p.backWave, &p, "PA_WaterWaveBacksidetheboat.png", 0},
        {p.water, &p, "PA_Water.png", 0},
        {p.waterPlant, &p, "PA_WaterPlantEffect_1.png", 0},
        {p.boatBack, boat, "ch_Boat-Back.png", 0},
        {p.angler, boat, "ch_Character.png", 0},
        {p.eyeWhite, boat, "CH_Face_Eye-White-Part.png", 0},
        {p.face, boat, "CH_Face_Face.png", 0},
        {p.eyeLance, boat, "CH_Face_Eye-Lance.png", 0},
        {p.cap, boat, "CH_Face_Cap.png", 0},
        {p.nose, boat, "CH_Face_Nose.png", 0},
        {p.mouth, boat, "CH_Face_Normal-Mouth.png", 0},
        {p.bucketBack, boat, "ch_Bucket-Back.png", 0},
        {p.bucketWater, boat, "ch_Water-inh-Bucket.png", 0},
        {p.bucketTop, boat, "ch_Bucket-Top.png", 0},
        {p.boatFront, boat, "ch_Boat-Up.png", 0},
        {p.frontWave, &p, "PA_WaterWaveupsidetheboat.png", 1},
        {p.rope, &p, "ch_Thread.png", 4},
        {p.hook, p.rope, "FishingHook.png", 0},
        {p.timerButton, &p, "PA_TimerBtn.png", 100},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.image);
        ASSERT_NE(r.node, nullptr);
        EXPECT_EQ(r.node->parent(), r.parent);
        EXPECT_EQ(static_cast<const Sprite*>(r.node)->image(), r.image);
        EXPECT_EQ(r.node->localZ(), r.z);
    }
    // The face's parts are drawn over one another, at one point.
    for (const Node* part : {p.eyeWhite, p.face, p.eyeLance, p.cap, p.nose})
        EXPECT_EQ(part->position(), p.mouth->position());
    // The sky stands on the sea and the water rises from the bottom edge.
    EXPECT_NEAR(p.sky->boundingBox().minY(), 487.0f, 1e-3);
    EXPECT_EQ(p.water->boundingBox().minY(), 0.0f);
    // The front wave starts at the left edge; the hook hangs at the line's end.
    EXPECT_EQ(p.frontWave->boundingBox().minX(), 0.0f);
    EXPECT_NEAR(p.rope->toWorldSpace(p.hook->position()).y,
                transformRect(p.toWorld(), p.rope->boundingBox()).minY(), 1.0f);
    // Squeezed, the countdown badge and the target board, set out past the
    // design area's sides, come back on screen.
    for (const Node* badge :
         {static_cast<const Node*>(p.timerButton), static_cast<const Node*>(p.targetBoard)}) {
        const Rect box = transformRect(p.toWorld(), badge->boundingBox());
        EXPECT_GE(box.minX(), 0.0f);
        EXPECT_LE(box.maxX(), 1024.0f);
    }
    // Inside the boat the parts are drawn in the order above.
    std::vector<const Node*> inBoat;
    for (const auto& ch : boat->children()) inBoat.push_back(ch.get());
    EXPECT_EQ(inBoat,
              (std::vector<const Node*>{p.boatBack, p.angler, p.eyeWhite, p.face, p.eyeLance, p.cap, p.nose,
                                        p.mouth, p.bucketBack, p.bucketWater, p.bucketTop, p.boatFront}));
    EXPECT_EQ(boat->parent(), &p);
    EXPECT_EQ(boat->localZ(), 0);
    EXPECT_EQ(boat->contentSize(), (Size{1024, 768}));

    EXPECT_FLOAT_EQ(p.rope->scaleY(), 0.6f);
    EXPECT_FLOAT_EQ(p.hook->scaleX(), 0.75f);
    EXPECT_FLOAT_EQ(p.hook->scaleY(), 0.75f);
    EXPECT_EQ(p.timerLabel->parent(), p.timerButton);
    EXPECT_EQ(p.timerLabel->text(), "99");
    EXPECT_EQ(p.timerLabel->fontSize(), 60);
    EXPECT_EQ(p.timerLabel->color(), colors::kYellow);
    Size badge = p.timerButton->contentSize();
    EXPECT_EQ(p.timerLabel->position(), Vec2(badge.width / 2, badge.height / 2 - 6));
    EXPECT_EQ(p.session().timeLeft, 99);

    // The squeeze: 80 % wide about the screen's middle.
    EXPECT_FLOAT_EQ(p.scaleX(), 0.8f);
    EXPECT_FLOAT_EQ(p.scaleY(), 1.0f);
    EXPECT_EQ(p.visibleSize, (Size{1024, 768}));
}

// The offset does not wait for the wide flag; the squeeze does.
// The badge moves out left and the board out right by the offset, which
// the squeeze alone would bring back on screen.
TYPED_TEST(PlayLayout, OffsetWithoutTheSqueeze) {
    wideLayout = false;
    wideOffset = 0;
    auto& plain = this->build();
    const Vec2 badge = plain.timerButton->position(), board = plain.targetBoard->position();
    wideOffset = 120;
    auto& p = this->build();
    EXPECT_FLOAT_EQ(p.scaleX(), 1.0f);
    EXPECT_EQ(p.timerButton->position(), badge - Vec2(120, 0));
    EXPECT_EQ(p.targetBoard->position(), board + Vec2(120, 0));
}

using PlayPoints = PlayScene<PlayArea>;
using PlayFish = PlayScene<PlayArea1>;

// Every node the build lays out stands on the screen where start-up
// leaves the view (offset and squeeze), and each label's middle on its
// badge (a line of text may overhang by its empty descent).
TYPED_TEST(PlayLayout, EveryLaidOutNodeLiesInsideTheDesignArea) {
    auto& p = this->build();
    const Size area = engine().view().visibleSize();
    auto inside = [&](Vec2 w) { return w.x >= 0 && w.x <= area.width && w.y >= 0 && w.y <= area.height; };
    std::vector<const Node*> laidOut{p.sky,         p.backWave,   p.water,       p.waterPlant, p.boatLayer,
                                     p.boatBack,    p.angler,     p.eyeWhite,    p.face,       p.eyeLance,
                                     p.cap,         p.nose,       p.mouth,       p.bucketBack, p.bucketWater,
                                     p.bucketTop,   p.boatFront,  p.frontWave,   p.rope,       p.hook,
                                     p.timerButton, p.timerLabel, p.targetBoard, p.targetLabel};
    for (const Node* n : laidOut) {
        ASSERT_NE(n, nullptr);
        const Vec2 w = n->parent()->toWorldSpace(n->position());
        EXPECT_TRUE(inside(w)) << n->typeName() << " " << n->localZ() << " at " << w.x << ", " << w.y;
    }
    for (const Label* l : {p.timerLabel, p.targetLabel}) {
        const Node& badge = *l->parent();
        const Rect on =
            transformRect(badge.toWorld(), Rect{0, 0, badge.contentSize().width, badge.contentSize().height});
        const Vec2 mid = badge.toWorldSpace(l->position());
        EXPECT_TRUE(mid.x >= on.minX() && mid.x <= on.maxX() && mid.y >= on.minY() && mid.y <= on.maxY())
            << l->text();
    }
}

TEST_F(PlayPoints, BoardAndDrawOrder) {
    auto& p = build({model::kEasy, 3});
    EXPECT_EQ(p.targetBoard->image(), "PA_AnyFishBtn.png");
    EXPECT_EQ(p.targetBoard->localZ(), 100);
    EXPECT_EQ(p.targetLabel->text(), "0/170");
    EXPECT_EQ(p.targetLabel->fontSize(), 33);
    EXPECT_EQ(p.targetLabel->color(), colors::kYellow);
    std::vector<const Node*> order;
    for (const auto& ch : p.children()) order.push_back(ch.get());
    EXPECT_EQ(order, (std::vector<const Node*>{p.sky, p.backWave, p.water, p.waterPlant, p.boatLayer,
                                               p.frontWave, p.rope, p.timerButton, p.targetBoard}));
}

TEST_F(PlayFish, BubbleShowsOneFishLessAndTheTarget) {
    auto& p = build({model::kEasy, 2});  // 8 on the grid
    EXPECT_EQ(p.targetBoard->image(), "MS_Play-btn_0000_Btn-Bubble.png");
    EXPECT_EQ(p.targetBoard->localZ(), 5);
    EXPECT_FLOAT_EQ(p.targetBoard->scaleX(), 0.58f);
    // Back, back water, the fish and the front water behind the bubble; the count in front.
    const auto& parts = p.targetBoard->children();
    ASSERT_EQ(parts.size(), 5u);
    const char* images[] = {"MS_Play-btn_0016_Btn-Back.png", "MS_BackSideWaterAni_", "PA_Fish_",
                            "MS_UperSideWaterAni_", "PA_FishCount.png"};
    Size bubble = p.targetBoard->contentSize();
    for (int i = 0; i < 5; ++i) {
        auto* s = static_cast<Sprite*>(parts[i].get());
        EXPECT_EQ(s->image().rfind(images[i], 0), 0u) << s->image();
        EXPECT_EQ(s->localZ(), i < 4 ? -1 : 1);
        if (i < 4) {
            EXPECT_EQ(s->position(), Vec2(bubble.width / 2, bubble.height / 2));
        }
    }
    EXPECT_EQ(parts[2].get(), p.targetFishImage);
    EXPECT_EQ(parts[4]->position(), Vec2(5, 171));
    EXPECT_FLOAT_EQ(parts[4]->scaleX(), 1.6f);
    EXPECT_EQ(p.targetLabel->parent(), parts[4].get());
    EXPECT_EQ(p.targetLabel->text(), "7");
    EXPECT_EQ(p.session().fishLeft, 7);
    EXPECT_NE(p.session().targetKind, 6);
    EXPECT_EQ(p.targetFishImage->image(), "PA_Fish_" + std::to_string(p.session().targetKind) + "_1.png");
    EXPECT_GT(p.targetFishImage->runningActions(), 0);

    std::vector<const Node*> order;
    for (const auto& ch : p.children()) order.push_back(ch.get());
    EXPECT_EQ(order, (std::vector<const Node*>{p.sky, p.backWave, p.water, p.waterPlant, p.boatLayer,
                                               p.frontWave, p.rope, p.targetBoard, p.timerButton}));
}

TYPED_TEST(PlayLayout, CountdownTimesAndTheFirstAttempts) {
    auto& p = this->build();
    // Every release attempt draws from the main stream; bubbles do not.
    steer([](Random& r) { return r.next() % 8 != 5; });  // the first fish is no 6
    auto countAt = [&](double t, int lo, int hi) {
        this->until(t - 1.0 / 60);
        auto before = creatures(p, lo, hi).size();
        this->frames(1);
        return std::make_pair(before, creatures(p, lo, hi).size());
    };
    this->until(1.0 - 1.0 / 60);
    EXPECT_EQ(p.timerLabel->text(), "99");
    EXPECT_EQ(imagesNamed(p, "Bubble_Effect.png"), 0);
    this->frames(1);
    EXPECT_EQ(p.timerLabel->text(), "98");
    EXPECT_EQ(p.session().timeLeft, 98);
    EXPECT_EQ(imagesNamed(p, "Bubble_Effect.png"), 1);
    EXPECT_EQ(countAt(1.5, 1, 8), std::make_pair(std::size_t{0}, std::size_t{1}));
    EXPECT_EQ(countAt(4.0, 9, 10), std::make_pair(std::size_t{0}, std::size_t{1}));
    EXPECT_EQ(countAt(6.0, 11, 12), std::make_pair(std::size_t{0}, std::size_t{1}));
    EXPECT_EQ(p.whaleCount, 1);
    EXPECT_EQ(p.itemCount, 1);
}

// Left open for long, the front wave keeps its few copies and still covers
// the screen, each copy at the place it has always had.
TYPED_TEST(PlayLayout, TheFrontWaveStaysSmallAndWholeForAsLongAsTheLevelIsOpen) {
    auto& p = this->build();
    const float w = p.frontWave->contentSize().width;
    std::size_t most = 0;
    for (int tick = 1; tick <= 80; ++tick) {  // ten minutes, a check each 7.5 s
        this->until(7.5 * tick + 1.0 / 120);
        most = std::max(most, p.frontWave->childCount());
        float x = p.frontWave->x();
        // The strip and its copies side by side from screen x 0 to 1024.
        float covered = x + w;
        if (covered < 0) covered = -1e9f;
        for (const auto& c : p.frontWave->children()) {
            EXPECT_FLOAT_EQ(std::fmod(c->x(), w), 0.0f);
            if (x + c->x() <= std::max(covered, 0.0f)) covered = std::max(covered, x + c->x() + w);
        }
        EXPECT_GE(covered, 1024.0f) << "a gap at t = " << 7.5 * tick;
    }
    EXPECT_EQ(p.waveCopies.due, 80 + 1);
    EXPECT_LE(most, 5u);
}

TYPED_TEST(PlayLayout, AmbientMotion) {
    auto& p = this->build();
    // A piece to the strip's left (a squeezed layer shows x < 0), then the first copy.
    EXPECT_EQ(p.frontWave->childCount(), 2u);
    auto* piece = p.frontWave->children()[0].get();
    EXPECT_EQ(piece->position(), Vec2(-p.frontWave->contentSize().width, 0));
    auto* first = p.frontWave->children()[1].get();
    EXPECT_EQ(first->position(), Vec2(p.frontWave->contentSize().width, 0));
    EXPECT_EQ(first->anchor(), Vec2(0, 0));

    this->frames(60);
    EXPECT_NEAR(p.boatLayer->rotation(), -1.0f, 1e-4);
    this->frames(60);
    EXPECT_NEAR(p.boatLayer->rotation(), 1.0f, 1e-4);
    this->frames(60);
    EXPECT_NEAR(p.boatLayer->rotation(), 0.0f, 1e-4);  // the 3 s sway ends where it began
    // The hook follows the line at rest from the first frame on.
    EXPECT_FLOAT_EQ(p.hook->scaleX(), 1.05f);
    EXPECT_FLOAT_EQ(p.hook->scaleY(), 1.0f / 0.6f);

    this->until(7.5 - 1.0 / 60);
    EXPECT_EQ(p.frontWave->childCount(), 2u);
    this->frames(1);
    EXPECT_EQ(p.frontWave->childCount(), 3u);
    EXPECT_EQ(p.frontWave->children()[2]->position(), Vec2(2 * p.frontWave->contentSize().width, 0));
    EXPECT_NEAR(p.frontWave->x(), -512.0f, 1e-2);  // half of its 15 s run
    this->until(15.0 - 1.0 / 60);
    EXPECT_EQ(p.frontWave->childCount(), 3u);
    this->frames(1);
    // The third copy falls due now, but far off to the right: it is made
    // when it comes near.
    EXPECT_EQ(p.waveCopies.due, 3);
    EXPECT_EQ(p.frontWave->childCount(), 3u);
    EXPECT_NEAR(p.frontWave->x(), -1024.0f, 1e-2);
    this->until(15.5);
    EXPECT_NEAR(p.frontWave->x(), -1024.0f - 1024.0f / 30, 1e-2);  // and on, without end
    EXPECT_NEAR(p.boatLayer->rotation(), -0.5f, 1e-3);
}

TEST_F(PlayPoints, BubblesRiseFadeAndGo) {
    auto& p = build();
    frames(60);
    p.unschedule(&PlayArea::BubbleEffect);  // this one bubble only
    Sprite* bubble = nullptr;
    for (const auto& c : p.children())
        if (auto* s = dynamic_cast<Sprite*>(c.get()); s && s->image() == "Bubble_Effect.png") bubble = s;
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->localZ(), 0);
    EXPECT_GE(bubble->x(), -100.0f);
    EXPECT_LT(bubble->x(), 1200.0f);
    EXPECT_NEAR(bubble->y(), -20.0f, 476.0f / 300);  // from y -20, one frame on
    float lastY = 0;
    int opacityAt4s = 0, lastOpacity = 0, life = 0;
    while (imagesNamed(p, "Bubble_Effect.png") == 1 && life < 700) {
        lastY = bubble->y();
        lastOpacity = bubble->opacity();
        if (life == 60) opacityAt4s = lastOpacity;
        frames(1);
        ++life;
    }
    // d in [5, 10) s; up 476 to y 456, fading to 50 over its last 4 s.
    EXPECT_GE(life, 300);
    EXPECT_LE(life, 600);
    EXPECT_EQ(opacityAt4s, 255);
    EXPECT_NEAR(lastY, 456.0f, 476.0f / 300 + 0.01f);
    EXPECT_NEAR(lastOpacity, 50, 1);
}

TYPED_TEST(PlayLayout, BackKeyLeavesForTheGridButNotWhileInputIsOff) {
    auto& p = this->build();
    p.Touch_Method(2.0f);  // the lock of a cast
    this->frames(30);
    this->key(KeyCode::Back);
    this->frames(88);
    EXPECT_FALSE(engine().events().enabled());
    this->frames(1);  // 2 s: the lock has run out, the key was not kept
    EXPECT_TRUE(engine().events().enabled());
    EXPECT_STREQ(engine().director().runningScene()->className(), p.className());
    this->key(KeyCode::Menu);
    EXPECT_TRUE(engine().events().enabled());
    this->key(KeyCode::Back);
    EXPECT_FALSE(engine().events().enabled());
    this->frames(60);
    EXPECT_STREQ(engine().director().runningScene()->className(), "LevelScreen");
    EXPECT_TRUE(engine().events().enabled());
}

// Without a scene to go back to, neither way out may crash or leave input off.
TYPED_TEST(PlayLayout, NoExitSceneKeepsTheLevelAndInputOn) {
    play::setExitScene(nullptr);
    auto& p = this->build();
    const std::string line = "no scene to go back to; the level stays";
    this->key(KeyCode::Back);
    this->frames(60);
    EXPECT_TRUE(log().contains(line));
    EXPECT_TRUE(engine().events().enabled());
    EXPECT_STREQ(engine().director().runningScene()->className(), p.className());

    log().clear();
    this->winByOneCatch(p);
    p.ShowLevelCompleted();
    this->tap(512, 384);  // a touch on the popup
    this->frames(60);
    EXPECT_TRUE(log().contains(line));
    EXPECT_TRUE(engine().events().enabled());
    EXPECT_STREQ(engine().director().runningScene()->className(), p.className());
}

// ---- creatures ----

TEST_F(PlayPoints, FishReleaseNeedsRoomAndNoSix) {
    auto& p = buildQuiet();
    struct Case {
        const char* what;
        int fishOut;
        bool six;
        int released;
    } cases[] = {
        {"room", 0, false, 1}, {"a six", 0, true, 0}, {"seven out", 7, false, 1}, {"eight out", 8, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto* n : creatures(p)) n->removeFromParent(true);
        p.fishCount = c.fishOut;
        steer([&](Random& r) { return (r.next() % 8 == 5) == c.six; });
        p.FishGenerate();
        EXPECT_EQ(static_cast<int>(creatures(p).size()), c.released);
        EXPECT_EQ(p.fishCount, c.fishOut + c.released);
    }
}

TEST_F(PlayPoints, WhaleAndItemLimits) {
    auto& p = buildQuiet();
    p.whaleCount = 2;
    p.WhaleGenerate();
    p.itemCount = 3;
    p.OtherItems();
    EXPECT_TRUE(creatures(p).empty());
    p.whaleCount = 1;
    p.WhaleGenerate();
    p.itemCount = 2;
    p.OtherItems();
    EXPECT_EQ(creatures(p, 9, 10).size(), 1u);
    EXPECT_EQ(creatures(p, 11, 12).size(), 1u);
    EXPECT_EQ(p.whaleCount, 2);
    EXPECT_EQ(p.itemCount, 3);
}

// Side, mirroring, path and lifetime of each category, from both sides.
TEST_F(PlayPoints, PathsMirroringAndLifetimes) {
    struct Case {
        const char* what;
        int lo, hi;
        bool fromLeft;
        bool flipped;
        float scaleX;
        double legs[3];
    } cases[] = {
        {"fish from the right", 1, 8, false, false, 1, {4.5, 4.5, 4.5}},
        {"fish from the left", 1, 8, true, true, 1, {4.5, 4.5, 4.5}},
        {"whale from the right", 9, 10, false, false, 1, {4.5, 4.5, 4.5}},
        {"whale from the left", 9, 10, true, false, -1, {4.5, 4.5, 4.5}},
        {"item from the right", 11, 12, false, false, 1, {6.5, 6.5, 5.5}},
        {"item from the left", 11, 12, true, true, 1, {6.5, 6.5, 4.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& p = buildQuiet();
        const bool fish = c.hi == 8;
        // Fish draw their kind (no 6) and then the side; the others likewise.
        steer([&](Random& r) {
            bool six = r.next() % 8 == 5;
            bool heads = r.coin();
            return !(fish && six) && heads != c.fromLeft;
        });
        int* counter = fish ? &p.fishCount : c.hi == 10 ? &p.whaleCount : &p.itemCount;
        if (fish)
            p.FishGenerate();
        else if (c.hi == 10)
            p.WhaleGenerate();
        else
            p.OtherItems();
        auto made = creatures(p);
        ASSERT_EQ(made.size(), 1u);
        auto* s = static_cast<Sprite*>(made[0]);
        EXPECT_GE(s->tag(), c.lo);
        EXPECT_LE(s->tag(), c.hi);
        EXPECT_EQ(s->localZ(), 0);
        EXPECT_EQ(s->flipX(), c.flipped);
        EXPECT_EQ(s->scaleX(), c.scaleX);
        EXPECT_EQ(*counter, 1);
        // The four points: x in its 100-wide band, y in 98..385.
        const float right[4] = {1450, 850, 250, -450}, left[4] = {-400, 200, 800, 1500};
        const float* band = c.fromLeft ? left : right;
        for (int leg = 0; leg < 4; ++leg) {
            if (leg > 0) {
                int n = static_cast<int>(c.legs[leg - 1] * 60 + 0.5);
                frames(n - (leg == 3 ? 1 : 0));
            }
            float tol = leg == 3 ? 5.0f : 0.01f;  // the last is one frame short of the end
            EXPECT_GE(s->x(), band[leg] - tol) << "point " << leg + 1;
            EXPECT_LE(s->x(), band[leg] + 100 + tol) << "point " << leg + 1;
            EXPECT_GE(s->y(), 98.0f - tol);
            EXPECT_LE(s->y(), 385.0f + tol);
        }
        if (c.lo != 11)
            EXPECT_NE(s->image(), "PA_Fish_" + std::to_string(s->tag()) + "_13.png");
        else
            EXPECT_EQ(s->image(), "PA_Fish_" + std::to_string(s->tag()) + "_13.png");
        EXPECT_EQ(*counter, 1);
        frames(1);  // the end of its path
        EXPECT_TRUE(creatures(p).empty());
        EXPECT_EQ(*counter, 0);
    }
}

// A draw is a 32-bit number over 2^32; as a float it must stay below 1
// and every draw the cast keeps below 1 keeps its value.
TEST(SeaDraws, UniformStaysBelowOneAndKeepsEveryOtherValue) {
    const float below = std::nextafter(1.0f, 0.0f);
    struct Case {
        std::uint32_t draw;
        float want;
    } cases[] = {
        {0u, 0.0f},           {1u << 31, 0.5f},
        {0xFFFFFF7Fu, below},  // the highest draw the cast already keeps below 1
        {0xFFFFFF80u, below},  // the first the cast would round to 1
        {0xFFFFFFFFu, below},
    };
    for (const auto& c : cases) {
        const float f = play::unitFloat(c.draw / 4294967296.0);
        EXPECT_EQ(f, c.want) << c.draw;
        EXPECT_LT(f, 1.0f) << c.draw;
    }
}

TEST_F(PlayPoints, SwimPlaysForwardsThenBackwards) {
    auto& p = buildQuiet();
    steer([](Random& r) { return r.next() % 8 != 5; });
    p.FishGenerate();
    auto* s = static_cast<Sprite*>(creatures(p)[0]);
    const std::string stem = "PA_Fish_" + std::to_string(s->tag()) + "_";
    EXPECT_EQ(s->image(), stem + "1.png");
    std::vector<std::string> seen;
    for (int i = 0; i < 144; ++i) {
        frames(1);
        if (seen.empty() || seen.back() != s->image()) seen.push_back(s->image());
    }
    std::vector<std::string> want;
    for (int f = 1; f <= 12; ++f) want.push_back(stem + std::to_string(f) + ".png");
    for (int f = 11; f >= 1; --f) want.push_back(stem + std::to_string(f) + ".png");
    EXPECT_EQ(seen, want);
}

// The kind comes first, and a 6 ends the try before any coin; heads then
// puts the target in place of the drawn kind.
TEST_F(PlayFish, KindThenCoin) {
    auto& p = buildQuiet();
    struct Case {
        const char* what;
        bool six, heads;
    } cases[] = {{"a six, heads", true, true}, {"heads", false, true}, {"tails", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto* n : creatures(p)) n->removeFromParent(true);
        p.fishCount = 0;
        int drawn = 0;
        steer([&](Random& r) {
            drawn = static_cast<int>(r.next() % 8) + 1;
            const bool heads = r.coin();
            return (drawn == 6) == c.six && heads == c.heads && drawn != p.session().targetKind;
        });
        p.FishGenerate();
        auto made = creatures(p);
        if (c.six) {
            EXPECT_TRUE(made.empty());
            EXPECT_EQ(p.fishCount, 0);
            continue;
        }
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->tag(), c.heads ? p.session().targetKind : drawn);
        EXPECT_EQ(p.fishCount, 1);
    }
}

TEST_F(PlayFish, NoSecondTargetFishWhileOneSwims) {
    auto& p = buildQuiet();
    int target = 0, released = 0;
    for (int i = 0; i < 400; ++i) {
        p.fishCount = 0;
        p.FishGenerate();
        for (auto* n : creatures(p)) {
            ++released;
            target += n->tag() == p.session().targetKind;
            n->removeFromParent(true);
        }
    }
    // Half by the coin, an eighth of the rest by the draw.
    EXPECT_GT(target, released * 45 / 100);
    EXPECT_LT(target, released * 70 / 100);

    Sprite* blocker =
        play::placeSprite(p, "PA_Fish_1_1.png", {2000, 200}, {0.5f, 0.5f}, 0, p.session().targetKind);
    std::set<int> kinds;
    for (int i = 0; i < 400; ++i) {
        p.fishCount = 0;
        p.FishGenerate();
        for (auto* n : creatures(p)) {
            if (n == blocker) continue;
            kinds.insert(n->tag());
            n->removeFromParent(true);
        }
    }
    EXPECT_EQ(kinds.count(p.session().targetKind), 0u);
    EXPECT_EQ(kinds.count(6), 0u);
    EXPECT_EQ(kinds.size(), 6u);  // every other fish kind still comes
}
