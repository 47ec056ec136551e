// Whole-or-nothing output files: the temporary name, the checks and the
// rename, on the installed Storage.
#include "engine/files.h"

#include <cstddef>
#include <limits>

#include "engine/storage.h"

namespace eng::files {

namespace {

std::string tempBeside(const std::string& path) { return path + ".part"; }

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool writeWhole(const std::string& path, const std::string& data) {
    return replaceThrough(path, [&](const std::string& tmp) {
        // replaceThrough made the temp file already, safely; only fill it.
        return !storage().overwrite(tmp, data);
    });
}

bool replaceThrough(const std::string& path, const std::function<bool(const std::string& tmp)>& write,
                    const std::function<bool(const std::string& bytes)>& check) {
    if (path.empty()) return false;
    Storage& st = storage();
    const std::string tmp = tempBeside(path);
    // The writer may not create the file itself through a link: make it
    // here. A stale temp (or a link someone left there) goes first, which
    // removes the link, not its target.
    st.remove(tmp);
    if (st.create(tmp, {}, false)) return false;
    bool ok = write(tmp);
    if (ok && check) {
        FileRead r = st.read(tmp, std::numeric_limits<std::size_t>::max());
        ok = r.state == FileRead::State::Read && check(r.bytes);
    }
    // Flush the bytes before the name points at them.
    if (ok) ok = !st.syncFile(tmp);
    FileInfo at;
    // Never replace a folder (rename would fail anyway, but say so plainly).
    if (ok && !st.info(path, at, true) && at.kind == FileKind::Folder) ok = false;
    if (ok) ok = !st.rename(tmp, path);
    if (!ok) st.remove(tmp);
    else st.afterDurableWrite(folderOf(path));
    return ok;
}

bool looksLikeWholePng(const std::string& bytes) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    static const char kEnd[] = "IEND\xae\x42\x60\x82";
    return bytes.size() >= 8 + 12 && bytes.compare(0, 8, kSignature, 8) == 0 &&
           bytes.compare(bytes.size() - 8, 8, kEnd, 8) == 0;
}

}  // namespace eng::files
