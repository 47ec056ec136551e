// Audio: background music and sound effects. The state (what plays, the
// volumes, every effect started) is kept the same with or without a device;
// headless no device is opened at all, and a window without sound goes on
// silently after one log line.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace eng {

struct EffectRecord {
    double t = 0.0;  // simulated seconds
    std::string file;
};

// What actually makes sound; the null backend does nothing.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Sounds by asset name (engine/assets.h).
    virtual void playMusic(const std::string& name, bool loop) = 0;
    virtual void setMusicVolume(float v) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void stopMusic() = 0;
    virtual void playEffect(const std::string& name, bool loop, float pitch, float pan, float gain) = 0;
    virtual void setEffectsVolume(float v) = 0;
    virtual void pauseEffects() = 0;
    virtual void resumeEffects() = 0;
};

std::unique_ptr<AudioBackend> makeNullAudio();

class Audio {
public:
    static constexpr std::size_t kRecordCap = 100000;

    // A device that opens late takes up what the game asked for meanwhile:
    // the music, paused or not, and both volumes.
    void setBackend(std::unique_ptr<AudioBackend> b);
    void setClock(const double* simTime) { clock_ = simTime; }

    void playMusic(const std::string& file, bool loop);
    void pauseMusic();
    void resumeMusic();
    void stopMusic();
    void setMusicVolume(float v);
    float musicVolume() const { return musicVolume_; }

    void playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                    float gain = 1.0f);
    void setEffectsVolume(float v);
    float effectsVolume() const { return effectsVolume_; }
    void pauseAllEffects();
    void resumeAllEffects();

    const std::string& music() const { return music_; }
    bool musicLoop() const { return musicLoop_; }
    bool musicPaused() const { return musicPaused_; }
    bool effectsPaused() const { return effectsPaused_; }
    const std::vector<EffectRecord>& effects() const { return effects_; }
    // Effects started since launch (more than effects().size() past the cap).
    std::uint64_t effectsStarted() const { return effectsStarted_; }
    void reset();

private:
    std::unique_ptr<AudioBackend> backend_ = makeNullAudio();
    const double* clock_ = nullptr;
    std::string music_;
    bool musicLoop_ = false;
    bool musicPaused_ = false;
    bool effectsPaused_ = false;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    std::vector<EffectRecord> effects_;
    std::uint64_t effectsStarted_ = 0;
    // Files checked once: a missing sound is named in the log, then skipped.
    std::set<std::string> checked_;
    std::set<std::string> missing_;
    bool usable(const std::string& file);
};

}  // namespace eng
