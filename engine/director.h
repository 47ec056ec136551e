// Director: the running scene, scene changes (at once or through a fade),
// pause, and the point in the frame where removals take effect.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/geometry.h"
#include "engine/node.h"

namespace eng {

// Makes the next scene when it is due (null when its build fails).
using SceneMaker = std::function<std::unique_ptr<Scene>()>;

class Director {
public:
    Scene* runningScene() const { return running_.get(); }
    // The first scene: runs at once when none runs yet, else as replaceScene.
    void runWithScene(std::unique_ptr<Scene> first);
    // Replaces the running scene at the frame's change point, with no fade.
    void replaceScene(std::unique_ptr<Scene> next);
    // Fades out to colour over half of seconds, swaps, fades in. Input
    // dispatch is off from the start of the fade until its end. The next
    // scene is made at once, but the pictures it asks for load at the swap,
    // after the outgoing scene and the pictures only it held are gone: two
    // scenes' pictures are never held at once.
    void replaceScene(const SceneMaker& next, float seconds, Color colour = colors::kBlack);
    bool inTransition() const { return fade_.active; }

    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool paused() const { return paused_; }

    // Takes ownership of a removed node until the end of the frame.
    void bury(std::unique_ptr<Node> n) { graveyard_.push_back(std::move(n)); }

    // The frame's change point: advances a fade, applies pending replaces.
    void stepTransition(double dt);
    // Destroys the nodes removed during the frame.
    void emptyGraveyard();
    // Colour and alpha of the fade overlay to draw over the scene.
    Color overlayColour() const { return fade_.colour; }
    std::uint8_t overlayAlpha() const;
    // Ends everything (shutdown and tests).
    void reset();

private:
    struct Fade {
        bool active = false;
        bool swapped = false;
        double duration = 0.0;
        double elapsed = 0.0;
        Color colour;
        std::unique_ptr<Scene> incoming;
    };
    struct Pending {
        std::unique_ptr<Scene> scene;
        float seconds = 0.0f;
        Color colour;
    };
    void begin(Pending p);
    void swapIn(std::unique_ptr<Scene> next);
    // The fade's swap: the running scene and its pictures go, then the
    // next one's pictures load and it runs.
    void fadeIn(std::unique_ptr<Scene> next);

    std::unique_ptr<Scene> running_;
    std::vector<Pending> pending_;
    Fade fade_;
    std::vector<std::unique_ptr<Node>> graveyard_;
    bool paused_ = false;
};

}  // namespace eng
