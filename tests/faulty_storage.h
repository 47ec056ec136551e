// A storage that passes every call to another one, except the calls it is
// told to fail: one kind of call on paths ending with a given name, with
// an error, the first N times or always. For the faults a disk, a full
// descriptor table or a file system without locks gives.
#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "engine/storage.h"

namespace qmtest {

class FaultyStorage : public eng::Storage {
public:
    enum class Call { Info, Read, Create, SyncFolder, Lock };
    static constexpr int kAlways = -1;

    explicit FaultyStorage(eng::Storage& base) : base_(base) {}

    // Fails `call` on paths ending with `suffix` with `error`, `times` times.
    void fail(Call call, std::string suffix, std::errc error, int times = kAlways) {
        rules_.push_back({call, std::move(suffix), std::make_error_code(error), times});
    }
    // How many calls were failed.
    int failed() const { return failed_; }

    std::error_code info(const std::string& path, eng::FileInfo& out, bool follow) override {
        if (auto e = injected(Call::Info, path)) {
            out = {};
            return e;
        }
        return base_.info(path, out, follow);
    }
    eng::FileRead read(const std::string& path, std::size_t most, bool follow) override {
        if (auto e = injected(Call::Read, path)) {
            eng::FileRead r;
            r.state = eng::FileRead::State::Failed;
            r.error = e;
            return r;
        }
        return base_.read(path, most, follow);
    }
    std::error_code create(const std::string& path, std::string_view bytes, bool durable) override {
        if (auto e = injected(Call::Create, path)) return e;
        return base_.create(path, bytes, durable);
    }
    std::error_code overwrite(const std::string& path, std::string_view bytes) override {
        return base_.overwrite(path, bytes);
    }
    std::error_code writeThrough(const std::string& path, std::string_view bytes) override {
        return base_.writeThrough(path, bytes);
    }
    std::error_code resolve(const std::string& path, std::string& out) override {
        return base_.resolve(path, out);
    }
    std::error_code syncFile(const std::string& path) override { return base_.syncFile(path); }
    std::error_code syncFolder(const std::string& dir) override {
        if (auto e = injected(Call::SyncFolder, dir)) return e;
        return base_.syncFolder(dir);
    }
    std::error_code rename(const std::string& from, const std::string& to) override {
        return base_.rename(from, to);
    }
    std::error_code link(const std::string& from, const std::string& to) override {
        return base_.link(from, to);
    }
    std::error_code remove(const std::string& path) override { return base_.remove(path); }
    std::error_code removeFolder(const std::string& path) override { return base_.removeFolder(path); }
    std::vector<std::string> list(const std::string& dir) override { return base_.list(dir); }
    std::error_code makeFolders(const std::string& dir) override { return base_.makeFolders(dir); }
    std::error_code makeTempFolder(const std::string& prefix, std::string& path) override {
        return base_.makeTempFolder(prefix, path);
    }
    std::unique_ptr<eng::FileLock> lock(const std::string& path, std::error_code& error) override {
        if ((error = injected(Call::Lock, path))) return nullptr;
        return base_.lock(path, error);
    }
    void afterDurableWrite(const std::string& dir) override { base_.afterDurableWrite(dir); }

private:
    struct Rule {
        Call call;
        std::string suffix;
        std::error_code error;
        int times;
    };
    std::error_code injected(Call call, const std::string& path) {
        for (Rule& r : rules_) {
            if (r.call != call || r.times == 0 || !path.ends_with(r.suffix)) continue;
            if (r.times > 0) --r.times;
            ++failed_;
            return r.error;
        }
        return {};
    }

    eng::Storage& base_;
    std::vector<Rule> rules_;
    int failed_ = 0;
};

// Installs a storage for a scope, and the one before it again at its end.
class StorageScope {
public:
    explicit StorageScope(eng::Storage& s) : before_(eng::storage()) { eng::setStorage(&s); }
    ~StorageScope() { eng::setStorage(&before_); }
    StorageScope(const StorageScope&) = delete;
    StorageScope& operator=(const StorageScope&) = delete;

private:
    eng::Storage& before_;
};

}  // namespace qmtest
