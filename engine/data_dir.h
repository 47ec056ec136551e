// The writable folder of a run (settings, share pictures). A run that names
// none uses the user's folder from the platform; a headless run (tests,
// replays, the README's examples) uses a fresh temporary folder instead,
// so it never touches the player's progress, and removes it at exit.
#pragma once

#include <string>

namespace eng {

class Platform;

class DataFolder {
public:
    DataFolder() = default;
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;
    // Removes a temporary folder and everything in it.
    ~DataFolder();

    // Picks the folder: `asked` when not empty; else, headless, a fresh
    // temporary one; else the platform's folder for the user, and where it
    // has none or it can't be made, one in the working folder, said in one
    // line on stderr after `name`. Creates it; false when it can't be made
    // (progress is then not saved, which it says).
    bool choose(const std::string& asked, bool headless, Platform* platform, const std::string& org,
                const std::string& app, const char* name);
    // The folder, ending with '/'.
    const std::string& path() const { return path_; }
    bool temporary() const { return temporary_; }

private:
    std::string path_;
    bool temporary_ = false;
};

}  // namespace eng
