// The SDL backend: a desktop window (the mouse is the finger, Escape the
// back key), Android through SDL's own backend, and headless (a software
// target in memory, no window, no sound device). This header has no SDL in
// it, so the game may install the backend without seeing SDL.
#pragma once

#include <memory>

#include "engine/platform.h"

namespace eng::sdl {

// A fresh SDL platform, not open yet.
std::unique_ptr<Platform> makePlatform();
// Makes the SDL platform the one the engine boots with, on POSIX storage.
void install();

}  // namespace eng::sdl
