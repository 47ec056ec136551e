// A play scene built for a level as the level grid would, with the globals start-up
// leaves, for the play tests.
#pragma once

#include <type_traits>

#include "menus/LevelScreen.h"
#include "play/PlayArea1.h"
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
    // The first level each class plays, in Easy, unless a test names one.
    static constexpr model::Level kFirst{model::kEasy, std::is_same_v<P, PlayArea1> ? 2 : 1};
    P& build(model::Level level = kFirst) {
        auto scene = P::createScene(level);
        auto* p = static_cast<P*>(scene->children().front().get());
        eng::engine().director().runWithScene(std::move(scene));
        return *p;
    }
    // The session won by one more catch, as if the line had brought it in.
    static void winByOneCatch(play::PlayLayer& p) {
        model::PlaySession& s = p.session();
        s.points = s.pointsTarget();
        s.fishLeft = 1;
        const int kind = s.kind() == model::PlayKind::Points ? 1 : s.targetKind;
        s.hook(kind);
        s.settle(kind, play::mainDice);
    }
    // The sea to ourselves: no releases but the ones a test calls.
    P& buildQuiet(model::Level level = kFirst) {
        P& p = build(level);
        p.unschedule(&P::FishGenerate);
        p.unschedule(&P::WhaleGenerate);
        p.unschedule(&P::OtherItems);
        return p;
    }
};
