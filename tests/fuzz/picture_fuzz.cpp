// Feeds arbitrary bytes to the picture loader's checks and its PNG-only
// decoding, and the same bytes to the font and sound checks. Whatever
// decodes must be the size its header claimed, within the bounds, and
// convert to the pixels the engine keeps.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/sdl/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string why;
    int w = 0, h = 0;
    const bool sized = eng::sdl::pngSize(bytes, w, h, why);
    if (sized && (w <= 0 || h <= 0 || w > eng::sdl::kMostPictureSide || h > eng::sdl::kMostPictureSide))
        __builtin_trap();
    if (!sized && why.empty()) __builtin_trap();
    SDL_Surface* s = eng::sdl::decodePng(bytes, why);
    if (s) {
        if (!sized || s->w != w || s->h != h) __builtin_trap();
        // As loadImage keeps it.
        if (SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0)) {
            if (rgba->w != w || rgba->h != h) __builtin_trap();
            SDL_FreeSurface(rgba);
        }
        SDL_FreeSurface(s);
    } else if (why.empty()) {
        __builtin_trap();
    }
    std::string other;
    eng::sdl::isTrueType(bytes, other);
    eng::sdl::isMp3(bytes, other);
    return 0;
}
