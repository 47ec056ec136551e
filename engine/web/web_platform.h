// The page's platform: the SDL backend on the page's canvas, driven by the
// browser's animation frames, with the page's lifecycle and the save folder
// written through to the browser's storage. No SDL in this header.
#pragma once

#include <memory>

#include "engine/platform.h"

namespace eng::web {

// A fresh page platform, not open yet.
std::unique_ptr<Platform> makePlatform();
// Makes the page platform the one the engine boots with.
void install();
// False from the page being hidden until it shows again.
bool pageShown();

}  // namespace eng::web
