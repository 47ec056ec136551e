// The sound mixer is loaded when the device opens, not linked: a missing
// library or function turns sound off with one log line instead of a crash,
// and opening the device again is safe. SDL's dummy sound driver gives
// every machine a device to open.
#include <gtest/gtest.h>

#include <SDL.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/sdl/sdl_internal.h"
#include "tests/process.h"

namespace {

class Mixer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy"); }
    void SetUp() override { eng::log().clear(); }
    void TearDown() override {
        if (usual_) eng::sdl::setMixerLibraryNames(std::move(*usual_));
    }
    void useNames(std::vector<std::string> names) {
        auto before = eng::sdl::setMixerLibraryNames(std::move(names));
        if (!usual_) usual_ = std::move(before);
    }
    static std::vector<std::string> logText() {
        std::vector<std::string> out;
        for (const auto& l : eng::log().lines()) out.push_back(l.text);
        return out;
    }

private:
    std::optional<std::vector<std::string>> usual_;
};

TEST_F(Mixer, AMissingLibraryOrFunctionTurnsSoundOffWithOneLine) {
    struct Case {
        std::vector<std::string> names;
        std::string reason;  // a part of the one line
    };
    const Case cases[] = {
        {{"libqm-no-such-mixer.so.0"}, "libqm-no-such-mixer.so.0"},
    // Loads, but is not the mixer: the first function it lacks is named.
#ifdef _WIN32
        {{"libqm-no-such-mixer.so.0", "SDL2.dll"}, "SDL2.dll has no Mix_Init"},
#else
        {{"libqm-no-such-mixer.so.0", "libSDL2-2.0.so.0"}, "libSDL2-2.0.so.0 has no Mix_Init"},
#endif
        {{}, "no library name"},
    };
    for (const auto& c : cases) {
        useNames(c.names);
        eng::log().clear();
        EXPECT_EQ(eng::sdl::makeMixerAudio(), nullptr) << c.reason;
        auto lines = logText();
        ASSERT_EQ(lines.size(), 1u) << c.reason;
        EXPECT_EQ(lines[0].rfind("Sound is off", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
    }
}

// Opening sound twice is safe: the second device plays on after the first
// one closes, through the same functions.
TEST_F(Mixer, ASecondDevicePlaysOnAfterTheFirstCloses) {
    auto first = eng::sdl::makeMixerAudio();
    ASSERT_NE(first, nullptr) << SDL_GetError();
    auto second = eng::sdl::makeMixerAudio();
    ASSERT_NE(second, nullptr) << SDL_GetError();
    first.reset();
    eng::engine().setAssetRoot(QM_SOURCE_DIR "/assets/");
    second->playMusic("BgMusic.mp3", true);
    second->setMusicVolume(0.5f);
    second->playEffect("Fish_Pick.mp3", false, 1.0f, -0.5f, 0.8f);
    second->pauseEffects();
    second->resumeEffects();
    EXPECT_EQ(logText(), std::vector<std::string>{});
}

}  // namespace

namespace {

// The mixer guesses a format from the bytes: it is handed MP3s only, and
// only regular files, so a WAV, an Ogg or a FIFO (which would block the
// open) under an .mp3 name is one line and silence.
TEST_F(Mixer, SoundsThatAreNotMp3FilesAreOneLineEach) {
    const std::string dir = qmtest::makeTempDir("qm-mixer-");
    std::ofstream(dir + "/wave.mp3", std::ios::binary) << std::string("RIFF\x24\0\0\0WAVEfmt ", 16);
    std::ofstream(dir + "/ogg.mp3", std::ios::binary) << std::string("OggS\0\x02\0\0\0\0\0\0\0\0", 14);
    std::vector<const char*> names = {"wave.mp3", "ogg.mp3"};
#ifndef _WIN32
    ASSERT_EQ(mkfifo((dir + "/fifo.mp3").c_str(), 0644), 0);
    names.push_back("fifo.mp3");
#endif
    auto audio = eng::sdl::makeMixerAudio();
    ASSERT_NE(audio, nullptr) << SDL_GetError();
    eng::engine().setAssetRoot(dir);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        eng::log().clear();
        audio->playEffect(name, false, 1, 0, 1);
        audio->playEffect(name, false, 1, 0, 1);
        audio->playMusic(name, true);
        auto lines = logText();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].rfind("Can't decode sound", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1].rfind("Can't play music", 0), 0u) << lines[1];
        const char* why = std::string(name) == "fifo.mp3" ? "not a regular file" : "not an MP3 file";
        for (const auto& l : lines) EXPECT_NE(l.find(why), std::string::npos) << l;
    }
    audio.reset();
    std::filesystem::remove_all(dir);
}

}  // namespace
