// The audio state that tests and dumps read, kept the same with or without
// a sound device, and the do-nothing backend.
#include "engine/audio.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/assets.h"
#include "engine/codec.h"

namespace eng {

namespace {

// Audio writes each request into its own fields and then passes it to the backend, so the fields
// read the same whether that backend makes sound or is this silent one. Because of them,
// setBackend can bring a later backend up to date. A file reaches the backend only after usable
// has found it readable. The backend pointer is never null: a null one is replaced by the silent
// backend.
class NullAudio : public AudioBackend {
public:
    void playMusic(const std::string&, bool) override {}
    void setMusicVolume(float) override {}
    void pauseMusic() override {}
    void resumeMusic() override {}
    void stopMusic() override {}
    void playEffect(const std::string&, bool, float, float, float) override {}
    void setEffectsVolume(float) override {}
    void pauseEffects() override {}
    void resumeEffects() override {}
};

}  // namespace

std::unique_ptr<AudioBackend> makeNullAudio() { return std::make_unique<NullAudio>(); }

void Audio::setBackend(std::unique_ptr<AudioBackend> b) {
    backend_ = b ? std::move(b) : makeNullAudio();
    // A name in music_ has already been through usable in playMusic, so missing_ alone decides
    // here.
    if (!music_.empty() && missing_.count(music_) == 0) {
        backend_->playMusic(music_, musicLoop_);
        if (musicPaused_) backend_->pauseMusic();
    }
    backend_->setMusicVolume(musicVolume_);
    backend_->setEffectsVolume(effectsVolume_);
    if (effectsPaused_) backend_->pauseEffects();
}

bool Audio::usable(const std::string& file) {
    // The insert succeeds only the first time a name is seen, so the file is read and warned about
    // once. The verdict then holds until reset, even if the file changes.
    if (checked_.insert(file).second) {
        std::string bytes, why;
        if (!readAsset(file, kMostSoundBytes, bytes, why)) {
            missing_.insert(file);
            log().warn("Missing or unreadable sound \"%s\": playing nothing for it", file.c_str());
        }
    }
    return missing_.count(file) == 0;
}

void Audio::playMusic(const std::string& file, bool loop) {
    // Recorded before the check, so music() names what was asked for even when the file is
    // missing.
    music_ = file;
    musicLoop_ = loop;
    musicPaused_ = false;
    if (usable(file)) backend_->playMusic(file, loop);
    backend_->setMusicVolume(musicVolume_);
}

void Audio::pauseMusic() {
    musicPaused_ = true;
    backend_->pauseMusic();
}

void Audio::resumeMusic() {
    musicPaused_ = false;
    backend_->resumeMusic();
}

void Audio::stopMusic() {
    // With the name gone, a backend installed later does not start the stopped music again.
    music_.clear();
    musicPaused_ = false;
    backend_->stopMusic();
}

void Audio::setMusicVolume(float v) {
    musicVolume_ = std::clamp(v, 0.0f, 1.0f);
    backend_->setMusicVolume(musicVolume_);
}

void Audio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    ++effectsStarted_;
    // Past the cap only the count goes on. Without a clock the time is 0.
    if (effects_.size() < kRecordCap) effects_.push_back({clock_ ? *clock_ : 0.0, file});
    if (usable(file)) backend_->playEffect(file, loop, pitch, pan, gain);
}

void Audio::setEffectsVolume(float v) {
    effectsVolume_ = std::clamp(v, 0.0f, 1.0f);
    backend_->setEffectsVolume(effectsVolume_);
}

void Audio::pauseAllEffects() {
    effectsPaused_ = true;
    backend_->pauseEffects();
}

void Audio::resumeAllEffects() {
    effectsPaused_ = false;
    backend_->resumeEffects();
}

void Audio::reset() {
    backend_ = makeNullAudio();
    music_.clear();
    musicLoop_ = musicPaused_ = effectsPaused_ = false;
    musicVolume_ = effectsVolume_ = 1.0f;
    effects_.clear();
    effectsStarted_ = 0;
    // Both sets go together: with missing_ alone emptied, a missing file would count as checked
    // and usable. The clock is kept.
    checked_.clear();
    missing_.clear();
}

}  // namespace eng
