// The null backend: every duty of eng::Platform, eng::RenderBackend and
// eng::Codec with no device behind it. Time is its own (waitEvents moves it
// on), pictures decode to clear pixels of the size their PNG header gives,
// text has a plausible size, canvases keep their pixels in memory, and
// nothing is drawn or heard. A new backend starts from a copy of this file.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/audio.h"
#include "engine/input.h"
#include "engine/null/null_platform.h"

namespace eng::null {

namespace {

// Assets put in memory, by name; shared by every null platform.
struct MemoryAssets {
    std::mutex lock;
    std::map<std::string, std::string> bytes;
};
MemoryAssets gAssets;

// What a test has the platform say: lifecycle events for the next poll,
// and the player's language.
struct Fired {
    std::mutex lock;
    std::vector<InputEvent::Kind> kinds;
    std::string language = "en";
};
Fired gFired;

// A canvas: its pixels live here.
class NullCanvas final : public Texture {
public:
    NullCanvas(int w, int h) : Texture(w, h), pixels_(static_cast<std::size_t>(w) * h * 4, 0) {}
    std::uint8_t* pixels() { return pixels_.data(); }

private:
    std::vector<std::uint8_t> pixels_;
};

class NullPlatform final : public Platform {
public:
    // --- start and stop
    bool open(const PlatformConfig& config) override {
        config_ = config;
        return true;
    }
    void close() override {}

    // --- window and events: only those a test fires.
    void pollEvents(InputQueue& queue) override {
        std::vector<InputEvent::Kind> fired;
        {
            std::lock_guard<std::mutex> hold(gFired.lock);
            fired.swap(gFired.kinds);
        }
        for (auto kind : fired) {
            InputEvent e;
            e.kind = kind;
            queue.push(e);
        }
    }
    void outputSize(int& w, int& h) const override {
        w = config_.width;
        h = config_.height;
    }
    void setTitle(const std::string& title) override { config_.title = title; }
    void toggleFullscreen() override {}
    bool visible() const override { return true; }
    std::string preferredLanguage() override {
        std::lock_guard<std::mutex> hold(gFired.lock);
        return gFired.language;
    }

    // --- time: a clock of its own that only sleeping moves.
    double now() const override { return clock_; }
    void waitEvents(double seconds) override {
        if (seconds > 0) clock_ += seconds;
    }

    // --- assets: those put in memory, else the asset folder's on the storage.
    void setAssetRoot(const std::string& folder) override { folder_.setRoot(folder); }
    FileRead openAsset(const std::string& name, std::size_t most) override {
        std::lock_guard<std::mutex> hold(gAssets.lock);
        auto it = gAssets.bytes.find(name);
        if (it == gAssets.bytes.end()) return folder_.read(name, most);
        FileRead r;
        r.kind = FileKind::File;
        r.state = it->second.size() > most ? FileRead::State::Refused : FileRead::State::Read;
        if (r.state == FileRead::State::Read) r.bytes = it->second;
        return r;
    }
    std::vector<std::string> listAssets(const std::string& folder) override {
        std::vector<std::string> names = folder_.list(folder);
        std::lock_guard<std::mutex> hold(gAssets.lock);
        const std::string prefix = folder.empty() ? std::string() : folder + '/';
        for (const auto& [name, bytes] : gAssets.bytes)
            if (name.compare(0, prefix.size(), prefix) == 0 &&
                name.find('/', prefix.size()) == std::string::npos &&
                std::find(names.begin(), names.end(), name.substr(prefix.size())) == names.end())
                names.push_back(name.substr(prefix.size()));
        return names;
    }

    // --- audio: no device.
    std::unique_ptr<AudioBackend> openAudio() override { return nullptr; }

    // --- files
    std::string userDataDir(const std::string&, const std::string&) override { return {}; }
    std::string workingFolder() override { return {}; }

    // --- the program
    ProgramFolders programFolders() override { return {}; }
    ProcessStats processStats() override { return {static_cast<double>(std::clock()) / CLOCKS_PER_SEC, 0.0}; }

private:
    PlatformConfig config_;
    double clock_ = 0.0;
    FolderAssets folder_;
};

class NullRenderer final : public RenderBackend {
public:
    // --- start and stop
    bool open(Platform&, const RenderConfig&) override { return true; }
    void close() override {}

    // --- drawing: counted, never shown.
    void beginFrame(int, int) override { quads_ = 0; }
    void drawSprite(const SpriteQuad&) override { ++quads_; }
    void fill(Color, std::uint8_t) override {}
    void endFrame() override {}
    void present() override {}
    Image readPixels() override { return {}; }
    bool renderOffscreen(int, int, const std::function<void()>&, Image&) override { return false; }
    int lastBatches() const override { return 0; }

    // --- textures and text
    std::shared_ptr<Texture> makeTexture(const Image& image) override {
        return image.valid() ? std::make_shared<Texture>(image.width, image.height) : nullptr;
    }
    // The outline stays inside the plain box, so it changes no size here.
    std::shared_ptr<Texture> renderText(const std::string& font, int size, const std::string& utf8,
                                        int) override {
        if (utf8.empty() || size <= 0 || !hasFont(font)) return nullptr;
        // About half an em a letter: labels get a size to lay out with.
        int letters = 0;
        for (unsigned char ch : utf8) letters += (ch & 0xC0) != 0x80;
        return std::make_shared<Texture>(std::max(1, letters * size / 2), size);
    }
    void releaseFonts() override { fonts_.clear(); }
    std::shared_ptr<Texture> makeCanvas(int w, int h) override {
        if (w <= 0 || h <= 0) return nullptr;
        return std::make_shared<NullCanvas>(w, h);
    }
    std::uint8_t* lockCanvas(Texture& canvas, int& pitch) override {
        auto* c = dynamic_cast<NullCanvas*>(&canvas);
        if (!c) return nullptr;
        pitch = c->width() * 4;
        return c->pixels();
    }
    void unlockCanvas(Texture&) override {}

private:
    // The font is an asset of its format; asked once until the fonts go.
    bool hasFont(const std::string& name) {
        auto [it, fresh] = fonts_.try_emplace(name, false);
        if (fresh) {
            std::string bytes, why;
            it->second = readAsset(name, kMostFontBytes, bytes, why) && isTrueType(bytes, why);
        }
        return it->second;
    }

    int quads_ = 0;
    std::map<std::string, bool> fonts_;
};

// Pictures of the size their header gives, all clear: the engine can pack
// and place them. No PNG encoder here.
class NullCodec final : public Codec {
public:
    bool decodePng(std::string_view bytes, Image& out, std::string& why) override {
        if (!pngSize(bytes, out.width, out.height, why)) return false;
        out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
        return true;
    }
    bool encodePng(const Image&, bool, std::string& out) override {
        out.clear();
        return false;
    }
};

}  // namespace

std::unique_ptr<Platform> makePlatform() { return std::make_unique<NullPlatform>(); }

void putAsset(const std::string& name, std::string bytes) {
    std::lock_guard<std::mutex> hold(gAssets.lock);
    gAssets.bytes[name] = std::move(bytes);
}

void fire(InputEvent::Kind kind) {
    std::lock_guard<std::mutex> hold(gFired.lock);
    gFired.kinds.push_back(kind);
}

void setLanguage(const std::string& code) {
    std::lock_guard<std::mutex> hold(gFired.lock);
    gFired.language = code;
}

void clearAssets() {
    std::lock_guard<std::mutex> hold(gAssets.lock);
    gAssets.bytes.clear();
}

std::unique_ptr<RenderBackend> makeRenderer() { return std::make_unique<NullRenderer>(); }

Codec& nullCodec() {
    static NullCodec codec;
    return codec;
}

void install() {
    setBackend(&makePlatform, &makeRenderer);
    setStorage(&memoryStorage());
    setCodec(&nullCodec());
}

}  // namespace eng::null
