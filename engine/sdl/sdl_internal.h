// Inside the SDL backend (and for benchmarks that measure against raw SDL):
// the SDL objects behind the platform.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/platform.h"
#include "engine/render_backend.h"

namespace eng::sdl {

// The SDL_mixer device; null when no device can be opened, or when the
// mixer library (loaded here, not linked) or one of its functions is missing.
std::unique_ptr<AudioBackend> makeMixerAudio();
// The names the mixer library is looked for under, in order; returns the
// ones before. For tests: the next device opened looks the library up again.
std::vector<std::string> setMixerLibraryNames(std::vector<std::string> names);

// The SDL renderer behind an open SDL render backend, or null.
SDL_Renderer* rendererOf(RenderBackend& r);
// Off draws every quad as triangles, as the renderer did before copies.
void setCopies(RenderBackend& r, bool on);
// The SDL texture behind a texture the SDL renderer made (or the engine's
// picture standing for one).
SDL_Texture* textureOf(const Texture& t);
// A copy of the whole picture behind a texture the headless SDL renderer
// made (ARGB8888, the caller frees it), or null.
SDL_Surface* copyPixelsOf(const Texture& t);

}  // namespace eng::sdl
