// The POSIX backend's pieces that any POSIX platform shares (Linux and
// Android under SDL, the web's file system): storage on the real file
// system, where the program's code was loaded from, and its own CPU time
// and memory.
#pragma once

#include "engine/platform.h"
#include "engine/storage.h"

namespace eng::posix {

// The process's one POSIX storage.
Storage& storage();

// The folders of the library holding this code and of the executable,
// links resolved.
ProgramFolders programFolders();

// The running game's end of a second launch's request to bring its window
// to the front: a socket only its user can reach (on POSIX, in the data
// folder). Main thread; never blocks.
class RaiseListener {
public:
    RaiseListener() = default;
    ~RaiseListener();
    RaiseListener(const RaiseListener&) = delete;
    RaiseListener& operator=(const RaiseListener&) = delete;
    // Listens at path, taking the place of a socket a stopped game left
    // there. False where that can't be done (a path too long, no sockets).
    bool listen(const std::string& path);
    // True when a request came since the last call; each is answered.
    bool takeRequest();

private:
    [[maybe_unused]] int fd_ = -1;  // the page's build has no socket to keep
    std::string path_;
};
// Asks the game listening at path to raise its window; true when it said
// it did, within `seconds`.
bool askToRaise(const std::string& path, double seconds);

// CPU seconds and peak resident memory of this process.
ProcessStats processStats();

// The working folder, ending with '/'; empty if it can't be named.
std::string workingFolder();

}  // namespace eng::posix
