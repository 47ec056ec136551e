// The SDL platform's files and devices: the user's data folder, the sound
// device, the program's folders (POSIX's); and how the engine finds this
// backend's platform, renderer, storage and codec.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#ifdef __ANDROID__
#include <android/log.h>
#endif

#include "engine/input.h"
#include "engine/log.h"
#ifdef _WIN32
#include "engine/win/win.h"
namespace os = eng::win;
#else
#include "engine/posix/posix.h"
namespace os = eng::posix;
#endif
#include "engine/sdl/platform_impl.h"
#include "engine/sdl/sdl_internal.h"
#include "engine/sdl/sdl_platform.h"
#include "engine/sdl/soft_draw.h"

namespace eng::sdl {

std::unique_ptr<AudioBackend> SdlPlatform::openAudio() { return makeMixerAudio(); }

std::string SdlPlatform::userDataDir(const std::string& org, const std::string& app) {
#if defined(__unix__) && !defined(__ANDROID__)
    // The XDG rule, where SDL would take an empty or relative XDG_DATA_HOME
    // as it stands (a save in "/Quillmoor" or below the working folder):
    // only a full path counts, else $HOME/.local/share. The folder below it
    // is SDL's, so saves made before stay where they are.
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        base = home;
        base += "/.local/share";
    } else {
        return {};
    }
    if (base.back() != '/') base += '/';
    return base + org + '/' + app + '/';
#else
    std::string out;
    if (char* pref = SDL_GetPrefPath(org.c_str(), app.c_str())) {
        out = pref;
        SDL_free(pref);
#ifdef _WIN32
        // %APPDATA%\Org\app\, written with the '/' the engine joins names with.
        for (char& c : out)
            if (c == '\\') c = '/';
#endif
    }
    return out;
#endif
}

std::unique_ptr<Platform> makePlatform() { return std::make_unique<SdlPlatform>(); }

std::unique_ptr<RenderBackend> makeRenderer() { return std::make_unique<SdlRenderer>(); }

ProgramFolders SdlPlatform::programFolders() { return os::programFolders(); }

std::string SdlPlatform::workingFolder() { return os::workingFolder(); }

ProcessStats SdlPlatform::processStats() { return os::processStats(); }

void install() {
    setBackend(&makePlatform, &makeRenderer);
    setStorage(&os::storage());
    setCodec(&sdlCodec());
#ifdef __ANDROID__
    log().setSystemSink(
        [](const char* tag, const char* text) { __android_log_print(ANDROID_LOG_DEBUG, tag, "%s", text); });
#endif
}

SDL_Renderer* rendererOf(RenderBackend& r) {
    auto* sdl = dynamic_cast<SdlRenderer*>(&r);
    return sdl ? sdl->renderer() : nullptr;
}

void setCopies(RenderBackend& r, bool on) {
    if (auto* sdl = dynamic_cast<SdlRenderer*>(&r)) sdl->setCopies(on);
}

SDL_Texture* textureOf(const Texture& t) {
    auto* sdl = dynamic_cast<const SdlTexture*>(&t);
    return sdl ? sdl->sdl() : nullptr;
}

SDL_Surface* copyPixelsOf(const Texture& t) {
    auto* sdl = dynamic_cast<const SdlTexture*>(&t);
    if (!sdl || !sdl->pixels()) return nullptr;
    return soft::wholePicture(sdl->pixels(), sdl->kept(), sdl->pixelW(), sdl->pixelH(), false);
}

}  // namespace eng::sdl
