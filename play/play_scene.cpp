// Owns the one mapping from a level to the scene class that plays it.
#include "play/play_scene.h"

#include "model/levels.h"
#include "play/PlayArea.h"
#include "play/PlayArea1.h"

namespace play {

PlaySceneFactory playSceneOf(int level) {
    return model::playKindOf(level) == model::PlayKind::Targets ? &PlayArea1::createScene
                                                                : &PlayArea::createScene;
}

}  // namespace play
