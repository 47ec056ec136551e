// Inside the SDL backend (and for benchmarks that measure against raw SDL):
// the SDL objects behind the platform.
#pragma once

#include <SDL.h>

#include <memory>

#include "engine/audio.h"
#include "engine/platform.h"

namespace eng::sdl {

// The SDL_mixer device; null when no device can be opened.
std::unique_ptr<AudioBackend> makeMixerAudio();

// The renderer of an open SDL platform, or null.
SDL_Renderer* rendererOf(Platform& p);
// Off draws every quad as triangles, as the platform did before copies.
void setCopies(Platform& p, bool on);
// The SDL texture behind a texture the SDL platform made.
SDL_Texture* textureOf(const Texture& t);

}  // namespace eng::sdl
