// Headless engine for in-process tests: simulated 1/60 s frames, a fresh
// data folder, the log kept quiet.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/engine.h"
#include "tests/process.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { boot(); }
    void TearDown() override {
        eng::engine().shutdown();
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }

    void boot(int w = 1024, int h = 768, std::string lang = "en") {
        if (dataDir_.empty()) dataDir_ = qmtest::makeTempDir("qm-test-");
        eng::Options o;
        o.headless = true;
        o.dataDir = dataDir_;
        o.assetDir = QM_SOURCE_DIR "/assets/";
        o.appId = "quillmoor";
        o.windowWidth = w;
        o.windowHeight = h;
        o.language = std::move(lang);
        o.seed = 1;
        o.echoLog = false;
        eng::log().clear();
        ASSERT_TRUE(eng::engine().boot(o));
    }

    // Runs n frames of 1/60 s.
    void frames(int n) {
        for (int i = 0; i < n; ++i) eng::engine().frame(1.0 / 60.0);
    }
    // Runs frames until the simulated clock reaches t (seconds).
    void until(double t) {
        while (eng::engine().time() + 1e-9 < t) eng::engine().frame(1.0 / 60.0);
    }
    // A touch at a design point, pushed as the platform would.
    void touch(eng::InputEvent::Kind kind, float x, float y) { eng::engine().pushTouch(kind, {x, y}); }
    void tap(float x, float y) {
        touch(eng::InputEvent::Kind::TouchDown, x, y);
        frames(1);
        touch(eng::InputEvent::Kind::TouchUp, x, y);
        frames(1);
    }
    void key(eng::KeyCode k = eng::KeyCode::Back) {
        eng::InputEvent e;
        e.kind = eng::InputEvent::Kind::KeyDown;
        e.key = k;
        eng::engine().input().push(e);
        e.kind = eng::InputEvent::Kind::KeyUp;
        eng::engine().input().push(e);
        frames(1);
    }

    std::string dataDir_;
};
