// Inside the SDL backend (and for benchmarks that measure against raw SDL):
// the SDL objects behind the platform.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/platform.h"

namespace eng::sdl {

// The SDL_mixer device; null when no device can be opened, or when the
// mixer library (loaded here, not linked) or one of its functions is missing.
std::unique_ptr<AudioBackend> makeMixerAudio();
// The names the mixer library is looked for under, in order; returns the
// ones before. For tests: the next device opened looks the library up again.
std::vector<std::string> setMixerLibraryNames(std::vector<std::string> names);

// The renderer of an open SDL platform, or null.
SDL_Renderer* rendererOf(Platform& p);
// Off draws every quad as triangles, as the platform did before copies.
void setCopies(Platform& p, bool on);
// The SDL texture behind a texture the SDL platform made.
SDL_Texture* textureOf(const Texture& t);
// A copy of the whole picture behind a texture the headless SDL platform
// made (ARGB8888, the caller frees it), or null.
SDL_Surface* copyPixelsOf(const Texture& t);

}  // namespace eng::sdl
