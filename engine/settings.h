// Settings: the persisted key-value store (bool, int, float).
// Reads come from memory only; flush() writes the file crash-safely.
//
// File format (text, UTF-8, one entry per line):
//   <tag>-settings 1          (just "settings 1" for a store given no tag)
//   b <key> 0|1
//   i <key> <decimal int>
//   f <key> <float, %.9g>
//   end <crc32 of every byte before this line, 8 lowercase hex digits>
// Keys are printable ASCII without spaces. The tag names the app that owns
// the file; whoever opens the store hands it in, the store knows no app.
//
// Reading is forgiving, writing is exact:
// - Hand edits are read as meant, silently: a byte-order mark, CRLF line
//   ends, blanks around or between fields, blank lines (the checksum is
//   also checked against the file as it was before such edits).
// - A damaged file loses only its bad lines. Each well-formed line is kept
//   (a duplicate key: the last one); a line that is not (nan, an int out of
//   range, a cut-off last line, ...) is dropped; a stale checksum alone
//   drops nothing. One log line names what was wrong.
// - The damaged file's bytes are kept under "<name>.corrupt[.N]" (the
//   newest kMaxAsideCopies are kept), and the keys it lacks are filled in
//   from the backup "<name>.bak". Salvage never turns a boolean from true
//   to false: one that is true in the damaged file or the backup stays
//   true. For a progress store that is the safe side: an unlock once
//   earned survives any mix of damaged copies.
// - Anything in a store file's place that is not a regular file of at most
//   1 MiB (a link, a folder, a FIFO, a device, a huge or sparse file) is
//   never read nor copied: it is renamed aside, with one log line naming it.
// - The store never follows a link: temp files are removed (the link, not
//   its target) and created exclusively.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/storage.h"

namespace eng {

class Settings {
public:
    using Value = std::variant<bool, int, float>;
    static constexpr const char* kFileName = "settings.txt";
    // Set-aside copies kept per file name; the oldest goes first.
    static constexpr int kMaxAsideCopies = 20;

    Settings() = default;
    Settings(Settings&&) = default;
    Settings& operator=(Settings&&) = default;

    // The engine's way in: takes the data folder for this process (an
    // exclusive lock on "<dir>/settings.txt.lock", held until release()),
    // then loads. An error is tried again before it counts. Something at
    // the lock's name that is not a regular file (a folder, a link, a FIFO)
    // is moved aside like a stray store file, and the lock taken then; a
    // regular file never is, whatever its mode (it may be another user's
    // running game's lock). False, with one log line naming the folder,
    // when another process holds the lock or it can't be taken at all;
    // then nothing is loaded. A folder where locking is impossible is used
    // unlocked: one that can't hold a lock file (unwritable, missing) says
    // why when saving fails, a file system without locks (or a read-only
    // one) in one line.
    bool open(const std::string& dir, const std::string& tag);
    // Drops the folder lock, if held. Values stay in memory.
    void release();
    // True when the last open() was refused: the folder is in use, or its
    // lock could not be taken (refusal() says why).
    bool folderInUse() const { return folderInUse_; }
    // Why the last open() was refused when the lock could not be taken;
    // empty when it was refused because another process holds it.
    const std::string& refusal() const { return refusal_; }

    // Loads "<dir>/settings.txt" (dir ends with a separator or not). Replaces
    // what is in memory. A missing file is a fresh install: empty, no log line.
    // An I/O error is not damage: a file that can't be read (again and
    // again) is left as it is, and nothing is saved in this run (flush
    // fails, failure() says why), so what it holds is never written over.
    // Takes no lock: a second reader of a folder in use may load it.
    void load(const std::string& dir);
    // The tag written in the header. Empty: read any tag, write the one read.
    void setTag(const std::string& tag) { tag_ = tag; }
    // Booleans that only ever turn true (a level's unlock): a save keeps
    // every one of them that is true in the file on disk, whoever wrote it
    // there since. The other keys: the last write wins.
    void setKeepTrue(std::function<bool(const std::string& key)> keepTrue) {
        keepTrue_ = std::move(keepTrue);
    }

    bool getBool(const std::string& key, bool def = false) const;
    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0.0f) const;
    void setBool(const std::string& key, bool v);
    void setInt(const std::string& key, int v);
    void setFloat(const std::string& key, float v);

    // Makes the changes durable. Inside a Batch (the engine's frame) it only
    // asks for a write, which the batch's end makes once; elsewhere it is
    // flushNow(). Returns false when saving is failing.
    bool flush();
    // Writes now if anything changed: temp file, fsync, previous file kept
    // as backup, rename, fsync the folder. Bytes equal to the last ones
    // written are not written again. Returns false (and logs once per
    // failure streak) if it could not write.
    bool flushNow();

    // Saves now after another writer replaced the file (a second tab): its
    // unlocks are kept (see setKeepTrue), ours written over it.
    bool saveMerged();

    // While one lives, flush() defers to its end: however many callbacks
    // flush in a frame, the frame makes at most one durable write.
    class Batch {
    public:
        explicit Batch(Settings& s) : s_(s) { ++s_.batchDepth_; }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        ~Batch();

    private:
        Settings& s_;
    };

    const std::map<std::string, Value>& entries() const { return values_; }
    const std::string& path() const { return path_; }
    // True when the last flush failed (unwritable data folder).
    bool writeFailing() const { return writeFailing_; }
    // Why, while writeFailing().
    const std::string& failure() const { return failure_; }
    // Saves that reached the disk (each one fsynced file and folder).
    std::uint64_t saveCount() const { return saves_; }

    // True when writing at target would touch a file of the store kept in
    // dir (the settings, its backup, lock, temporary or set-aside files),
    // named by any path: relative, with "..", through links, in any case,
    // or as another name (a hard link) of one of them.
    static bool isStoreFile(const std::string& dir, const std::string& target);

    // What a settings file's bytes hold, read the forgiving way above.
    struct Reading {
        std::map<std::string, Value> values;  // every well-formed entry
        std::vector<std::string> problems;    // empty: nothing was lost or in doubt
        bool exact = false;                   // byte for byte as serialise writes it
        std::string tag;                      // from the header, if it has one
    };
    // tag empty: any tag's header is accepted.
    static Reading read(const std::string& bytes, const std::string& tag = {});
    // True only for a file exactly as serialise writes it (entries in out).
    static bool parse(const std::string& bytes, std::map<std::string, Value>& out,
                      const std::string& tag = {});
    // Serialises entries into the file format above.
    static std::string serialise(const std::map<std::string, Value>& values, const std::string& tag = {});

private:
    std::map<std::string, Value> values_;
    std::string dir_;
    std::string path_;
    std::string tag_;      // as handed in; empty: any
    std::string fileTag_;  // written: tag_, or else the one read
    // The main file's bytes as last read or written, while mainValid_.
    std::string diskBytes_;
    bool dirty_ = false;
    bool writeFailing_ = false;
    // The file on disk is a valid one we read or wrote, so it may become the
    // backup; a damaged one must never replace a good backup.
    bool mainValid_ = false;
    // A damaged file could not be set aside yet; flush retries before writing.
    bool asidePending_ = false;
    bool warnedBadSet_ = false;  // bad keys are logged once, not every frame
    bool folderInUse_ = false;
    // The file was renamed into place but its folder sync failed: not saved yet.
    bool syncPending_ = false;
    // Why nothing may be saved in this run (a store file that could not be
    // read may hold what a save would lose); empty when saving is allowed.
    std::string blocked_;
    std::function<bool(const std::string&)> keepTrue_;
    int batchDepth_ = 0;
    bool writeWanted_ = false;  // a flush came inside a batch
    std::uint64_t saves_ = 0;
    std::unique_ptr<FileLock> lock_;  // the data folder's, while held
    FileId folderId_;                 // the folder the lock was taken in
    std::string refusal_;
    std::string failure_;

    // Takes the lock on dir (ending with '/'); see open().
    bool takeLock(const std::string& dir);
    // Before a durable write: the folder and its lock are still the ones
    // taken (a folder deleted and made anew is not), or the lock is taken
    // again. False when another game holds the folder now.
    bool stillOurFolder(std::string& why);

    void set(const std::string& key, Value v);
    void adoptStoredTrues();
    bool write();
    bool fail(const std::string& why);
};

}  // namespace eng
