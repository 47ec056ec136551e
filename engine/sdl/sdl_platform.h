// The SDL backend: a desktop window (the mouse is the finger, Escape the
// back key), Android through SDL's own backend, and headless (a software
// target in memory, no window, no sound device). This header has no SDL in
// it, so the game may install the backend without seeing SDL.
#pragma once

#include <memory>

#include "engine/codec.h"
#include "engine/platform.h"
#include "engine/render_backend.h"

namespace eng::sdl {

// A fresh SDL platform and renderer, not open yet.
std::unique_ptr<Platform> makePlatform();
std::unique_ptr<RenderBackend> makeRenderer();
// The SDL codec: libpng's rows where the platform has it, else SDL_image's
// PNG reader (never one that guesses the format) and writer.
Codec& sdlCodec();
// Makes the SDL backend the one the engine boots with, on POSIX storage
// (Win32 in a Windows build), with the SDL codec.
void install();

}  // namespace eng::sdl
