// The Windows pieces the backends share: storage on the real file system,
// where the program's code was loaded from, and its own CPU time and
// memory, as engine/posix/ gives them elsewhere.
#pragma once

#include "engine/platform.h"
#include "engine/storage.h"

namespace eng::win {

// The process's one Windows storage.
Storage& storage();

// The folders of the DLL holding this code and of the executable.
ProgramFolders programFolders();

// CPU seconds and peak working set of this process.
ProcessStats processStats();

// The working folder in UTF-8 with '/' between names, ending with '/';
// empty if it can't be named.
std::string workingFolder();

// A UTF-8 path as Windows' wide calls take it, and back.
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);

}  // namespace eng::win
