// A play scene built as the level grid would, with the globals start-up
// leaves, for the play tests.
#pragma once

#include "menus/LevelScreen.h"
#include "play/PlayLayer.h"
#include "shell/globals.h"
#include "tests/engine_fixture.h"

template <class P>
class PlayScene : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        resetGlobals();
        wideLayout = true;  // as start-up leaves them
        wideOffset = 120;
        play::setExitScene(&LevelScreen::createScene);  // as start-up wires it
        play::packSeaFrames(eng::engine().textures());
    }
    void TearDown() override {
        play::setExitScene(nullptr);
        EngineTest::TearDown();
    }
    P& build() {
        auto scene = P::createScene();
        auto* p = static_cast<P*>(scene->children().front().get());
        eng::engine().director().runWithScene(std::move(scene));
        return *p;
    }
    // The sea to ourselves: no releases but the ones a test calls.
    P& buildQuiet() {
        P& p = build();
        p.unschedule(&P::FishGenerate);
        p.unschedule(&P::WhaleGenerate);
        p.unschedule(&P::OtherItems);
        return p;
    }
};
