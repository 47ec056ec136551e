// Output files on the installed Storage: the whole-or-nothing replace (a
// temporary name, its sync, the rename) and the rules for a path a user
// named, which may be a FIFO, a device or a link.
#include "engine/files.h"

#include "engine/storage.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <random>

namespace eng::files {

namespace {

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A temporary name of its own in folder, short whatever the target's
// length, never one derived from the target (whose ".part" may be anyone's).
std::string partName(const std::string& folder) {
    static std::atomic<std::uint64_t> counter{std::random_device{}()};
    char name[40];
    std::snprintf(name, sizeof name, ".quillmoor-%016llx.part",
                  static_cast<unsigned long long>(counter.fetch_add(0x9E3779B97F4A7C15ull)));
    return folder + name;
}

bool replaceWhole(const std::string& path, const std::string& data, std::string& why) {
    if (path.empty()) {
        why = "no file name";
        return false;
    }
    Storage& st = storage();
    // Made here, exclusively and never through a link: a name taken (by
    // anyone) is passed over, never removed.
    std::string tmp;
    std::error_code e = std::make_error_code(std::errc::file_exists);
    for (int tries = 0; tries < 16 && e == std::errc::file_exists; ++tries) {
        tmp = partName(folderOf(path));
        e = st.create(tmp, data, true);
    }
    const bool made = !e;
    FileInfo at;
    // Never replace a folder (rename would fail anyway, but say so plainly).
    if (!e && !st.info(path, at, true) && at.kind == FileKind::Folder)
        e = std::make_error_code(std::errc::is_a_directory);
    if (!e) e = st.rename(tmp, path);
    if (e) {
        if (made) st.remove(tmp);
        why = errorText(e);
        return false;
    }
    st.afterDurableWrite(folderOf(path));
    return true;
}

bool through(const std::string& path, const std::string& data, FileKind kind, std::string& why) {
    std::error_code e = storage().writeThrough(path, data);
    if (!e) return true;
    why = kind == FileKind::Fifo && e == std::errc::no_such_device_or_address ? "a FIFO nobody reads"
                                                                              : errorText(e);
    return false;
}

}  // namespace

bool writeWhole(const std::string& path, const std::string& data) {
    std::string why;
    return replaceWhole(path, data, why);
}

bool writeOutput(const std::string& path, const std::string& data, std::string& why) {
    Storage& st = storage();
    FileInfo at;
    if (std::error_code e = st.info(path, at)) {
        why = errorText(e);
        return false;
    }
    switch (at.kind) {
        case FileKind::Missing:
        case FileKind::File:
            return replaceWhole(path, data, why);
        case FileKind::Fifo:
        case FileKind::CharDevice:
            return through(path, data, at.kind, why);
        case FileKind::Link:
            break;
        default:
            why = kindWords(at.kind);
            return false;
    }
    FileInfo end;
    std::error_code e = st.info(path, end, true);
    if (e == std::errc::too_many_symbolic_link_levels) {
        why = "a link loop";
        return false;
    }
    if (e) {
        why = errorText(e);
        return false;
    }
    switch (end.kind) {
        case FileKind::Fifo:
        case FileKind::CharDevice:
            return through(path, data, end.kind, why);
        case FileKind::File: {
            // The file the link leads to is replaced; the link stays.
            std::string target;
            if ((e = st.resolve(path, target))) {
                why = errorText(e);
                return false;
            }
            return replaceWhole(target, data, why);
        }
        case FileKind::Missing:
            why = "a link to nothing";
            return false;
        default:
            why = std::string("a link to ") + kindWords(end.kind);
            return false;
    }
}

bool looksLikeWholePng(const std::string& bytes) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    static const char kEnd[] = "IEND\xae\x42\x60\x82";
    return bytes.size() >= 8 + 12 && bytes.compare(0, 8, kSignature, 8) == 0 &&
           bytes.compare(bytes.size() - 8, 8, kEnd, 8) == 0;
}

}  // namespace eng::files
