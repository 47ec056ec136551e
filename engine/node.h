// Scene graph: Node and its kinds (Layer, Scene, Sprite, Label).
//
// Ownership: a parent owns its children (unique_ptr). Game classes keep raw,
// non-owning pointers to nodes they need later; those live as long as the
// scene. removeFromParent() hands the node to the director's graveyard, which
// destroys it at the end of the frame, so a node may remove itself from
// inside its own action or callback. detach() gives ownership back to the
// caller, for re-adding the node elsewhere.
//
// Drawing order among siblings: by local z, then by order of adding;
// negative z is drawn before the parent. A non-zero global z moves a node
// (and its subtree) after every node of lower global z.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry.h"

namespace eng {

class Action;
class Texture;
class Font;

inline constexpr int kNoTag = -1;

// Identifies one schedule of a node: derived from a member-function pointer
// or from a name, so a schedule can be cancelled by what it calls.
struct ScheduleKey {
    std::array<unsigned char, 16> bytes{};
    bool operator==(const ScheduleKey&) const = default;

    template <class F>
    static ScheduleKey of(F memberFn) {
        static_assert(sizeof(F) <= 16, "member pointer too large for a key");
        ScheduleKey k;
        std::memcpy(k.bytes.data(), &memberFn, sizeof(F));
        return k;
    }
    static ScheduleKey named(std::string_view name);
};

inline constexpr unsigned kForever = 0xFFFFFFFFu;

struct Touch;
enum class KeyCode : int;

class Node {
public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // What the dump calls this node ("node", "sprite", ...).
    virtual const char* typeName() const { return "node"; }
    // Game layers name their class here; empty for engine nodes.
    virtual const char* className() const { return ""; }

    // --- hierarchy ---
    // Adds child on top of siblings of the same z. Returns the raw pointer.
    Node* addChild(std::unique_ptr<Node> child, int z = 0, int tag = kNoTag);
    template <class T>
    T* add(std::unique_ptr<T> child, int z = 0, int tag = kNoTag) {
        T* raw = child.get();
        addChild(std::move(child), z, tag);
        return raw;
    }
    // Off the parent; ownership goes to the graveyard (destroyed at frame end).
    // cleanup stops the node's actions and schedules (and its subtree's).
    void removeFromParent(bool cleanup = true);
    // Off the parent; ownership to the caller. cleanup as above.
    std::unique_ptr<Node> detach(bool cleanup);
    void removeAllChildren();

    Node* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    // First child with the tag, in drawing order among siblings; null if none.
    Node* childByTag(int tag) const;
    // The root of this node's tree (a scene, when attached).
    Node* root();

    // --- properties ---
    Vec2 position() const { return position_; }
    void setPosition(Vec2 p) { position_ = p; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    float x() const { return position_.x; }
    float y() const { return position_.y; }
    void setX(float x) { position_.x = x; }
    void setY(float y) { position_.y = y; }

    Vec2 anchor() const { return anchor_; }
    void setAnchor(Vec2 a) { anchor_ = a; }
    Size contentSize() const { return size_; }
    void setContentSize(Size s) { size_ = s; }

    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    void setScale(float sx, float sy) {
        scaleX_ = sx;
        scaleY_ = sy;
    }

    // Degrees, clockwise.
    float rotation() const { return rotation_; }
    void setRotation(float deg) { rotation_ = deg; }

    // 0..255; applies to this node's own picture only, not its children.
    std::uint8_t opacity() const { return opacity_; }
    void setOpacity(float o);
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }

    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    int localZ() const { return localZ_; }
    void setLocalZ(int z);
    int globalZ() const { return globalZ_; }
    void setGlobalZ(int z) { globalZ_ = z; }
    bool flipX() const { return flipX_; }
    void setFlipX(bool f) { flipX_ = f; }

    // When true the position is the bottom-left corner and the anchor only
    // the pivot of scale and rotation (layers and scenes).
    bool anchorIsPivotOnly() const { return pivotOnly_; }
    void setAnchorIsPivotOnly(bool v) { pivotOnly_ = v; }

    // --- transforms ---
    // Local space -> parent space.
    Affine toParent() const;
    // Local space -> world (design / GL) space, through every parent.
    Affine toWorld() const;
    Vec2 toNodeSpace(Vec2 world) const { return toWorld().inverse().apply(world); }
    Vec2 toWorldSpace(Vec2 local) const { return toWorld().apply(local); }
    // Upright box around the transformed content, in the parent's space.
    Rect boundingBox() const;

    // --- actions (stepped by the director's action manager) ---
    void runAction(std::unique_ptr<Action> action);
    void stopAllActions();
    // Actions of this node still running.
    int runningActions() const { return actionCount_; }

    // --- scheduler ---
    // fn every interval seconds, runs times in all (kForever: no end), the
    // first one delay seconds from now. Replaces a schedule with the same key.
    void schedule(ScheduleKey key, std::function<void()> fn, float interval, unsigned runs = kForever,
                  float delay = -1.0f);
    template <class T>
    void schedule(void (T::*fn)(), float interval, unsigned runs = kForever, float delay = -1.0f) {
        T* self = static_cast<T*>(this);
        schedule(
            ScheduleKey::of(fn), [self, fn] { (self->*fn)(); }, interval, runs, delay);
    }
    // Once, delay seconds from now.
    void scheduleOnce(ScheduleKey key, std::function<void()> fn, float delay);
    template <class T>
    void unschedule(void (T::*fn)()) {
        unschedule(ScheduleKey::of(fn));
    }
    void unschedule(ScheduleKey key);
    bool isScheduled(ScheduleKey key) const;
    template <class T>
    bool isScheduled(void (T::*fn)()) const {
        return isScheduled(ScheduleKey::of(fn));
    }
    // Calls update(dt) every frame from the next frame on.
    void scheduleUpdate();
    void unscheduleAll();
    virtual void update(float dt) { (void)dt; }

    // --- drawing ---
    // Texture and content rect to draw; null texture draws nothing.
    virtual const Texture* drawTexture() const { return nullptr; }

    // Engine bookkeeping; not for game code.
    void adjustActionCount(int delta) { actionCount_ += delta; }
    void adjustScheduleCount(int delta) { scheduleCount_ += delta; }
    std::uint64_t arrival() const { return arrival_; }
    int listenerCount() const { return listenerCount_; }
    void adjustListenerCount(int delta) { listenerCount_ += delta; }

private:
    void insertSorted(std::unique_ptr<Node> child);
    void cleanupTree();

    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    Vec2 position_;
    Vec2 anchor_{0.5f, 0.5f};
    Size size_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    Color color_ = colors::kWhite;
    std::uint8_t opacity_ = 255;
    bool visible_ = true;
    bool flipX_ = false;
    bool pivotOnly_ = false;
    int tag_ = kNoTag;
    int localZ_ = 0;
    int globalZ_ = 0;
    std::uint64_t arrival_ = 0;
    int actionCount_ = 0;
    int scheduleCount_ = 0;
    int listenerCount_ = 0;
};

// A full-screen node that receives input through its hooks. Game scenes
// derive from it; init() is the scene-build hook.
class Layer : public Node {
public:
    Layer();
    const char* typeName() const override { return "layer"; }
    // Base setup: covers the visible area, pivot at its centre. Derived
    // classes call it first and build the rest.
    virtual bool init();

    virtual bool onTouchBegan(const Touch& t) {
        (void)t;
        return false;
    }
    virtual void onTouchMoved(const Touch& t) { (void)t; }
    virtual void onTouchEnded(const Touch& t) { (void)t; }
    virtual void onTouchCancelled(const Touch& t) { (void)t; }
    virtual void onKeyPressed(KeyCode k) { (void)k; }
    virtual void onKeyReleased(KeyCode k) { (void)k; }

    // Registers a single-touch listener bound to the four touch hooks, with
    // scene-graph priority. swallow hides claimed touches from nodes below.
    void listenForTouches(bool swallow = false);
    // Registers a key listener bound to the key hooks, scene-graph priority.
    void listenForKeys();
};

// The root of a running tree.
class Scene : public Node {
public:
    Scene();
    const char* typeName() const override { return "scene"; }
    static std::unique_ptr<Scene> create() { return std::make_unique<Scene>(); }
    // The class name of the first child layer, for dumps and tests.
    const char* className() const override;
};

// A picture from an image file.
class Sprite : public Node {
public:
    Sprite() = default;
    ~Sprite() override;
    const char* typeName() const override { return "sprite"; }
    // Loads through the texture cache; a missing or broken file gives a
    // visible placeholder and one log line, never null.
    static std::unique_ptr<Sprite> create(const std::string& file);

    // New picture: texture and content size change.
    void setImage(const std::string& file);
    void setTexture(std::shared_ptr<Texture> tex, const std::string& file);
    const std::string& image() const { return file_; }
    const Texture* drawTexture() const override { return texture_.get(); }

private:
    std::shared_ptr<Texture> texture_;
    std::string file_;
};

// Text in a TrueType font; re-rendered only when text, font or size change.
class Label : public Node {
public:
    Label() = default;
    ~Label() override;
    const char* typeName() const override { return "label"; }
    // outline: the width in pixels of a dark rim round the letters, 0 for
    // none; the label's size is the plain line's either way.
    static std::unique_ptr<Label> create(const std::string& text, const std::string& fontFile, float size,
                                         int outline = 0);
    void setText(const std::string& text);
    const std::string& text() const { return text_; }
    float fontSize() const { return fontSize_; }
    const Texture* drawTexture() const override { return texture_.get(); }

private:
    void render();
    std::string text_;
    std::string fontFile_;
    float fontSize_ = 12.0f;
    int outline_ = 0;
    std::shared_ptr<Texture> texture_;
};

template <class T, class... Args>
std::unique_ptr<T> make(Args&&... args) {
    return std::make_unique<T>(std::forward<Args>(args)...);
}

}  // namespace eng
