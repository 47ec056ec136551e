// The asset rules as one table, run on the platform of whichever backend
// a test binary links: the null one in the core's tests, SDL's in the
// game's. The assets are made through the installed storage below a root;
// what can't be made there (a FIFO on Windows) is left out.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/codec.h"
#include "engine/engine.h"
#include "engine/storage.h"

namespace qmtest {

// Makes a FIFO at path; false where the platform has none.
using FifoMaker = std::function<bool(const std::string& path)>;

// Lays out the table's assets under root (ending with '/') and checks every
// row through eng::readAsset and eng::assetNames on the running platform.
inline void checkAssetRules(const std::string& root, const FifoMaker& makeFifo) {
    eng::Storage& st = eng::storage();
    ASSERT_FALSE(st.makeFolders(root + "sub/deeper"));
    ASSERT_FALSE(st.create(root + "pic.png", "picture bytes", false));
    ASSERT_FALSE(st.create(root + "sub/inner.png", "inner bytes", false));
    ASSERT_FALSE(st.create(root + "empty.mp3", "", false));
    ASSERT_FALSE(st.create(root + "big.ttf", std::string(2u << 20, 'x'), false));
    ASSERT_FALSE(st.makeFolders(root + "folder.png"));
    const bool fifo = makeFifo && makeFifo(root + "fifo.mp3");
    eng::engine().setAssetRoot(root);

    struct Row {
        const char* name;
        const char* why;  // "" for an asset that is not there; null when it reads
        const char* bytes = "";
    };
    std::vector<Row> rows = {
        {"pic.png", nullptr, "picture bytes"},
        {"sub/inner.png", nullptr, "inner bytes"},
        {"none.png", ""},
        {"sub/none.png", ""},
        {"empty.mp3", "empty file"},
        {"big.ttf", "larger than 1 MiB"},
        {"folder.png", "a folder, not a file"},
        // Names, never paths: nothing above or beside the root is reached.
        {"../pic.png", "not a name below the asset folder"},
        {"sub/../pic.png", "not a name below the asset folder"},
        {"./pic.png", "not a name below the asset folder"},
        {"sub//inner.png", "not a name below the asset folder"},
        {"/pic.png", "not a name below the asset folder"},
        {"sub\\inner.png", "not a name below the asset folder"},
        {"C:pic.png", "not a name below the asset folder"},
        {"", "not a name below the asset folder"},
    };
    if (fifo) rows.push_back({"fifo.mp3", "not a regular file"});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string bytes = "stale", why = "stale";
        const bool read = eng::readAsset(r.name, 1u << 20, bytes, why);
        EXPECT_EQ(read, r.why == nullptr) << why;
        if (read) {
            EXPECT_EQ(bytes, r.bytes);
        } else {
            EXPECT_EQ(why, r.why);
            EXPECT_TRUE(bytes.empty());
        }
    }
    std::vector<std::string> top = eng::assetNames("");
    for (const char* name : {"pic.png", "sub", "empty.mp3", "folder.png"})
        EXPECT_NE(std::find(top.begin(), top.end(), name), top.end()) << name;
    EXPECT_TRUE(std::is_sorted(top.begin(), top.end()));
    EXPECT_EQ(eng::assetNames("sub"), (std::vector<std::string>{"deeper", "inner.png"}));
    EXPECT_TRUE(eng::assetNames("../").empty());
    EXPECT_TRUE(eng::assetNames("none").empty());
}

}  // namespace qmtest
