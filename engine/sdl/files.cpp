// The SDL platform's files and devices: the user's data folder, the sound
// device, the program's folders (POSIX's); and how the engine finds this
// backend's platform, renderer, storage and codec.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <cstring>

#ifdef __ANDROID__
#include <android/log.h>
#endif

#include "engine/input.h"
#include "engine/log.h"
#include "engine/packed_frames.h"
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

std::string SdlPlatform::preferredLanguage() {
#ifdef __ANDROID__
    // The phone's list, first choice first.
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        std::string code = locales[0].language ? locales[0].language : "";
        SDL_free(locales);
        if (code.size() >= 2) return code.substr(0, 2);
    }
#endif
    // A desktop says it in the environment, the first of these set.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v && std::string(v) != "C" && std::string(v) != "POSIX") {
            std::string code(v, std::min<std::size_t>(2, std::strlen(v)));
            for (auto& ch : code) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return code;
        }
    }
    return "en";
}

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

namespace {

// The SDL texture behind a picture, through the engine's own (one it can
// make again after a surface loss).
const SdlTexture* sdlBehind(const Texture& t) {
    // A packed frame is the engine's own pixels: its canvases are no picture of it.
    if (dynamic_cast<const PackedFrame*>(&t)) return nullptr;
    bool mirrored = false;
    const Texture* drawn = t.drawn(0, mirrored);
    return drawn ? dynamic_cast<const SdlTexture*>(drawn) : nullptr;
}

}  // namespace

SDL_Texture* textureOf(const Texture& t) {
    auto* sdl = sdlBehind(t);
    return sdl ? sdl->sdl() : nullptr;
}

SDL_Surface* copyPixelsOf(const Texture& t) {
    auto* sdl = sdlBehind(t);
    if (!sdl || !sdl->pixels()) return nullptr;
    return soft::wholePicture(sdl->pixels(), sdl->kept(), sdl->pixelW(), sdl->pixelH(), false);
}

}  // namespace eng::sdl
