// The sea that the play scenes and the menus stand on: sky, far wave band,
// water, plants, the wave strip in front, rising bubbles and the creatures
// that swim across. Scenes lay the pieces down in their own order and hand
// in their own numbers (SeaLayout, GrowingWave, WaveConveyor, BubbleDraw,
// Legs); each scene's draws from the random streams stay its own.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <vector>
#include <string>

#include "engine/engine.h"

namespace play {

// The default anchor of sprites and labels.
inline constexpr eng::Vec2 kCentre{0.5f, 0.5f};
// At most this many fish swim at once, in play and behind the menus.
inline constexpr int kMaxFish = 8;

// A uniform draw in [0, 1) as a float, still below 1: the cast alone rounds
// the highest draws up to 1.
float unitFloat(double u);

// printf into a string, for picture names and label texts.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

eng::Sprite* placeSprite(eng::Node& parent, const std::string& file, eng::Vec2 pos, eng::Vec2 anchor, int z,
                         int tag = eng::kNoTag);

// Tells the picture cache which pictures are the sea's animation frames
// (the plants, each kind's swim), so they load packed. Before any loads.
void packSeaFrames(eng::TextureCache& textures);

// The swim of each kind that has one, built the first time a scene needs it, so
// that later releases cost no file look-ups.
class SwimFrames {
public:
    const std::shared_ptr<const eng::Animation>& of(int kind);

private:
    std::vector<std::shared_ptr<const eng::Animation>> anims_;
};

// One of kinds, uniform: one draw from r.
int drawKind(eng::Random& r, std::span<const int> kinds);

// Forwards, then backwards, for ever.
eng::ActionPtr swimLoop(const std::shared_ptr<const eng::Animation>& anim);

// --- the backdrop, at z 0 on the layer ---

// Where a scene puts the far pieces; sky, water and plants hang from their
// bottom centre, the far wave band from its centre.
struct SeaLayout {
    eng::Vec2 sky, backWave, water, plants;
};

eng::Sprite* addSky(eng::Node& layer, const SeaLayout& at);
eng::Sprite* addBackWave(eng::Node& layer, const SeaLayout& at);
eng::Sprite* addWater(eng::Node& layer, const SeaLayout& at);
// Animated for as long as the scene lives.
eng::Sprite* addPlants(eng::Node& layer, const SeaLayout& at);

// --- the wave strip in front ---

// The first strip, from its bottom-left corner at (0, y).
eng::Sprite* addFrontWave(eng::Node& layer, float y, int z);
// A copy of the strip just left of it, travelling with it: a layer squeezed
// about its centre shows x < 0 at the screen's left edge from the first frame.
void addLeadingPiece(eng::Sprite& strip);

// Play: one strip drifts left for ever and is extended by one copy every
// half of its travel, copy k at k strip widths. Only copies that can be on
// screen exist as nodes: those far to the right are made when they come
// near, those that passed the left edge (for good: the strip only moves
// left) are dropped, so a level left open for hours stays the same size.
struct GrowingWave {
    double travel;  // seconds to drift 1024 points
};
// How far the copies have come (the scene keeps one).
struct WaveCopies {
    int due = 0;   // copies that would exist had none been dropped or put off
    int made = 0;  // the highest copy made so far
};
void driftForever(eng::Node& strip, const GrowingWave& wave);
// One more copy falls due at the right end; again() runs half a travel later.
void growWave(eng::Node& strip, const GrowingWave& wave, WaveCopies& copies, std::function<void()> again);

// Menus: strips on a conveyor, two at most; each brings in the next when it
// reaches x = -1024 and leaves at x = -2048.
struct WaveConveyor {
    int z;             // of every strip
    float firstMove;   // seconds to x = -1024
    float secondMove;  // then to x = -2048
    float y = 433;     // bottom of every strip
};
void scrollStrip(eng::Node& layer, eng::Node* strip, const WaveConveyor& wave);
// Joins a new strip at the previous one's right edge and scrolls it.
void AddNextWave(eng::Node& layer, eng::Node* previous, const WaveConveyor& wave);

// --- bubbles ---

// How a scene draws a bubble's place and rise time: from which stream, and
// whether both come out as whole numbers or uniform.
struct BubbleDraw {
    eng::Stream stream;
    bool whole;
};
// One bubble from below the screen, rising 476 points, faded in its last 4 s.
void releaseBubble(eng::Node& layer, const BubbleDraw& draw);

// --- creatures ---

// Four points across the sea, off one edge to off the other, x before y
// point by point, every one drawn from r.
using Path = std::array<eng::Vec2, 4>;
Path drawPath(eng::Random& r, bool fromRight);

// Seconds of the three legs of a path.
struct Legs {
    double first, second, last;
};
// Places s at the path's start and swims it along; counter goes down when
// it has arrived, then s removes itself. counter must outlive s.
void swimAcross(eng::Sprite& s, const Path& path, const Legs& legs, int& counter);

}  // namespace play
