// Owns the one mapping from a level to the scene class that plays it.
#include "play/play_scene.h"

#include "play/PlayArea.h"
#include "play/PlayArea1.h"

namespace play {

std::unique_ptr<eng::Scene> playSceneFor(model::Level level) {
    return model::playKindOf(level.number) == model::PlayKind::Targets ? PlayArea1::createScene(level)
                                                                       : PlayArea::createScene(level);
}

}  // namespace play
