// The sound device through SDL_mixer, loaded only when the device opens:
// headless runs never open one, and linking the mixer would bring its
// decoders' libraries into every process. The header gives the types and
// constants; every call goes through a table resolved from the library.
#include <SDL.h>
#include <SDL_loadso.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets.h"
#include "engine/audio.h"
#include "engine/codec.h"
#include "engine/log.h"
#include "engine/sdl/decoder_lines.h"
#include "engine/sdl/sdl_internal.h"

namespace eng::sdl {

namespace {

// Each mixer function the backend calls, all of them exported by every 2.x
// mixer: older ones have Mix_LoadWAV and Mix_PlayChannel only as macros
// over Mix_LoadWAV_RW and Mix_PlayChannelTimed, so those two are used.
#define QM_MIXER_FUNCTIONS(X) \
    X(Mix_Init)               \
    X(Mix_Quit)               \
    X(Mix_OpenAudio)          \
    X(Mix_CloseAudio)         \
    X(Mix_AllocateChannels)   \
    X(Mix_LoadMUSType_RW)     \
    X(Mix_FreeMusic)          \
    X(Mix_PlayMusic)          \
    X(Mix_HaltMusic)          \
    X(Mix_PauseMusic)         \
    X(Mix_ResumeMusic)        \
    X(Mix_VolumeMusic)        \
    X(Mix_LoadWAV_RW)         \
    X(Mix_FreeChunk)          \
    X(Mix_VolumeChunk)        \
    X(Mix_PlayChannelTimed)   \
    X(Mix_HaltChannel)        \
    X(Mix_Pause)              \
    X(Mix_Resume)             \
    X(Mix_Volume)             \
    X(Mix_SetPanning)

// The mixer's functions. Once found the library stays loaded for the rest
// of the process: what it links (an OpenMP runtime, glib, ...) is not made
// to be unloaded, and a run opens sound once.
struct MixerLibrary {
#define QM_MIXER_POINTER(name) decltype(&::name) name = nullptr;
    QM_MIXER_FUNCTIONS(QM_MIXER_POINTER)
#undef QM_MIXER_POINTER
};

std::vector<std::string>& libraryNames() {
#ifdef _WIN32
    // Beside the executable, where the game's folder keeps its DLLs.
    static std::vector<std::string> names = {"SDL2_mixer.dll"};
#else
    // The usual soname first; Android packs the library under the bare name.
    static std::vector<std::string> names = {"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so",
                                             "libSDL2_mixer-2.0.so"};
#endif
    return names;
}

// The table every later device uses; open devices hold their own share.
std::shared_ptr<const MixerLibrary>& foundMixer() {
    static std::shared_ptr<const MixerLibrary> lib;
    return lib;
}

// The mixer's functions, loading the library the first time. Null, with
// the reason in *why, when it or one of its functions is missing. Called
// on the main thread only, as the device is opened there.
std::shared_ptr<const MixerLibrary> loadMixer(std::string* why) {
    if (foundMixer()) return foundMixer();
#ifdef QM_MIXER_LINKED
    // A page can't load a library at run time: there the mixer is linked in.
    (void)why;
    auto linked = std::make_shared<MixerLibrary>();
#define QM_MIXER_LINK(name) linked->name = &::name;
    QM_MIXER_FUNCTIONS(QM_MIXER_LINK)
#undef QM_MIXER_LINK
    foundMixer() = linked;
    return linked;
#endif
    void* handle = nullptr;
    std::string tried, firstError, loaded;
    for (const auto& name : libraryNames()) {
        if ((handle = SDL_LoadObject(name.c_str()))) {
            loaded = name;
            break;
        }
        tried += (tried.empty() ? "" : ", ") + name;
        // The usual name's failure says the most; the others only that they were tried.
        if (firstError.empty()) firstError = SDL_GetError();
    }
    if (!handle) {
        *why = tried.empty() ? "no library name to try" : "tried " + tried + ": " + firstError;
        return nullptr;
    }
    auto lib = std::make_shared<MixerLibrary>();
    // A library short of one of them is of no use; only its loading has run, so it goes again.
#define QM_MIXER_RESOLVE(name)                                                          \
    lib->name = reinterpret_cast<decltype(lib->name)>(SDL_LoadFunction(handle, #name)); \
    if (!lib->name) {                                                                   \
        *why = loaded + " has no " #name;                                               \
        SDL_UnloadObject(handle);                                                       \
        return nullptr;                                                                 \
    }
    QM_MIXER_FUNCTIONS(QM_MIXER_RESOLVE)
#undef QM_MIXER_RESOLVE
    foundMixer() = lib;
    return lib;
}

// A sound asset's bytes in `bytes`, read as a regular file and checked to
// be an MP3 before the mixer (which guesses formats) sees them; null with why.
SDL_RWops* openMp3(const std::string& name, std::string& bytes, std::string& why) {
    if (!readAsset(name, kMostSoundBytes, bytes, why) || !isMp3(bytes, why)) {
        if (why.empty()) why = "no such file";
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) why = SDL_GetError();
    return rw;
}

// SDL_mixer: one music stream, effects on mixing channels. Pitch is not
// supported by the mixer and is ignored; pan and gain map to panning and
// the chunk's volume. The mixer reports errors through SDL_GetError.
class MixerAudio : public AudioBackend {
public:
    explicit MixerAudio(std::shared_ptr<const MixerLibrary> mix) : mix_(std::move(mix)) {}
    ~MixerAudio() override {
        if (!opened_) return;
        mix_->Mix_HaltMusic();
        mix_->Mix_HaltChannel(-1);
        if (music_) mix_->Mix_FreeMusic(music_);
        for (auto& [k, c] : chunks_)
            if (c) mix_->Mix_FreeChunk(c);
        mix_->Mix_CloseAudio();
        mix_->Mix_Quit();
    }
    bool open() {
        mix_->Mix_Init(MIX_INIT_MP3);
        if (mix_->Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            mix_->Mix_Quit();
            return false;
        }
        opened_ = true;
        mix_->Mix_AllocateChannels(16);
        return true;
    }
    void playMusic(const std::string& name, bool loop) override {
        mix_->Mix_HaltMusic();
        if (music_) mix_->Mix_FreeMusic(music_);
        music_ = nullptr;
        // The mixer streams music from these bytes while it plays.
        std::string why;
        if (SDL_RWops* rw = openMp3(name, musicBytes_, why))
            if (!(music_ = mix_->Mix_LoadMUSType_RW(rw, MUS_MP3, 1))) why = SDL_GetError();
        if (!music_) {
            musicBytes_.clear();
            log().warn("Can't play music \"%s\": %s", name.c_str(), why.c_str());
            return;
        }
        mix_->Mix_PlayMusic(music_, loop ? -1 : 1);
    }
    void setMusicVolume(float v) override { mix_->Mix_VolumeMusic(static_cast<int>(v * MIX_MAX_VOLUME)); }
    void pauseMusic() override { mix_->Mix_PauseMusic(); }
    void resumeMusic() override { mix_->Mix_ResumeMusic(); }
    void stopMusic() override { mix_->Mix_HaltMusic(); }
    void playEffect(const std::string& name, bool loop, float, float pan, float gain) override {
        auto [it, fresh] = chunks_.try_emplace(name, nullptr);
        if (fresh) {
            // Decoded whole at load: the bytes can go at once.
            std::string bytes, why;
            if (SDL_RWops* rw = openMp3(name, bytes, why)) {
                DecoderLines quiet;  // the MP3 decoder's own lines go to the log
                if (!(it->second = mix_->Mix_LoadWAV_RW(rw, 1))) why = SDL_GetError();
            }
            if (!it->second) log().warn("Can't decode sound \"%s\": %s", name.c_str(), why.c_str());
        }
        Mix_Chunk* c = it->second;
        if (!c) return;
        mix_->Mix_VolumeChunk(c, static_cast<int>(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME));
        int ch = mix_->Mix_PlayChannelTimed(-1, c, loop ? -1 : 0, -1);
        if (ch >= 0) {
            auto right = static_cast<Uint8>(std::clamp((pan + 1.0f) * 127.5f, 0.0f, 255.0f));
            mix_->Mix_SetPanning(ch, static_cast<Uint8>(255 - right), right);
        }
    }
    void setEffectsVolume(float v) override { mix_->Mix_Volume(-1, static_cast<int>(v * MIX_MAX_VOLUME)); }
    void pauseEffects() override { mix_->Mix_Pause(-1); }
    void resumeEffects() override { mix_->Mix_Resume(-1); }

private:
    std::shared_ptr<const MixerLibrary> mix_;
    bool opened_ = false;
    Mix_Music* music_ = nullptr;
    std::string musicBytes_;  // what music_ streams from
    std::map<std::string, Mix_Chunk*> chunks_;
};

#if defined(__linux__) && !defined(__ANDROID__)
extern "C" void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

// ALSA prints its own errors, nine lines of them on a machine without a
// sound card, before SDL can say the same in one. SDL loads ALSA at run
// time, so its error printer is swapped the same way, once; the library
// stays loaded, as SDL keeps it too.
void silenceAlsa() {
#if defined(__linux__) && !defined(__ANDROID__)
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = SDL_LoadObject("libasound.so.2");
    if (!alsa) {
        SDL_ClearError();
        return;
    }
    using Printer = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setPrinter = reinterpret_cast<int (*)(Printer)>(SDL_LoadFunction(alsa, "snd_lib_error_set_handler"));
    if (setPrinter)
        setPrinter(&quietAlsa);
    else
        SDL_ClearError();
#endif
}

}  // namespace

std::vector<std::string> setMixerLibraryNames(std::vector<std::string> names) {
    foundMixer().reset();  // open devices keep theirs; the library stays loaded
    return std::exchange(libraryNames(), std::move(names));
}

std::unique_ptr<AudioBackend> makeMixerAudio() {
    silenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log().write("Sound device: %s", SDL_GetError());
        return nullptr;
    }
    std::string why;
    auto mix = loadMixer(&why);
    if (!mix) {
        log().warn("Sound is off: can't load the sound mixer (%s)", why.c_str());
        return nullptr;
    }
    auto m = std::make_unique<MixerAudio>(std::move(mix));
    if (!m->open()) {
        // The player's one line is the engine's; the why is for --verbose.
        log().write("Sound device: %s", SDL_GetError());
        return nullptr;
    }
    return m;
}

}  // namespace eng::sdl
