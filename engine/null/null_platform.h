// The null backend: no window, no drawing, no sound, files in memory. It
// runs the engine core's and the model's tests with no SDL on their link
// line, and it is the template a new backend copies: null_platform.cpp
// answers every duty of eng::Platform, eng::RenderBackend and eng::Codec,
// memory_storage.cpp every call of eng::Storage, each with the least that
// keeps the engine honest.
#pragma once

#include <memory>
#include <string>

#include "engine/codec.h"
#include "engine/input.h"
#include "engine/platform.h"
#include "engine/render_backend.h"
#include "engine/storage.h"

namespace eng::null {

// A fresh null platform and renderer, not open yet, and the null codec.
std::unique_ptr<Platform> makePlatform();
std::unique_ptr<RenderBackend> makeRenderer();
Codec& nullCodec();
// An asset in memory, by name below the asset root: it stands before the
// asset folder's file of that name, if any. Any thread.
void putAsset(const std::string& name, std::string bytes);
// Forgets every asset put in memory.
void clearAssets();
// Has the null platform report a lifecycle event (SurfaceLost,
// SurfaceRestored, FocusLost, FocusGained, Background, Foreground) at its
// next poll of events. Any thread.
void fire(InputEvent::Kind kind);
// The language the null platform says the player prefers ("en" at first).
void setLanguage(const std::string& code);
// Makes the null backend the one the engine boots with, on memoryStorage().
void install();

// Files in memory: folders, files, links and stand-ins for FIFOs and
// devices (what is written through them is kept), with the POSIX rules
// the engine relies on (exclusive create, rename over a file, no links
// followed unless asked, one holder per lock). Any thread.
class MemoryStorage : public Storage {
public:
    MemoryStorage();
    ~MemoryStorage() override;

    std::error_code info(const std::string& path, FileInfo& out, bool follow = false) override;
    FileRead read(const std::string& path, std::size_t most, bool follow = false) override;
    std::error_code create(const std::string& path, std::string_view bytes, bool durable) override;
    std::error_code overwrite(const std::string& path, std::string_view bytes) override;
    std::error_code writeThrough(const std::string& path, std::string_view bytes) override;
    std::error_code resolve(const std::string& path, std::string& out) override;
    std::error_code syncFile(const std::string& path) override;
    std::error_code syncFolder(const std::string& dir) override;
    std::error_code rename(const std::string& from, const std::string& to) override;
    std::error_code link(const std::string& from, const std::string& to) override;
    std::error_code remove(const std::string& path) override;
    std::error_code removeFolder(const std::string& path) override;
    std::vector<std::string> list(const std::string& dir) override;
    std::error_code makeFolders(const std::string& dir) override;
    std::unique_ptr<FileLock> lock(const std::string& path, std::error_code& error) override;

    // For tests: puts something odd at path (a FIFO, a device); a link to target.
    std::error_code makeSpecial(const std::string& path, FileKind kind);
    std::error_code makeLink(const std::string& path, const std::string& target);
    // What was written through the FIFO or device at path.
    std::string writtenThrough(const std::string& path) const;
    // Forgets every file.
    void clear();

    struct State;  // shared with the locks, which may outlive a call

private:
    std::shared_ptr<State> s_;
};

// The process's one memory storage.
MemoryStorage& memoryStorage();

}  // namespace eng::null
