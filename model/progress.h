// Saved progress: which levels are open, the rewarded video asked for a
// locked level, and the reward that opens it. The store behind it is the
// app's settings, handed in through Store so the model sees no engine.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace model {

// Settings keys of the rewarded hint.
inline constexpr const char* kKeyCurrentLevel = "CurrentLevel";
// Raised by a reward until a level grid has heard it.
inline constexpr const char* kKeyHintAdded = "isHintAdded";

// The persisted key-value store progress writes to. Every write is
// followed by a flush, as the game has always done.
class Store {
public:
    virtual ~Store() = default;
    virtual bool getBool(const std::string& key, bool fallback) const = 0;
    virtual void setBool(const std::string& key, bool value) = 0;
    virtual void setInt(const std::string& key, int value) = 0;
    virtual void flush() = 0;
};

// A locked level whose rewarded video was asked for.
struct RewardRequest {
    int mode = 0;
    int level = 0;
};

class Progress {
public:
    // The store must outlive the progress.
    explicit Progress(Store& store) : store_(&store) {}

    // Level 1, every level of a mode that locks nothing, and every level
    // whose unlock key is set.
    bool isOpen(int mode, int level) const;
    // A won level opens the next one.
    void recordWin(int mode, int level);

    // The player asks for the video of a locked level; it stays pending
    // until a reward or a no-reward answers it. A later ask replaces it.
    void requestReward(int mode, int level);
    const std::optional<RewardRequest>& pending() const { return pending_; }
    // The video paid out: opens the pending level in the mode it was asked
    // in and tells the listener. False, and nothing written, when nothing
    // is pending (a stray callback, or one for an ask of an earlier run).
    bool reward();
    // The video is not available (yet): lowers the hint flag; the ask stays
    // pending, so a reward that follows (an ad network retries) still opens it.
    void noReward();
    // A level grid is shown: an old reward is already in the unlock keys.
    void gridShown();

    // One listener at a time (the level grid on screen), heard for as long
    // as its owner lives: a grid that goes away needs no call to stop it,
    // even when it outlives the progress at exit.
    using Listener = std::function<void(const RewardRequest&)>;
    void listen(std::weak_ptr<const void> owner, Listener listener);

    // Forgets the pending ask and the listener (a new run, tests).
    void reset();
    // Locks every level again but the first, in both modes (the key a win
    // of the last level writes too), and lowers the hint flag; what is
    // already locked is left as it is. The number of levels it locked.
    int lockAll();

private:
    void setFlag(const std::string& key, bool value);

    Store* store_;
    std::optional<RewardRequest> pending_;
    std::weak_ptr<const void> owner_;
    Listener listener_;
};

}  // namespace model
