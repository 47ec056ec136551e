// Owns what both play scenes do alike: the build of the stage, the sea's
// schedules, the creatures' release, the cast and its settlement, the
// angler's mouth, the countdown, the outcome popup and the way out.
#include "play/PlayLayer.h"

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "engine/maths.h"
#include "play/tuning.h"
#include "shell/asset_names.h"
#include "shell/globals.h"

namespace play {

using namespace eng;

namespace {

// The play scenes' own numbers for the sea.
struct PlaySea {
    float waveY = 430;
    int waveZ = 1;
    GrowingWave wave{15.0};
    BubbleDraw bubbles{Stream::Side, false};
    Legs swim = tuning::kSwim;
    Legs itemFromRight{6.5, 6.5, 5.5};
    Legs itemFromLeft{6.5, 6.5, 4.5};
};
constexpr PlaySea kSea;

eng::SceneMaker& exitScene() {
    static eng::SceneMaker make;
    return make;
}

// Steps the line's own action, then has the hook follow it in the same
// step: frame hooks run before actions, so a hook rescaled there would
// show the line's scale of the frame before.
class WithHookFollowing : public Action {
public:
    WithHookFollowing(ActionPtr inner, std::function<void()> follow)
        : inner_(std::move(inner)), follow_(std::move(follow)) {}
    void start(Node* target) override {
        Action::start(target);
        inner_->start(target);
    }
    double step(double dt) override {
        const double left = inner_->step(dt);
        if (!stopped()) follow_();
        return left;
    }
    double duration() const override { return inner_->duration(); }

private:
    ActionPtr inner_;
    std::function<void()> follow_;
};

// Out to the point, a pause, back to rest, then done.
ActionPtr swingRope(Aim aim, std::function<void()> done) {
    const tuning::Cast& c = tuning::kCast;
    return act::seq(
        act::together(act::rotateTo(c.swingOut, aim.angle + 180.0f),
                      act::scaleTo(c.swingOut, 1.0f, aim.stretch)),
        act::delay(c.holdOut),
        act::together(act::rotateTo(c.swingBack, 0.0f), act::scaleTo(c.swingBack, 1.0f, tuning::kLineAtRest)),
        act::call(std::move(done)));
}

}  // namespace

int mainDice(int lo, int hi) { return rng(Stream::Main).range(lo, hi); }

using model::Category;

void setExitScene(eng::SceneMaker make) { exitScene() = std::move(make); }

bool leaveToLevelGrid() {
    // Input stays on: the player can still play on or try again.
    if (!exitScene()) {
        log().write("no scene to go back to; the level stays");
        return false;
    }
    engine().events().setEnabled(false);
    engine().director().replaceScene(exitScene(), tuning::kFade);
    return true;
}

std::unique_ptr<Creature> Creature::create(int kind) {
    auto c = std::make_unique<Creature>();
    c->setImage(model::restPicture(kind));
    c->setTag(kind);
    return c;
}

int Creature::mirrorScale() const {
    const model::CreatureKind* k = model::findKind(tag());
    return k && k->mirror == model::Mirror::Scale && headsRight ? -1 : 1;
}

Creature* creatureAt(const Node& layer, Vec2 p) {
    // Only the first of each kind counts; the lower kind wins an overlap.
    for (const auto& k : model::creatureKinds()) {
        const int kind = k.kind;
        auto* c = dynamic_cast<Creature*>(layer.childByTag(kind));
        if (c && c->boundingBox().contains(p)) return c;
    }
    return nullptr;
}

Aim aimAt(const Node& rope, Vec2 p) {
    const float dx = p.x - rope.x(), dy = p.y - rope.y();
    // dx first: measured from straight up, clockwise.
    return {eng::maths::atan2(dx, dy) * tuning::kDegreesPerRadian,
            p.distance(rope.position()) / tuning::kLineLength};
}

// --- the build ---

PlayLayer::PlayLayer(model::Level level) : session_(std::make_shared<model::PlaySession>(level)) {}

bool PlayLayer::init() {
    if (!Layer::init()) return false;
    buildStage();
    buildTargetBoard();
    startSea();
    return true;
}

// Listeners, backdrop, boat, wave strip, line and countdown badge, each set
// moving as it is placed; then the countdown starts.
void PlayLayer::buildStage() {
    Enable_Keyback();
    listenForTouches(false);
    visibleSize = engine().view().visibleSize();
    const float vw = visibleSize.width, vh = visibleSize.height;

    const SeaLayout at{{512, 487}, {vw / 2, 482}, {512, 0}, {512, 0}};
    sky = addSky(*this, at);
    backWave = addBackWave(*this, at);
    water = addWater(*this, at);
    waterPlant = addPlants(*this, at);

    auto boat = std::make_unique<Layer>();
    boat->init();
    boatLayer = add(std::move(boat), 0);
    boatLayer->runAction(act::forever(
        act::seq(act::rotateBy(1.0, -1.0f), act::rotateBy(1.0, 2.0f), act::rotateBy(1.0, -1.0f))));
    Node& b = *boatLayer;
    boatBack = placeSprite(b, "ch_Boat-Back.png", {431, 561}, kCentre, 0);
    angler = placeSprite(b, "ch_Character.png", {510, 645}, kCentre, 0);
    const Vec2 faceAt = tuning::kFaceAt;
    eyeWhite = placeSprite(b, "CH_Face_Eye-White-Part.png", faceAt, kCentre, 0);
    face = placeSprite(b, "CH_Face_Face.png", faceAt, kCentre, 0);
    eyeLance = placeSprite(b, "CH_Face_Eye-Lance.png", faceAt, kCentre, 0);
    cap = placeSprite(b, "CH_Face_Cap.png", faceAt, kCentre, 0);
    nose = placeSprite(b, "CH_Face_Nose.png", faceAt, kCentre, 0);
    mouth = placeSprite(b, kNormalMouth, faceAt, kCentre, 0);
    bucketBack = placeSprite(b, "ch_Bucket-Back.png", {346, 553}, kCentre, 0);
    bucketWater = placeSprite(b, "ch_Water-inh-Bucket.png", {345, 578}, kCentre, 0);
    bucketTop = placeSprite(b, "ch_Bucket-Top.png", {348, 547}, kCentre, 0);
    boatFront = placeSprite(b, "ch_Boat-Up.png", {433, 554}, kCentre, 0);

    frontWave = addFrontWave(*this, kSea.waveY, kSea.waveZ);
    addLeadingPiece(*frontWave);
    driftForever(*frontWave, kSea.wave);
    addAction();

    rope = placeSprite(*this, "ch_Thread.png", {625, 758}, {0.5f, 1.0f}, 4);
    rope->setScaleY(tuning::kLineAtStart);
    hook = placeSprite(*rope, "FishingHook.png", {3, 0}, kCentre, 0);
    hook->setScale(0.75f);

    timerButton = placeSprite(*this, kTimerBadge, {75 - ::wideOffset, vh - 75}, kCentre, 100);
    timerLabel = timerButton->add(Label::create("99", kFontFile, 60, 4), 0);
    timerLabel->setColor(colors::kYellow);
    Size badge = timerButton->contentSize();
    timerLabel->setPosition(badge.width / 2, badge.height / 2 - 6);

    session().start(mainDice);
    notePlay(session_);
    schedule(&PlayLayer::TimerDecrease, 1.0f, model::kLevelSeconds, 1.0f);
}

// After the board: the creatures' schedules, the hook's frame step, the
// squeeze of wide screens, the bubbles.
void PlayLayer::startSea() {
    schedule(&PlayLayer::FishGenerate, tuning::kReleases.fish);
    schedule(&PlayLayer::WhaleGenerate, tuning::kReleases.whales);
    schedule(&PlayLayer::OtherItems, tuning::kReleases.items);
    // From the first frame on the hook follows the line; a swing keeps it so.
    scheduleOnce(
        ScheduleKey::of(&PlayLayer::followLine), [this] { followLine(); }, 0.0f);
    if (::wideLayout) setScaleX(0.8f);
    schedule(&PlayLayer::BubbleEffect, tuning::kReleases.bubbles);
}

void PlayLayer::Enable_Keyback() { listenForKeys(); }

void PlayLayer::onKeyReleased(KeyCode key) {
    if (key == KeyCode::Back) leaveLevel();
}

void PlayLayer::leaveLevel() {
    if (leaveToLevelGrid()) session().leave();
}

void PlayLayer::followLine() {
    const float sy = rope->scaleY();
    hook->setScale(rope->scaleX() + tuning::kHookWidening, sy != 0.0f ? 1.0f / sy : hook->scaleY());
}

// --- the sea's life ---

void PlayLayer::addAction() {
    growWave(*frontWave, kSea.wave, waveCopies, [this] { addAction(); });
}

void PlayLayer::BubbleEffect() { releaseBubble(*this, kSea.bubbles); }

void PlayLayer::FishGenerate() {
    if (fishCount == kMaxFish) return;
    const int kind = drawFishKind();
    if (kind == 0) return;
    ++fishCount;
    releaseCreature(kind, fishCount);
}

void PlayLayer::WhaleGenerate() {
    static const std::vector<int> kWhales = model::kindsOf(Category::Whale);
    releaseUpTo(whaleCount, kMaxWhales, kWhales);
}

void PlayLayer::OtherItems() {
    static const std::vector<int> kItems = model::kindsOf(Category::Item);
    releaseUpTo(itemCount, kMaxItems, kItems);
}

void PlayLayer::releaseUpTo(int& counter, int cap, std::span<const int> kinds) {
    if (counter == cap) return;
    ++counter;
    releaseCreature(drawKind(rng(Stream::Main), kinds), counter);
}

void PlayLayer::releaseCreature(int kind, int& counter) {
    Random& r = rng(Stream::Main);
    const model::CreatureKind& k = *model::findKind(kind);
    const bool item = k.category == Category::Item;
    Creature* s = add(Creature::create(kind), 0);
    s->setAnchor(kCentre);

    // Heads it comes from the right as drawn; tails from the left, mirrored
    // to face its way.
    const bool fromRight = r.coin();
    s->headsRight = !fromRight;
    if (!fromRight) {
        if (k.mirror == model::Mirror::Scale)
            s->setScaleX(-1.0f);
        else
            s->setFlipX(true);
    }
    const Path path = drawPath(r, fromRight);
    const Legs& legs = !item ? kSea.swim : fromRight ? kSea.itemFromRight : kSea.itemFromLeft;
    swimAcross(*s, path, legs, counter);
    if (k.swimFrames > 0) s->runAction(swimLoop(swimFrames.of(kind)));
}

int& PlayLayer::counterOf(int kind) {
    switch (model::categoryOf(kind)) {
        case Category::Whale:
            return whaleCount;
        case Category::Item:
            return itemCount;
        default:
            return fishCount;
    }
}

// --- the cast ---

void PlayLayer::TouchOn() { engine().events().setEnabled(true); }

void PlayLayer::TouchOff() { engine().events().setEnabled(false); }

void PlayLayer::Touch_Method(float delay) {
    TouchOff();
    scheduleOnce(
        ScheduleKey::of(&PlayLayer::TouchOn), [this] { TouchOn(); }, delay);
}

void PlayLayer::onTouchMoved(const Touch& t) { touchPoint = toNodeSpace(t.gl()); }

void PlayLayer::onTouchEnded(const Touch& t) { touchPoint = toNodeSpace(t.gl()); }

PlayLayer::TouchStart PlayLayer::beginTouch(const Touch& t) {
    touchPoint = toNodeSpace(t.gl());
    if (resultShown_) {
        leaveLevel();
        return {false, nullptr};
    }
    if (session().timeLeft == 0) return {true, nullptr};
    return {true, creatureAt(*this, touchPoint)};
}

// The hook step runs on the creature that was hit, so it ends with it: a
// creature that leaves the sea before the line arrives is not hooked, and a
// later one of its kind is not taken in its place. The settlement then
// finds nothing on the hook.
void PlayLayer::cast(Creature& creature, Aim aim) {
    ++swingsUnderWay;
    rope->runAction(std::make_unique<WithHookFollowing>(swingRope(aim, [this] { --swingsUnderWay; }),
                                                        [this] { followLine(); }));
    engine().audio().playEffect("Fish_Rope.mp3");
    castScaleX = creature.mirrorScale();
    const int kind = creature.tag();
    Creature* c = &creature;
    creature.runAction(
        act::seq(act::delay(tuning::kCast.hookAt), act::call([this, c] { HookCreature(*c); })));
    runAction(act::seq(act::delay(tuning::kCast.settleAt), act::call([this, kind] { ResolveCatch(kind); })));
}

void PlayLayer::HookCreature(Creature& creature) {
    if (creature.parent() != this) return;
    const int kind = creature.tag();
    // Off the sea with clean-up: its swim and its own end-of-path count stop.
    hook->addChild(creature.detach(true), 0);
    Size h = hook->contentSize();
    creature.setPosition(h.width / 2, h.height / 2);
    creature.setImage(model::hookedPicture(kind));
    creature.runAction(
        act::seq(act::delay(tuning::kCast.settleAt - tuning::kCast.hookAt), act::removeSelf()));
    session().hook(kind);
}

void PlayLayer::ResolveCatch(int kind) {
    const model::Settlement s = session().settle(kind, mainDice);
    if (!s.settled) return;
    if (s.kept) keepFish(kind);
    showCatch(kind, s);
    if (!s.kept) ReleaseCreature(kind);
}

void PlayLayer::keepFish(int kind) {
    --fishCount;
    Sprite* fish = placeSprite(*this, model::restPicture(kind), {630, 606}, kCentre, 100);
    fish->runAction(
        act::seq(act::together(act::jumpTo(0.4, {348, 588}, 100.0f, 1), act::rotateBy(0.4, -360.0f)),
                 act::removeSelf()));
    Sprite* splash = placeSprite(*this, "PA_WaterSplash_1.png", {346, 570}, {0.5f, 0.0f}, 2);
    splash->setScale(0.0f);
    splash->runAction(act::seq(act::delay(0.5), act::scaleTo(0.0, 1.0f),
                               act::animate(Animation::fromFormat("PA_WaterSplash_%d.png", 1, 8, 0.1)),
                               act::removeSelf()));
    engine().audio().playEffect("Fish_Pick.mp3");
}

void PlayLayer::ReleaseCreature(int kind) {
    const model::CreatureKind& k = *model::findKind(kind);
    const bool item = k.category == Category::Item;
    auto s = Creature::create(kind);
    // Items always drift right; the others go the way the scale they are
    // drawn with says (a fish is never mirrored by scale: it heads left).
    s->headsRight = item || castScaleX == -1;
    s->setScaleX(static_cast<float>(castScaleX));
    const tuning::LetGo& g = tuning::kLetGo;
    s->setPosition(g.from);
    Creature* c = add(std::move(s), item ? 2 : 3);
    const float side = c->headsRight ? g.distance : -g.distance;
    int& counter = counterOf(kind);
    c->runAction(act::seq(act::moveBy(g.sink, {0, -g.depth}), act::moveBy(g.swimOff, {side, 0}),
                          act::call([&counter] { --counter; }), act::removeSelf()));
    if (k.swimFrames > 0) c->runAction(swimLoop(swimFrames.of(kind)));
}

// --- the angler's face ---

void PlayLayer::showMouth(const char* picture) {
    mouth->stopAllActions();
    mouth->setImage(picture);
    mouth->runAction(act::seq(act::delay(tuning::kMouthShown), act::call([this] { RestoreMouth(); })));
}

void PlayLayer::Char_Smily() { showMouth("CH_Face_Smiling-Mouth.png"); }

void PlayLayer::Char_Shock() { showMouth("CH_Face_Shock-Mouth.png"); }

void PlayLayer::RestoreMouth() { mouth->setImage(kNormalMouth); }

// --- the outcome ---

void PlayLayer::TimerDecrease() {
    const bool over = session().tick();
    timerLabel->setText(format("%d", session().timeLeft));
    if (over) showPopup("PA_Level Failed.png");
}

void PlayLayer::showWinAfter(double delay) {
    unschedule(&PlayLayer::TimerDecrease);
    sky->runAction(act::seq(act::delay(delay), act::call([this] { ShowLevelCompleted(); })));
}

void PlayLayer::ShowLevelCompleted() {
    // A level the player has left (it fades out meanwhile) wins nothing.
    if (!session().creditWin()) return;
    showPopup("PA_Level Completed.png");
    const model::Level won = session().level();
    progress().recordWin(won.mode, won.number);
}

void PlayLayer::showPopup(const char* picture) {
    resultShown_ = true;
    const Vec2 c{visibleSize.width / 2, visibleSize.height / 2};
    placeSprite(*this, kDimSheet, c, kCentre, 100000);
    placeSprite(*this, picture, c, kCentre, 100000, kPopupTag);
}

}  // namespace play
