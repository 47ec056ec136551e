// Settings: the persisted key-value store (bool, int, float).
// Reads come from memory only; flush() writes the file crash-safely.
//
// File format (text, UTF-8, one entry per line):
//   quillmoor-settings 1
//   b <key> 0|1
//   i <key> <decimal int>
//   f <key> <float, %.9g>
//   end <crc32 of every byte before this line, 8 lowercase hex digits>
// Keys are printable ASCII without spaces. A file that fails any check is
// not used: it is copied aside as "<name>.corrupt" (never overwritten by
// defaults) and the backup "<name>.bak" is tried; failing that, defaults.
#pragma once

#include <map>
#include <string>
#include <variant>

namespace eng {

class Settings {
public:
    using Value = std::variant<bool, int, float>;
    static constexpr const char* kFileName = "settings.txt";

    // Loads "<dir>/settings.txt" (dir ends with a separator or not). Replaces
    // what is in memory. A missing file is a fresh install: empty, no log line.
    void load(const std::string& dir);

    bool getBool(const std::string& key, bool def = false) const;
    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0.0f) const;
    void setBool(const std::string& key, bool v);
    void setInt(const std::string& key, int v);
    void setFloat(const std::string& key, float v);

    // Writes the store to disk if anything changed since the last flush:
    // temp file, fsync, previous file kept as backup, rename, fsync the folder.
    // Returns false (and logs once per failure streak) if it could not write.
    bool flush();

    const std::map<std::string, Value>& entries() const { return values_; }
    const std::string& path() const { return path_; }
    // True when the last flush failed (unwritable data folder).
    bool writeFailing() const { return writeFailing_; }

    // Parses a settings file's bytes; false when the text is not a valid file.
    static bool parse(const std::string& bytes, std::map<std::string, Value>& out);
    // Serialises entries into the file format above.
    static std::string serialise(const std::map<std::string, Value>& values);

private:
    std::map<std::string, Value> values_;
    std::string dir_;
    std::string path_;
    bool dirty_ = false;
    bool writeFailing_ = false;
    // The file on disk is a valid one we read or wrote, so it may become the
    // backup; a corrupt one must never replace a good backup.
    bool mainValid_ = false;
    // A corrupt file could not be set aside yet; flush retries before writing.
    bool asidePending_ = false;
    bool warnedBadSet_ = false;  // bad keys are logged once, not every frame

    void set(const std::string& key, Value v);
    bool fail(const std::string& why);
};

}  // namespace eng
