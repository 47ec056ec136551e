// Storage: the files the engine reads and writes (settings, dumps, shots,
// scripts), as the platform's file system gives them. The rules built on
// these calls (whole-or-nothing writes, the settings store's backup and
// salvage, the folder lock) live in the core; a backend only supplies the
// calls. The POSIX one is engine/posix/, the Win32 one engine/win/, the
// null backend keeps files in memory. A backend installs its storage with setStorage() when it is
// installed; a page or a port may install its own (for example one that
// syncs a browser store in afterDurableWrite).
//
// No call follows a symbolic link unless it says so. Errors come back as
// std::error_code in the generic category (the errno values), so messages
// read the same on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace eng {

enum class FileKind { Missing, File, Folder, Link, Fifo, CharDevice, BlockDevice, Socket, Other };

// Which file a name stands for: equal ids are the same file.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

struct FileInfo {
    FileKind kind = FileKind::Missing;
    std::uint64_t size = 0;
    FileId id;
    // When it was last written, only to put files in order (the newest
    // last); 0 when unknown.
    std::int64_t modified = 0;
};

struct FileRead {
    enum class State { Missing, Read, Refused, Failed } state = State::Missing;
    // Refused: what stands there (File when it is larger than asked).
    FileKind kind = FileKind::Missing;
    std::string bytes;      // Read: all of them
    std::error_code error;  // Failed: why
};

// Held while it lives; dropping it releases the lock.
class FileLock {
public:
    virtual ~FileLock() = default;
    // The lock file as it was when taken.
    virtual FileId id() const = 0;
};

class Storage {
public:
    virtual ~Storage() = default;

    // What stands at path; follow looks through a link. Missing is no error.
    virtual std::error_code info(const std::string& path, FileInfo& out, bool follow = false) = 0;
    // A regular file's bytes, at most `most` of them. Anything else (a link
    // unless follow, a folder, a FIFO, a device, a larger file) is Refused
    // before a byte is read, and nothing ever blocks.
    virtual FileRead read(const std::string& path, std::size_t most, bool follow = false) = 0;
    // Creates path, which must not exist (never through a link), with bytes;
    // durable: on the disk before this returns. On failure nothing is left at path.
    virtual std::error_code create(const std::string& path, std::string_view bytes, bool durable) = 0;
    // Replaces what an existing regular file at path holds with bytes.
    virtual std::error_code overwrite(const std::string& path, std::string_view bytes) = 0;
    // Writes bytes into the FIFO, device or terminal at path, following a
    // link; creates nothing, refuses (invalid_argument) what it opened when
    // that is anything else (a file swapped in meanwhile), and never waits
    // for a FIFO's reader (no_such_device_or_address when there is none).
    virtual std::error_code writeThrough(const std::string& path, std::string_view bytes) = 0;
    // The path with every link in it followed, to what it names at last.
    virtual std::error_code resolve(const std::string& path, std::string& out) = 0;
    // Makes a file's bytes durable.
    virtual std::error_code syncFile(const std::string& path) = 0;
    // Makes the names in a folder durable (a no-op where renames are durable).
    virtual std::error_code syncFolder(const std::string& dir) = 0;
    // Gives from the name to, replacing a file at to in one step.
    virtual std::error_code rename(const std::string& from, const std::string& to) = 0;
    // A second name for a file; an error where there are no hard links.
    virtual std::error_code link(const std::string& from, const std::string& to) = 0;
    // Removes a file or a link (never what it points to).
    virtual std::error_code remove(const std::string& path) = 0;
    // Removes a folder if it is empty.
    virtual std::error_code removeFolder(const std::string& path) = 0;
    // The names in a folder, without "." and "..".
    virtual std::vector<std::string> list(const std::string& dir) = 0;
    // Makes dir and the folders above it.
    virtual std::error_code makeFolders(const std::string& dir) = 0;
    // A new, empty folder only this user can enter, named prefix and a few
    // random letters in the system's place for temporary files; its path,
    // ending with '/', in path. Not supported where there is no such place.
    virtual std::error_code makeTempFolder(const std::string& prefix, std::string& path) {
        (void)prefix;
        path.clear();
        return std::make_error_code(std::errc::function_not_supported);
    }
    // An exclusive lock on the plain file at path (created if missing). Null
    // with error operation_would_block when another process holds it, and
    // invalid_argument when something else (a FIFO, a device) stands there.
    virtual std::unique_ptr<FileLock> lock(const std::string& path, std::error_code& error) = 0;
    // After a durable write into dir has landed: a browser syncs its store.
    virtual void afterDurableWrite(const std::string& dir) { (void)dir; }
};

// The storage the engine uses; one that fails every call until a backend
// installs its own.
Storage& storage();
// Installs storage (not owned; it lives as long as the process). Null
// brings back the failing one.
void setStorage(Storage* storage);

// The message of an error, as strerror gives it.
std::string errorText(const std::error_code& error);

// What a kind of file is, in a few words for a message: "a folder", "a FIFO".
const char* kindWords(FileKind kind);

}  // namespace eng
