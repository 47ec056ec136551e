// Which play scene plays a level, as a factory the menus and start-up call.
#pragma once

#include <memory>

#include "engine/engine.h"

namespace play {

using PlaySceneFactory = std::unique_ptr<eng::Scene> (*)();
// PlayArea for a points level, PlayArea1 for a target-fish level.
PlaySceneFactory playSceneOf(int level);

}  // namespace play
