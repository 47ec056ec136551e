// Windows storage: the Storage calls on the wide Win32 file calls. Durable
// writes flush the file and replace by a write-through rename, which is
// durable as it stands (there is no folder to flush); the lock is a byte
// range lock the system drops when the process ends. Errors are mapped to
// the errno values the core's messages are written for.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "engine/win/win.h"

namespace eng::win {

// Converts in two passes: the first call, with no buffer, returns the count of UTF-16 units, and
// the second fills a string of that size. The length is passed explicitly, so no terminator is
// counted. Empty input returns early because the call rejects a length of zero.
std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

namespace {

// The generic category makes these codes compare equal to std::errc values, which the system
// category's raw Windows numbers would not do by number alone.
std::error_code errnoCode(int e) { return {e, std::generic_category()}; }

// Reads the calling thread's last error, which a later Win32 call may overwrite, so it must run
// right after the call that failed. Codes with no case here come out as EIO.
std::error_code lastError() {
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return errnoCode(ENOENT);
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return errnoCode(EACCES);
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return errnoCode(EEXIST);
        // A file someone else has open and a locked range both read as "would block", the same
        // condition lock() reports when the lock is held.
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return std::make_error_code(std::errc::operation_would_block);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return errnoCode(ENOSPC);
        case ERROR_DIR_NOT_EMPTY:
            return errnoCode(ENOTEMPTY);
        case ERROR_DIRECTORY:
            return errnoCode(ENOTDIR);
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_PARAMETER:
            return errnoCode(EINVAL);
        case ERROR_NOT_SAME_DEVICE:
            return errnoCode(EXDEV);
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
            return errnoCode(ENOTSUP);
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return errnoCode(ENOMEM);
        case ERROR_TOO_MANY_OPEN_FILES:
            return errnoCode(EMFILE);
        case ERROR_FILENAME_EXCED_RANGE:
            return errnoCode(ENAMETOOLONG);
        default:
            return errnoCode(EIO);
    }
}

// The last error for a call on path. Windows says "path not found" where a
// file stands in the path's folders; POSIX, and the core's messages, say
// "not a folder".
std::error_code lastErrorAt(const std::string& path) {
    // Walks the path's prefixes from the front to find a file standing where a folder is needed.
    // For "a/b/c" with a file at "a/b", "a" passes as a folder and "a/b" gives ENOTDIR. The search
    // starts at index 1, so a leading separator never yields an empty prefix.
    if (GetLastError() == ERROR_PATH_NOT_FOUND) {
        for (std::size_t at = path.find_first_of("/\\", 1); at != std::string::npos;
             at = path.find_first_of("/\\", at + 1)) {
            const DWORD attrs = GetFileAttributesW(widen(path.substr(0, at)).c_str());
            // Nothing deeper can exist once a prefix is missing, so the plain "not found" answer
            // stands.
            if (attrs == INVALID_FILE_ATTRIBUTES) break;
            if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) return errnoCode(ENOTDIR);
        }
        // The attribute lookups above may have changed the thread's last error; it is put back so
        // that lastError() maps the caller's failure.
        SetLastError(ERROR_PATH_NOT_FOUND);
    }
    return lastError();
}

// Same three codes that lastError() turns into ENOENT. info() and read() use it to treat an absent
// file as an answer and not as an error.
bool missing(DWORD e) {
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_DRIVE;
}

// Sole owner of a file handle, closed on destruction. It can be neither copied nor moved; openAt
// can still return one by value because the result is built directly in the caller's variable.
// INVALID_HANDLE_VALUE marks the empty state, as that is what CreateFileW returns on failure.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (ok()) CloseHandle(h_);
    }
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    // Close reporting the error: a failed close can mean lost writes.
    bool close() {
        // The member is emptied before the close, so the destructor cannot close the same handle a
        // second time, even when this close fails.
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return CloseHandle(h) != 0;
    }
    // Gives the handle up without closing it; the caller must close it from then on.
    HANDLE release() {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }

private:
    HANDLE h_;
};

// Lets others read, write, rename or delete the file while it is open here.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens what stands at path; a link itself unless follow. Folders open too.
Handle openAt(const std::string& path, DWORD access, DWORD disposition, bool follow,
              DWORD share = kShareAll) {
    // Without the backup-semantics flag CreateFileW refuses folders. The reparse-point flag opens
    // a link itself, which is how infoOf gets to see one.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return Handle(CreateFileW(widen(path).c_str(), access, share, nullptr, disposition, flags, nullptr));
}

FileInfo infoOf(HANDLE h) {
    FileInfo i;
    // Devices and pipes are sorted out first, since they have no size, time or index to ask for;
    // their other fields keep the defaults.
    switch (GetFileType(h)) {
        case FILE_TYPE_CHAR:
            i.kind = FileKind::CharDevice;
            return i;
        case FILE_TYPE_PIPE:
            i.kind = FileKind::Fifo;
            return i;
        case FILE_TYPE_DISK:
            break;
        default:
            i.kind = FileKind::Other;
            return i;
    }
    BY_HANDLE_FILE_INFORMATION fi{};
    if (!GetFileInformationByHandle(h, &fi)) {
        i.kind = FileKind::Other;
        return i;
    }
    // Size, time and index each arrive as two 32-bit halves. A high half of 1 and a low half of 5
    // make 4294967296 + 5 = 4294967301. The cast comes before the shift, which would otherwise be
    // done in 32 bits.
    i.size = (static_cast<std::uint64_t>(fi.nFileSizeHigh) << 32) | fi.nFileSizeLow;
    i.modified =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(fi.ftLastWriteTime.dwHighDateTime) << 32) |
                                  fi.ftLastWriteTime.dwLowDateTime);
    // Volume serial and file index together identify the file itself, so two hard links to one
    // file give the same id.
    i.id = {fi.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(fi.nFileIndexHigh) << 32) | fi.nFileIndexLow};
    // Links are tested before folders because a link to a folder carries both attributes and would
    // otherwise be reported as a Folder.
    if (fi.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        i.kind = FileKind::Link;
    else if (fi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        i.kind = FileKind::Folder;
    else
        i.kind = FileKind::File;
    return i;
}

// Writes the whole view or returns false with the last error set for lastError(). Empty input
// succeeds without a call.
bool writeAll(HANDLE h, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
        // WriteFile counts in 32 bits, so a large buffer goes out in pieces of at most 1 GiB: 2.5
        // GiB takes at least three calls.
        const DWORD chunk = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
        DWORD wrote = 0;
        if (!WriteFile(h, p, chunk, &wrote, nullptr)) return false;
        // A successful call that wrote nothing would loop forever; it is turned into a disk-full
        // error, which lastError() maps to ENOSPC.
        if (wrote == 0) {
            SetLastError(ERROR_HANDLE_DISK_FULL);
            return false;
        }
        p += wrote;
        n -= wrote;
    }
    return true;
}

// Holds the locked handle for as long as the object lives; the lock's owner releases it by
// destroying the object.
class WinLock final : public FileLock {
public:
    WinLock(HANDLE h, FileId id) : h_(h), id_(id) {}
    ~WinLock() override { CloseHandle(h_); }  // closing drops the lock
    FileId id() const override { return id_; }

private:
    HANDLE h_;
    FileId id_;
};

class WinStorage final : public Storage {
public:
    // A missing path is a success that leaves out at its defaults; only other failures give an
    // error code.
    std::error_code info(const std::string& path, FileInfo& out, bool follow) override {
        out = {};
        Handle h = openAt(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, follow);
        if (!h.ok()) {
            if (missing(GetLastError())) return {};
            return lastError();
        }
        out = infoOf(h.get());
        return {};
    }

    // A missing file returns the default result, not Failed. Refused with a kind other than File
    // means something else stands at the path; Refused with File means the content exceeds most.
    // Partial bytes are dropped on both failure and refusal.
    FileRead read(const std::string& path, std::size_t most, bool follow) override {
        FileRead r;
        auto refused = [&](FileKind kind) {
            r.state = FileRead::State::Refused;
            r.kind = kind;
            r.bytes.clear();
            return r;
        };
        Handle h = openAt(path, GENERIC_READ, OPEN_EXISTING, follow);
        if (!h.ok()) {
            if (missing(GetLastError())) return r;
            r.state = FileRead::State::Failed;
            r.error = lastError();
            return r;
        }
        const FileInfo i = infoOf(h.get());
        if (i.kind != FileKind::File) return refused(i.kind);
        if (i.size > most) return refused(FileKind::File);
        char buf[64 * 1024];
        for (;;) {
            DWORD n = 0;
            if (!ReadFile(h.get(), buf, sizeof buf, &n, nullptr)) {
                r.state = FileRead::State::Failed;
                r.error = lastError();
                r.bytes.clear();
                return r;
            }
            if (n == 0) break;
            // The size was checked before reading, but the file may grow meanwhile, so the limit
            // is checked again on what arrives. With most at 100 and 60 bytes held, another 50
            // would make 110 and is refused.
            if (r.bytes.size() + n > most) return refused(FileKind::File);
            r.bytes.append(buf, n);
        }
        r.state = FileRead::State::Read;
        return r;
    }

    // CREATE_NEW makes an existing file fail with EEXIST, and that return comes before the delete
    // below, so a file this call did not make is left alone.
    std::error_code create(const std::string& path, std::string_view bytes, bool durable) override {
        Handle h(CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h.ok()) return lastErrorAt(path);
        bool ok = writeAll(h.get(), bytes) && (!durable || FlushFileBuffers(h.get()));
        // The error is taken before the close, which could replace it.
        std::error_code e = ok ? std::error_code() : lastError();
        // close() stands first so that it runs even when the write failed; a failed close also
        // fails the whole call.
        ok = h.close() && ok;
        if (ok) return {};
        if (!e) e = lastError();
        // Removes the half-written file. This has to follow the close, since the handle was opened
        // without sharing and would block the delete.
        DeleteFileW(widen(path).c_str());
        return e;
    }

    std::error_code overwrite(const std::string& path, std::string_view bytes) override {
        // Attribute access is asked for besides write access because infoOf queries the handle.
        // Links are not followed, so one is refused below with EINVAL before anything is cut.
        Handle h = openAt(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_EXISTING, false);
        if (!h.ok()) return lastErrorAt(path);
        if (infoOf(h.get()).kind != FileKind::File) return errnoCode(EINVAL);
        // Cuts the file to zero length and writes it anew in place, so it keeps its id and its
        // hard links.
        bool ok = SetFilePointer(h.get(), 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
                  SetEndOfFile(h.get()) && writeAll(h.get(), bytes);
        std::error_code e = ok ? std::error_code() : lastError();
        ok = h.close() && ok;
        return ok ? std::error_code() : (e ? e : lastError());
    }

    // Unlike overwrite(), this follows a link to its target, accepts any kind of file and does not
    // truncate. It never creates the file.
    std::error_code writeThrough(const std::string& path, std::string_view bytes) override {
        Handle h(
            CreateFileW(widen(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!h.ok()) return lastError();
        bool ok = writeAll(h.get(), bytes);
        std::error_code e = ok ? std::error_code() : lastError();
        ok = h.close() && ok;
        return ok ? std::error_code() : (e ? e : lastError());
    }

    std::error_code resolve(const std::string& path, std::string& out) override {
        Handle h = openAt(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, true);
        if (!h.ok()) return lastErrorAt(path);
        std::wstring name(MAX_PATH, L'\0');
        for (;;) {
            const DWORD n =
                GetFinalPathNameByHandleW(h.get(), name.data(), static_cast<DWORD>(name.size()), 0);
            if (n == 0) return lastError();
            // On success the count leaves out the terminator and is below the buffer size.
            // Otherwise it is the size needed, and the loop asks again with a larger buffer.
            if (n < name.size()) {
                name.resize(n);
                break;
            }
            name.resize(n + 1);
        }
        // "\\?\C:\..." as the engine writes it: "C:/...".
        if (name.rfind(L"\\\\?\\", 0) == 0) name.erase(0, 4);
        out = narrow(name);
        for (char& c : out)
            if (c == '\\') c = '/';
        return {};
    }

    std::error_code syncFile(const std::string& path) override {
        // Flushing needs a handle with write access, though nothing is written here.
        Handle h = openAt(path, GENERIC_WRITE, OPEN_EXISTING, false);
        if (!h.ok() || !FlushFileBuffers(h.get())) return lastError();
        return {};
    }

    // Names are durable once a write-through rename returns.
    std::error_code syncFolder(const std::string&) override { return {}; }

    // Replaces an existing file at the target. Copying is not allowed for, so a move to another
    // volume fails, with EXDEV.
    std::error_code rename(const std::string& from, const std::string& to) override {
        if (MoveFileExW(widen(from).c_str(), widen(to).c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return {};
        return lastError();
    }

    std::error_code link(const std::string& from, const std::string& to) override {
        // The Win32 call takes the new name first, the reverse of this method's order.
        if (CreateHardLinkW(widen(to).c_str(), widen(from).c_str(), nullptr)) return {};
        return lastError();
    }

    std::error_code remove(const std::string& path) override {
        const std::wstring w = widen(path);
        if (DeleteFileW(w.c_str())) return {};
        // A link to a folder is removed as a folder; never what it points to.
        const DWORD attrs = GetFileAttributesW(w.c_str());
        if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT) &&
            (attrs & FILE_ATTRIBUTE_DIRECTORY) && RemoveDirectoryW(w.c_str()))
            return {};
        return lastError();
    }

    // Removes empty folders only; one with entries gives ENOTEMPTY.
    std::error_code removeFolder(const std::string& path) override {
        return RemoveDirectoryW(widen(path).c_str()) ? std::error_code() : lastError();
    }

    // Returns bare names, folders included, in the order the system gives them. A folder that
    // cannot be read gives an empty list, just like one with no entries.
    std::vector<std::string> list(const std::string& dir) override {
        std::vector<std::string> out;
        std::string pattern = dir.empty() ? "." : dir;
        if (pattern.back() != '/' && pattern.back() != '\\') pattern += '/';
        WIN32_FIND_DATAW fd{};
        HANDLE f = FindFirstFileW(widen(pattern + "*").c_str(), &fd);
        if (f == INVALID_HANDLE_VALUE) return out;
        do {
            const std::wstring n = fd.cFileName;
            if (n != L"." && n != L"..") out.push_back(narrow(n));
        } while (FindNextFileW(f, &fd));
        FindClose(f);
        return out;
    }

    std::error_code makeFolders(const std::string& dir) override {
        auto sep = [](char c) { return c == '/' || c == '\\'; };
        // Makes each prefix that ends at a separator or at the end of the string. For "C:/a//b" it
        // skips "C:", makes "C:/a", skips the doubled slash and makes "C:/a//b". Folders already
        // there are fine, and an empty string does nothing.
        for (std::size_t at = 1; at <= dir.size(); ++at) {
            if (at < dir.size() && !sep(dir[at])) continue;
            if (sep(dir[at - 1]) || dir[at - 1] == ':') continue;  // "C:" is no folder to make
            const std::wstring prefix = widen(dir.substr(0, at));
            if (CreateDirectoryW(prefix.c_str(), nullptr)) continue;
            if (GetLastError() != ERROR_ALREADY_EXISTS) return lastError();
            // A file in the way fails as POSIX says it: not a folder.
            const DWORD attrs = GetFileAttributesW(prefix.c_str());
            if (attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY))
                return errnoCode(ENOTDIR);
        }
        return {};
    }

    // On success path ends in '/'; on failure it stays empty.
    std::error_code makeTempFolder(const std::string& prefix, std::string& path) override {
        path.clear();
        wchar_t tmp[MAX_PATH + 1];
        const DWORD n = GetTempPathW(MAX_PATH + 1, tmp);
        if (n == 0 || n > MAX_PATH) return lastError();
        std::string dir = narrow(std::wstring(tmp, n));
        for (char& c : dir)
            if (c == '\\') c = '/';
        std::random_device random;
        for (int tries = 0; tries < 100; ++tries) {
            // Eight hex digits and the terminator: 48879 becomes "0000beef".
            char letters[9];
            std::snprintf(letters, sizeof letters, "%08x", random());
            const std::string name = dir + prefix + letters;
            // A new folder under the user's own temp folder, which only they may enter.
            if (CreateDirectoryW(widen(name).c_str(), nullptr)) {
                path = name + "/";
                return {};
            }
            // Only a name already taken is worth another try; any other error would recur, so it
            // ends the loop at once.
            if (GetLastError() != ERROR_ALREADY_EXISTS) return lastError();
        }
        return errnoCode(EEXIST);
    }

    std::unique_ptr<FileLock> lock(const std::string& path, std::error_code& error) override {
        error.clear();
        // Creates the lock file if needed. Sharing stays open so that a second program gets as far
        // as the lock call and learns there that the lock is held.
        Handle h = openAt(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, false);
        if (!h.ok()) {
            error = lastErrorAt(path);
            return nullptr;
        }
        const FileInfo i = infoOf(h.get());
        if (i.kind != FileKind::File) {
            error = errnoCode(EINVAL);
            return nullptr;
        }
        // The zeroed structure sets the range's start at offset 0, and one byte is locked. A range
        // may lie past the end of the file, so an empty lock file works too.
        OVERLAPPED at{};
        if (!LockFileEx(h.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            // Failing immediately instead of waiting, a held lock can show as either of these
            // codes; both become "would block", so callers can tell it from real failures.
            const DWORD e = GetLastError();
            error = e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING
                        ? std::make_error_code(std::errc::operation_would_block)
                        : lastError();
            return nullptr;
        }
        // The handle must be released into the lock object: if h kept it, its destructor would
        // close it on return and drop the lock.
        return std::make_unique<WinLock>(h.release(), i.id);
    }
};

}  // namespace

// Built on first use, which the language makes thread-safe, and shared by all callers; the object
// has no fields of its own.
Storage& storage() {
    static WinStorage instance;
    return instance;
}

}  // namespace eng::win
