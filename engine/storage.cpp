// The installed storage, and the stand-in that fails every call until a
// backend installs its own: a build without one says why nothing saves.
#include "engine/storage.h"

#include <atomic>

namespace eng {

namespace {

// Stands in while no backend is installed: the calls that report an error all give
// function_not_supported, so callers take their ordinary failure paths and need no null check.
// storage() falls back to it whenever the pointer set by setStorage() is null.
class NoStorage final : public Storage {
public:
    std::error_code info(const std::string&, FileInfo& out, bool) override {
        // Cleared so a reused FileInfo keeps no stale answer. Its kind then reads Missing, so
        // callers must check the error first.
        out = {};
        return none();
    }
    FileRead read(const std::string&, std::size_t, bool) override {
        FileRead r;
        // Set explicitly because a FileRead starts as Missing, which would pass for a file that
        // simply isn't there.
        r.state = FileRead::State::Failed;
        r.error = none();
        return r;
    }
    std::error_code create(const std::string&, std::string_view, bool) override { return none(); }
    std::error_code overwrite(const std::string&, std::string_view) override { return none(); }
    std::error_code writeThrough(const std::string&, std::string_view) override { return none(); }
    std::error_code resolve(const std::string&, std::string&) override { return none(); }
    std::error_code syncFile(const std::string&) override { return none(); }
    std::error_code syncFolder(const std::string&) override { return none(); }
    std::error_code rename(const std::string&, const std::string&) override { return none(); }
    std::error_code link(const std::string&, const std::string&) override { return none(); }
    std::error_code remove(const std::string&) override { return none(); }
    std::error_code removeFolder(const std::string&) override { return none(); }
    // There is no error to return here, so this looks the same as an empty folder.
    std::vector<std::string> list(const std::string&) override { return {}; }
    std::error_code makeFolders(const std::string&) override { return none(); }
    std::unique_ptr<FileLock> lock(const std::string&, std::error_code& error) override {
        // Differs from operation_would_block, which would mean that another process holds the
        // lock.
        error = none();
        return nullptr;
    }

private:
    static std::error_code none() { return std::make_error_code(std::errc::function_not_supported); }
};

NoStorage gNoStorage;
// Constant-initialised, so a backend installed from another file's static initialiser is not
// overwritten later.
std::atomic<Storage*> gStorage{nullptr};

}  // namespace

Storage& storage() {
    // Pairs with the release store in setStorage(): a thread that sees the new pointer also sees
    // the finished object behind it.
    Storage* s = gStorage.load(std::memory_order_acquire);
    return s ? *s : gNoStorage;
}

void setStorage(Storage* s) { gStorage.store(s, std::memory_order_release); }

std::string errorText(const std::error_code& error) { return error.message(); }

const char* kindWords(FileKind kind) {
    switch (kind) {
        case FileKind::Missing:
            return "missing";
        case FileKind::File:
            return "a file";
        case FileKind::Folder:
            return "a folder";
        case FileKind::Link:
            return "a symbolic link";
        case FileKind::Fifo:
            return "a FIFO";
        case FileKind::CharDevice:
            return "a character device";
        case FileKind::BlockDevice:
            return "a block device";
        case FileKind::Socket:
            return "a socket";
        // Takes Other, and any kind added to the enum without a case here.
        default:
            return "not a regular file";
    }
}

}  // namespace eng
