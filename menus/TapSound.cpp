// Owns the click every menu button makes.
#include "menus/TapSound.h"

#include "engine/engine.h"

void TapSounddd() { eng::engine().audio().playEffect("Button_Click.mp3", false, 1.0f, 0.0f, 1.0f); }
