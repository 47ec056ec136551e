// The SDL platform's files and devices: the user's data folder, PNG files,
// the sound device, the program's folders (POSIX's); and how the engine
// finds this platform and its storage.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#ifdef __ANDROID__
#include <android/log.h>
#endif

#include "engine/input.h"
#include "engine/log.h"
#include "engine/posix/posix.h"
#include "engine/sdl/platform_impl.h"
#include "engine/sdl/sdl_internal.h"
#include "engine/sdl/sdl_platform.h"

namespace eng::sdl {

std::unique_ptr<AudioBackend> SdlPlatform::openAudio() { return makeMixerAudio(); }

std::string SdlPlatform::userDataDir(const std::string& org, const std::string& app) {
    std::string out;
    if (char* pref = SDL_GetPrefPath(org.c_str(), app.c_str())) {
        out = pref;
        SDL_free(pref);
    }
    return out;
}

bool SdlPlatform::writePng(const Image& image, const std::string& path, bool alpha) {
    if (!image.valid()) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                                        image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    int rc = -1;
    if (alpha) {
        rc = IMG_SavePNG(s, path.c_str());
    } else if (SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0)) {
        rc = IMG_SavePNG(rgb, path.c_str());
        SDL_FreeSurface(rgb);
    }
    SDL_FreeSurface(s);
    return rc == 0;
}

std::unique_ptr<Platform> makePlatform() { return std::make_unique<SdlPlatform>(); }

ProgramFolders SdlPlatform::programFolders() { return posix::programFolders(); }

ProcessStats SdlPlatform::processStats() { return posix::processStats(); }

void install() {
    setPlatformFactory(&makePlatform);
    setStorage(&posix::storage());
#ifdef __ANDROID__
    log().setSystemSink([](const char* tag, const char* text) {
        __android_log_print(ANDROID_LOG_DEBUG, tag, "%s", text);
    });
#endif
}

SDL_Renderer* rendererOf(Platform& p) {
    auto* sdl = dynamic_cast<SdlPlatform*>(&p);
    return sdl ? sdl->renderer() : nullptr;
}

void setCopies(Platform& p, bool on) {
    if (auto* sdl = dynamic_cast<SdlPlatform*>(&p)) sdl->setCopies(on);
}

SDL_Texture* textureOf(const Texture& t) {
    auto* sdl = dynamic_cast<const SdlTexture*>(&t);
    return sdl ? sdl->sdl() : nullptr;
}

SDL_Surface* pixelsOf(const Texture& t) {
    auto* sdl = dynamic_cast<const SdlTexture*>(&t);
    return sdl ? sdl->pixels() : nullptr;
}

}  // namespace eng::sdl
