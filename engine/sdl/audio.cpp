// The sound device through SDL_mixer.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <map>

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/sdl/sdl_internal.h"

namespace eng::sdl {

namespace {

// SDL_mixer: one music stream, effects on mixing channels. Pitch is not
// supported by the mixer and is ignored; pan and gain map to panning and
// the chunk's volume.
class MixerAudio : public AudioBackend {
public:
    ~MixerAudio() override {
        Mix_HaltMusic();
        Mix_HaltChannel(-1);
        if (music_) Mix_FreeMusic(music_);
        for (auto& [k, c] : chunks_)
            if (c) Mix_FreeChunk(c);
        Mix_CloseAudio();
        Mix_Quit();
    }
    bool open() {
        Mix_Init(MIX_INIT_MP3);
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) return false;
        Mix_AllocateChannels(16);
        return true;
    }
    void playMusic(const std::string& path, bool loop) override {
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        music_ = Mix_LoadMUS(path.c_str());
        if (!music_) {
            log().warn("Can't play music \"%s\": %s", path.c_str(), Mix_GetError());
            return;
        }
        Mix_PlayMusic(music_, loop ? -1 : 1);
    }
    void setMusicVolume(float v) override { Mix_VolumeMusic(static_cast<int>(v * MIX_MAX_VOLUME)); }
    void pauseMusic() override { Mix_PauseMusic(); }
    void resumeMusic() override { Mix_ResumeMusic(); }
    void stopMusic() override { Mix_HaltMusic(); }
    void playEffect(const std::string& path, bool loop, float, float pan, float gain) override {
        auto [it, fresh] = chunks_.try_emplace(path, nullptr);
        if (fresh) {
            it->second = Mix_LoadWAV(path.c_str());
            if (!it->second) log().warn("Can't decode sound \"%s\": %s", path.c_str(), Mix_GetError());
        }
        Mix_Chunk* c = it->second;
        if (!c) return;
        Mix_VolumeChunk(c, static_cast<int>(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME));
        int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
        if (ch >= 0) {
            auto right = static_cast<Uint8>(std::clamp((pan + 1.0f) * 127.5f, 0.0f, 255.0f));
            Mix_SetPanning(ch, static_cast<Uint8>(255 - right), right);
        }
    }
    void setEffectsVolume(float v) override { Mix_Volume(-1, static_cast<int>(v * MIX_MAX_VOLUME)); }
    void pauseEffects() override { Mix_Pause(-1); }
    void resumeEffects() override { Mix_Resume(-1); }

private:
    Mix_Music* music_ = nullptr;
    std::map<std::string, Mix_Chunk*> chunks_;
};

}  // namespace

std::unique_ptr<AudioBackend> makeMixerAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    auto m = std::make_unique<MixerAudio>();
    if (!m->open()) return nullptr;
    return m;
}

}  // namespace eng::sdl
