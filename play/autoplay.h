// The autoplay bot: plays the play scenes as a good player would, through
// the same input queue as a finger. Tests, soak runs and demos use it.
#pragma once

#include <optional>

#include "engine/geometry.h"

namespace eng {
class Layer;
}

// Where the bot would tap now, in the layer's space: the first creature of a
// fish kind worth taking that is wholly on screen, at a point where the hit
// search finds that very creature. Never a whale or an item. PlayArea: the
// best scoring kind; PlayArea1: the target kind only. Empty when nothing
// is worth a cast, or the level is decided.
std::optional<eng::Vec2> autoplayTarget(const eng::Layer& playLayer);

class Autoplay {
public:
    // One frame of play; call it before the frame's input is dispatched (as
    // a frame hook is). It waits while input is off, a fade runs or a cast
    // is out; with a popup showing it taps once after 1.5 s, to leave.
    // Returns true when it put a finger down this frame.
    bool step();

private:
    bool tap(eng::Vec2 world);

    bool liftPending_ = false;
    eng::Vec2 liftAt_;
    double popupSince_ = -1.0;
};

// A bot on the engine's frame hooks, for the rest of the run.
void autoplayInstall();

// Registers --autoplay with the runner.
void play_register_runner_hooks();
