// The play scene that plays a level, made for it: the menus and start-up
// hand the level in the same way.
#pragma once

#include <memory>

#include "engine/engine.h"
#include "model/levels.h"

namespace play {

// PlayArea for a points level, PlayArea1 for a target-fish level, with a
// new session of level.
std::unique_ptr<eng::Scene> playSceneFor(model::Level level);

}  // namespace play
