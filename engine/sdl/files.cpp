// The SDL platform's files and devices: the user's data folder, PNG files,
// the sound device, the program's folders (POSIX's); and how the engine
// finds this platform and its storage.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#ifdef __ANDROID__
#include <android/log.h>
#endif

#include "engine/input.h"
#include "engine/log.h"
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

namespace {

// An SDL stream that appends what is written to a string: the encoder
// writes into memory, and the engine decides where the bytes go.
SDL_RWops* stringWriter(std::string& out) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops* c) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::string*>(c->hidden.unknown.data1)->size());
    };
    rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* c, const void* p, size_t size, size_t num) -> size_t {
        static_cast<std::string*>(c->hidden.unknown.data1)->append(static_cast<const char*>(p), size * num);
        return num;
    };
    rw->close = [](SDL_RWops* c) -> int {
        SDL_FreeRW(c);
        return 0;
    };
    return rw;
}

}  // namespace

bool SdlPlatform::encodePng(const Image& image, bool alpha, std::string& out) {
    out.clear();
    if (!image.valid()) return false;
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                           image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    int rc = -1;
    SDL_Surface* rgb = alpha ? nullptr : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
    if (alpha || rgb) {
        if (SDL_RWops* rw = stringWriter(out)) rc = IMG_SavePNG_RW(alpha ? s : rgb, rw, 1);
    }
    if (rgb) SDL_FreeSurface(rgb);
    SDL_FreeSurface(s);
    if (rc != 0) out.clear();
    return rc == 0;
}

std::unique_ptr<Platform> makePlatform() { return std::make_unique<SdlPlatform>(); }

ProgramFolders SdlPlatform::programFolders() { return os::programFolders(); }

ProcessStats SdlPlatform::processStats() { return os::processStats(); }

void install() {
    setPlatformFactory(&makePlatform);
    setStorage(&os::storage());
#ifdef __ANDROID__
    log().setSystemSink(
        [](const char* tag, const char* text) { __android_log_print(ANDROID_LOG_DEBUG, tag, "%s", text); });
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

SDL_Surface* copyPixelsOf(const Texture& t) {
    auto* sdl = dynamic_cast<const SdlTexture*>(&t);
    if (!sdl || !sdl->pixels()) return nullptr;
    return soft::wholePicture(sdl->pixels(), sdl->kept(), sdl->width(), sdl->height(), false);
}

}  // namespace eng::sdl
