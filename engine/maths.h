// Maths whose last digits reach the game's state or its log: the sine and
// cosine of a node's turn (hit boxes, the bot's aim) and the line's aim.
// Each C library rounds these its own way (and arm64's fuses multiply-adds),
// so one replay would end elsewhere on another machine. These are computed
// here in plain IEEE float and double arithmetic, the same bits everywhere;
// they agree with the Linux x86-64 library the golden end states were made with.
#pragma once

namespace eng::maths {

// Sine and cosine of x radians.
float sin(float x);
float cos(float x);
// The angle of (x, y) from the positive x axis in radians, in [-pi, pi].
float atan2(float y, float x);

}  // namespace eng::maths
