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

// CPU seconds and peak resident memory of this process.
ProcessStats processStats();

// The working folder, ending with '/'; empty if it can't be named.
std::string workingFolder();

}  // namespace eng::posix
