// The play and menu scenes' numbers, named for what they mean: the cast,
// the input locks, the outcome's delays, the angler's face, the swims. A
// change of feel is a change here. Seconds, design points and degrees.
#pragma once

#include "engine/geometry.h"
#include "play/sea.h"

namespace tuning {

// --- the line ---

inline constexpr float kDegreesPerRadian = 57.29578f;
// The line picture's length at scale 1: a stretch of d / kLineLength reaches d.
inline constexpr float kLineLength = 250.0f;
// The line at rest when the scene is built, and after every cast.
inline constexpr float kLineAtStart = 0.6f;
inline constexpr float kLineAtRest = 0.5f;
// The hook is drawn this much wider than the line it hangs from.
inline constexpr float kHookWidening = 0.05f;

// One cast, in seconds from the touch.
struct Cast {
    double swingOut = 0.5;   // the line turns and stretches to the point
    double holdOut = 0.5;    // it stays out
    double swingBack = 0.5;  // back to straight down, at rest length
    double hookAt = 0.5;     // the creature hangs on the hook
    double settleAt = 1.5;   // the catch is settled; the hooked creature goes
};
inline constexpr Cast kCast;
// Input stays off after a hit, longer than the cast, so casts never overlap.
inline constexpr float kInputLockPoints = 2.0f;   // PlayArea
inline constexpr float kInputLockTargets = 2.2f;  // PlayArea1

// How often the sea tries to release one more of each, in seconds.
struct Releases {
    float fish = 1.5f;
    float whales = 4.0f;
    float items = 6.0f;
    float bubbles = 1.0f;
};
inline constexpr Releases kReleases;

// A creature let go drops from the boat, then swims off to one side.
struct LetGo {
    eng::Vec2 from{619, 595};
    double sink = 2.6;  // seconds to drop
    float depth = 450;
    double swimOff = 5.0;  // seconds to swim
    float distance = 1000;
};
inline constexpr LetGo kLetGo;

// --- the outcome ---

// From the winning catch to the completed popup.
inline constexpr double kWinShownAfterPoints = 1.0;   // PlayArea
inline constexpr double kWinShownAfterTargets = 0.3;  // PlayArea1
// A settled catch's points fly to the board, which counts them this much later.
inline constexpr double kPointsFlight = 1.0;
// The bot lets a result show this long before it taps to leave.
inline constexpr double kBotReadsResult = 1.5;

// --- the angler ---

// Where his face parts sit in the rocking boat layer.
inline constexpr eng::Vec2 kFaceAt{431, 705};
// A smile or a shock shows this long.
inline constexpr double kMouthShown = 0.8;

// --- scene changes and the menus ---

// Every fade between scenes.
inline constexpr float kFade = 1.0f;
// From a touch on an open level to the fade into it.
inline constexpr float kLevelStartWait = 1.0f;
// From a touch on a home button or a mode to the fade.
inline constexpr float kMenuWait = 0.4f;
// A menu button's press: down to this scale and back.
inline constexpr float kButtonPress = 0.9f;
// The level grid's page turn holds touches while its arrow's press runs.
inline constexpr float kPageTurnGate = 0.4f;

// --- swims ---

// Fish and whales in play, and the fish behind the menus, either way.
inline constexpr play::Legs kSwim{4.5, 4.5, 4.5};

}  // namespace tuning
