/*
 * Keeps the scene tree and turns node state into transforms. A parent owns its children through
 * unique_ptr in a list sorted by z, while parent_ is a bare back pointer, so addChild, detach and
 * setLocalZ must change both together. Actions, scheduled calls and input listeners are held by
 * engine services under the node's address; the per-node counts tell whether anything must be
 * taken out there before the node dies. Layers, scenes, sprites and labels add sizes, callbacks or
 * content on top.
 */
#include "engine/node.h"

#include <algorithm>
#include <atomic>

#include "engine/engine.h"
#include "engine/maths.h"
#include "engine/texture.h"

namespace eng {

namespace {
// A plain counter without a lock, so nodes must be made and added on one thread. The first value
// handed out is 1.
std::uint64_t nextArrival() {
    static std::uint64_t counter = 0;
    return ++counter;
}
}  // namespace

ScheduleKey ScheduleKey::named(std::string_view name) {
    // FNV-1a over the name, tagged so it cannot equal a member pointer.
    ScheduleKey k;
    std::uint64_t h = 1469598103934665603ULL;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    std::memcpy(k.bytes.data(), &h, sizeof h);
    // The hash fills bytes 0 to 7, so the tag in byte 15 leaves it intact.
    k.bytes[15] = 0xA5;
    return k;
}

Node::Node() : arrival_(nextArrival()) {}

Node::~Node() {
    // Children go first so their cleanup sees a live parent chain.
    children_.clear();
    if (actionCount_ || scheduleCount_ || listenerCount_) cleanupTree();
}

void Node::cleanupTree() {
    auto& e = Engine::get();
    if (actionCount_) e.actions().removeAll(this);
    if (scheduleCount_) e.scheduler().removeAll(this);
    if (listenerCount_) e.events().removeAll(this);
}

// Needs localZ_ set beforehand. With siblings at z 0, 0, 1, a new child at 0 goes to index 2,
// behind its equals.
void Node::insertSorted(std::unique_ptr<Node> child) {
    // Stable: after every sibling with z <= child's z.
    int z = child->localZ_;
    auto it = std::upper_bound(children_.begin(), children_.end(), z,
                               [](int zz, const std::unique_ptr<Node>& n) { return zz < n->localZ_; });
    children_.insert(it, std::move(child));
}

Node* Node::addChild(std::unique_ptr<Node> child, int z, int tag) {
    if (!child) return nullptr;
    Node* raw = child.get();
    if (raw->parent_) {
        // Its parent owns it already: leave it there rather than free it.
        log().warn("addChild: node is already a child elsewhere; left where it is");
        (void)child.release();
        return raw;
    }
    raw->parent_ = this;
    raw->localZ_ = z;
    // Passing kNoTag keeps whatever tag the node already had.
    if (tag != kNoTag) raw->tag_ = tag;
    raw->arrival_ = nextArrival();
    insertSorted(std::move(child));
    return raw;
}

// Hands ownership to the caller, or null for a node without a parent. Cleanup comes before that
// test, so a root's subtree is stopped too. Listeners stay registered until destruction.
std::unique_ptr<Node> Node::detach(bool cleanup) {
    if (cleanup) {
        // The whole subtree stops, as it would when destroyed.
        std::vector<Node*> stack{this};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            n->stopAllActions();
            n->unscheduleAll();
            for (auto& c : n->children_) stack.push_back(c.get());
        }
    }
    if (!parent_) return nullptr;
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [this](const auto& p) { return p.get() == this; });
    if (it == sib.end()) return nullptr;
    // Moved out before the erase, which would otherwise destroy the node this method is running
    // on.
    std::unique_ptr<Node> self = std::move(*it);
    sib.erase(it);
    parent_ = nullptr;
    return self;
}

// The director takes over the detached node, so ownership does not simply end in this call. A node
// without a parent is not buried.
void Node::removeFromParent(bool cleanup) {
    if (auto self = detach(cleanup)) Engine::get().director().bury(std::move(self));
}

// Works from the back, so each erase shifts no siblings.
void Node::removeAllChildren() {
    while (!children_.empty()) children_.back()->removeFromParent(true);
}

// Looks at direct children only; among duplicates the one earliest in z order wins.
Node* Node::childByTag(int tag) const {
    for (const auto& c : children_)
        if (c->tag_ == tag) return c.get();
    return nullptr;
}

Node* Node::root() {
    Node* n = this;
    while (n->parent_) n = n->parent_;
    return n;
}

// Clamping first keeps the cast in range: 127.5 becomes 128, and 255 becomes 255.5, which
// truncates back to 255.
void Node::setOpacity(float o) { opacity_ = static_cast<std::uint8_t>(std::clamp(o, 0.0f, 255.0f) + 0.5f); }

void Node::setLocalZ(int z) {
    if (z == localZ_) return;
    if (!parent_) {
        localZ_ = z;
        return;
    }
    Node* p = parent_;
    // Passing false keeps actions and schedules running through the move. detach clears parent_,
    // hence the copy in p. The node ends up after siblings of equal z, even if it stood before
    // them.
    auto self = detach(false);
    self->localZ_ = z;
    self->parent_ = p;
    p->insertSorted(std::move(self));
}

// The anchor point lands on position_, or, when pivotOnly_ is set, only serves as the centre of
// turning and scaling. Unturned and unscaled, a 100 by 50 node anchored at its middle with
// position (10, 20) gets tx = 10 - 50 = -40; with pivotOnly_, tx = 60 - 50 = 10.
Affine Node::toParent() const {
    // T(position [+ pivot]) * R * S * T(-pivot)
    float px = anchor_.x * size_.width;
    float py = anchor_.y * size_.height;
    float rad = -rotation_ * kDegToRad;  // clockwise positive
    float cs = maths::cos(rad), sn = maths::sin(rad);
    Affine m;
    m.a = cs * scaleX_;
    m.b = sn * scaleX_;
    m.c = -sn * scaleY_;
    m.d = cs * scaleY_;
    float ox = position_.x + (pivotOnly_ ? px : 0.0f);
    float oy = position_.y + (pivotOnly_ ? py : 0.0f);
    m.tx = ox - (m.a * px + m.c * py);
    m.ty = oy - (m.b * px + m.d * py);
    return m;
}

Affine Node::toWorld() const {
    Affine m = toParent();
    // Each ancestor multiplies from the left, so the node's own transform applies first. Nothing
    // is cached: the cost grows with depth.
    for (const Node* p = parent_; p; p = p->parent_) m = p->toParent() * m;
    return m;
}

// In the parent's coordinates and from size_ alone; children that stick out do not count.
Rect Node::boundingBox() const { return transformRect(toParent(), Rect{0, 0, size_.width, size_.height}); }

void Node::runAction(std::unique_ptr<Action> action) {
    if (!action) return;
    Engine::get().actions().add(this, std::move(action));
}

void Node::stopAllActions() {
    if (actionCount_) Engine::get().actions().removeAll(this);
}

// A negative delay means the first run waits one interval: interval 0.5 with delay -1 passes 0.5,
// while delay 0 is passed on as 0.
void Node::schedule(ScheduleKey key, std::function<void()> fn, float interval, unsigned runs, float delay) {
    Engine::get().scheduler().add(this, key, std::move(fn), interval, runs, delay < 0 ? interval : delay);
}

void Node::scheduleOnce(ScheduleKey key, std::function<void()> fn, float delay) {
    Engine::get().scheduler().add(this, key, std::move(fn), delay, 1, delay);
}

void Node::unschedule(ScheduleKey key) { Engine::get().scheduler().remove(this, key); }

bool Node::isScheduled(ScheduleKey key) const { return Engine::get().scheduler().has(this, key); }

void Node::scheduleUpdate() { Engine::get().scheduler().addUpdate(this); }

void Node::unscheduleAll() {
    if (scheduleCount_) Engine::get().scheduler().removeAll(this);
}

// ---- Layer ----

Layer::Layer() {
    setAnchorIsPivotOnly(true);
    setAnchor({0.5f, 0.5f});
}

// Unlike Scene, a Layer takes its size here and not in its constructor, so an override must call
// this to get it.
bool Layer::init() {
    setContentSize(Engine::get().view().visibleSize());
    return true;
}

// The callbacks hold a bare this, so they must not outlive the layer; ~Node removes them when
// listenerCount_ is set.
void Layer::listenForTouches(bool swallow) {
    TouchListener l;
    l.began = [this](const Touch& t) { return onTouchBegan(t); };
    l.moved = [this](const Touch& t) { onTouchMoved(t); };
    l.ended = [this](const Touch& t) { onTouchEnded(t); };
    l.cancelled = [this](const Touch& t) { onTouchCancelled(t); };
    l.swallow = swallow;
    Engine::get().events().addTouch(this, std::move(l));
}

void Layer::listenForKeys() {
    KeyListener l;
    l.pressed = [this](KeyCode k) { onKeyPressed(k); };
    l.released = [this](KeyCode k) { onKeyReleased(k); };
    Engine::get().events().addKey(this, std::move(l));
}

// ---- Scene ----

Scene::Scene() {
    setAnchorIsPivotOnly(true);
    setAnchor({0.5f, 0.5f});
    setContentSize(Engine::get().view().visibleSize());
}

const char* Scene::className() const {
    for (const auto& c : children())
        if (*c->className()) return c->className();
    return "";
}

// ---- Sprite ----

Sprite::~Sprite() = default;

std::unique_ptr<Sprite> Sprite::create(const std::string& file) {
    auto s = std::make_unique<Sprite>();
    s->setImage(file);
    return s;
}

void Sprite::setImage(const std::string& file) { setTexture(Engine::get().textures().get(file), file); }

void Sprite::setTexture(std::shared_ptr<Texture> tex, const std::string& file) {
    texture_ = std::move(tex);
    file_ = file;
    // A null texture gives an empty size, so no size from an earlier image lingers.
    setContentSize(texture_ ? texture_->size() : Size{});
}

// ---- Label ----

Label::~Label() = default;

std::unique_ptr<Label> Label::create(const std::string& text, const std::string& fontFile, float size,
                                     int outline) {
    auto l = std::make_unique<Label>();
    l->fontFile_ = fontFile;
    l->fontSize_ = size;
    l->outline_ = outline;
    l->text_ = text;
    // Runs once all fields are in place; going through setText would skip rendering if the text
    // matched the initial one.
    l->render();
    return l;
}

void Label::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    render();
}

}  // namespace eng
