// Owns the unlock rules: a win opens the next level, a rewarded video
// opens the level it was asked for, and only while that ask is pending in
// this run. Writes keep the keys, values and order stored files rely on.
#include "model/progress.h"

#include <utility>

#include "model/levels.h"

namespace model {

bool Progress::isOpen(int mode, int level) const {
    if (level == 1 || !locksLevels(mode)) return true;
    return store_->getBool(unlockKey(mode, level), false);
}

void Progress::recordWin(int mode, int level) { setFlag(keyWonBy(mode, level), true); }

void Progress::requestReward(int mode, int level) {
    store_->setInt(kKeyCurrentLevel, level);
    store_->flush();
    pending_ = RewardRequest{mode, level};
}

bool Progress::reward() {
    if (!pending_) return false;
    const RewardRequest paid = *pending_;
    pending_.reset();
    setFlag(unlockKey(paid.mode, paid.level), true);
    setFlag(kKeyHintAdded, true);
    if (listener_ && !owner_.expired()) {
        // Heard: the flag only stands for a reward no grid has shown yet.
        setFlag(kKeyHintAdded, false);
        listener_(paid);
    }
    return true;
}

// "Not available" only lowers the flag: the ask stays pending, as an ad
// network may still pay it (they retry).
void Progress::noReward() { setFlag(kKeyHintAdded, false); }

void Progress::gridShown() { setFlag(kKeyHintAdded, false); }

void Progress::listen(std::weak_ptr<const void> owner, Listener listener) {
    owner_ = std::move(owner);
    listener_ = std::move(listener);
}

void Progress::reset() {
    pending_.reset();
    owner_.reset();
    listener_ = nullptr;
}

int Progress::lockAll() {
    int locked = 0;
    for (int mode : {kEasy, kHard}) {
        for (int level = 2; level <= kLevels + 1; ++level) {
            const std::string key = unlockKey(mode, level);
            if (!store_->getBool(key, false)) continue;
            store_->setBool(key, false);
            ++locked;
        }
    }
    pending_.reset();
    store_->setBool(kKeyHintAdded, false);
    store_->flush();
    return locked;
}

void Progress::setFlag(const std::string& key, bool value) {
    store_->setBool(key, value);
    store_->flush();
}

}  // namespace model
